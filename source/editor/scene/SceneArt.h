#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// The main area's painted background, its dark pools behind the knobs and the two light sprites,
// all drawn in design units from embedded images made for each physical pixel scale.
class SceneArt
{
public:
    // A dark pool under a control, in design units.
    struct Shade
    {
        float x, y, radius;
    };

    // One picture at two pixel densities, placed at a design rectangle, with one image cached for
    // the last other scale asked for. Made from a loader, each density is decoded only when a scale
    // first needs it: an editor on an ordinary screen never decodes the @2x pictures.
    struct Scaled
    {
        // The picture for density 1 or 2; an invalid image when there is none.
        using Loader = std::function<juce::Image (int density)>;

        Scaled() = default;
        Scaled (juce::Image atOne, juce::Image atTwo, juce::Rectangle<float> area)
            : rect (area),
              one (std::move (atOne)),
              two (std::move (atTwo))
        {
        }
        Scaled (Loader pictureLoader, juce::Rectangle<float> area)
            : rect (area),
              loader (std::move (pictureLoader))
        {
        }

        juce::Rectangle<float> rect;
        juce::Image cached;
        float cachedScale = -1.0f;

        // The image to draw at a physical pixel scale: an embedded one when it fits exactly,
        // otherwise one rescaled once and kept until the scale changes.
        juce::Image imageFor (float scale);

        // Draws the picture at its rectangle, shifted by -origin; false when there is no picture.
        bool draw (juce::Graphics& g, juce::Point<float> origin, float opacity);

    private:
        const juce::Image& atDensity (int density);

        juce::Image one, two; // for physical scales 1 and 2; either may be invalid
        Loader loader; // while set, the densities not yet asked for are still to be loaded
        bool loadedOne = false, loadedTwo = false;
    };

    SceneArt();

    // An embedded image by file name, decoded once; invalid when there is none by that name.
    static juce::Image image (const juce::String& name);

    // name + "@" + density + ".jpg" with the alpha of name + "-alpha@" + density + ".png". Built once and
    // kept in the framework's image cache, so every editor of the process shares it while one is open.
    static juce::Image sprite (const juce::String& name, const juce::String& density);

    // A colour picture with the brightness of a second one as its alpha; invalid when either is
    // missing or their sizes differ.
    static juce::Image spriteFrom (const juce::Image& colour, const juce::Image& alpha);

    // The scene and the shades; a component at design position p passes p as origin.
    void draw (juce::Graphics& g, juce::Point<float> origin);

    std::vector<Shade> shades;
    Scaled scene, glow, ring;
};
