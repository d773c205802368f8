#pragma once

#include "editor/look/Fonts.h"
#include "editor/look/Layout.h"
#include "editor/scene/SceneArt.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace motion
{
// The product's logo: chrome lettering with a small saucer over the scene, a lime glow behind it in
// nine brightness steps, and the tagline. Every step is drawn once per physical pixel scale.
class LogoView : public juce::Component
{
public:
    static constexpr int stepCount = 9;

    LogoView (SceneArt& art, const zoder::Fonts& fonts, juce::String tagline);

    // The level the step was chosen from; kept for the editor, not used for drawing.
    void setLevel (float newLevel) noexcept { level = newLevel; }
    float getLevel() const noexcept { return level; }

    // 0…8; others draw the nearest of those.
    void setStep (int newStep) noexcept { step = newStep; }
    int getStep() const noexcept { return step; }

    // The glow's opacity at a step: it never goes fully dark, even at step 0.
    static float glowOpacity (int step) noexcept;

    // The tagline and the outline of the lettering and saucer, in the view's coordinates.
    zoder::Layout layout() const;

    // Where the logo's paths are placed: the path origin sits at design point (300, 52).
    juce::Point<float> pathOffset() const noexcept;

    float getCachedScale() const noexcept { return cachedScale; }
    int countCachedFrames() const noexcept;

    void paint (juce::Graphics& g) override;

private:
    void build (float scale);
    juce::Image silhouetteGlow (int width, int height, float scale) const;
    juce::Image drawLetters (int width, int height, float scale) const;

    SceneArt& art;
    const zoder::Fonts& fonts;
    juce::String tagline;
    juce::Path letters, saucer, dome, lights, bar;
    juce::Image base, glow, lettersImage;
    std::array<juce::Image, stepCount> frames;
    float cachedScale = -1.0f;
    float level = 0.0f;
    int step = 0;
};
} // namespace motion
