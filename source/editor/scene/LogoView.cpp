/*
 * Renders the logo into images at the physical pixel scale and blits them at 1/scale. build()
 * makes three layers per scale: base (the scene behind the view plus a soft shadow), glow (a
 * blurred accent silhouette) and lettersImage (chrome lettering, saucer and lights). Each of the
 * nine step frames is composed from these the first time that step is painted. A scale change
 * rebuilds the layers and empties every frame.
 */
#include "editor/scene/LogoView.h"

#include "editor/look/Palette.h"
#include "editor/scene/LogoLetters.h"

namespace
{
juce::Path circle (float cx, float cy, float radius)
{
    juce::Path path;
    path.addEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
    return path;
}
} // namespace

motion::LogoView::LogoView (SceneArt& sceneArt, const zoder::Fonts& editorFonts, juce::String text)
    : art (sceneArt),
      fonts (editorFonts),
      tagline (std::move (text))
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);

    // The paths are in logo design units, placed by pathOffset(): the saucer is an ellipse 10.2 ×
    // 3.06 centred at (242.68, 34), the lights sit across it, and the bar is a 0.9-unit strip
    // across the lettering.
    letters = juce::Drawable::parseSVGPath (logoLettersPathData);
    saucer.addEllipse (242.68f - 5.10f, 34.00f - 1.53f, 2.0f * 5.10f, 2.0f * 1.53f);
    dome = juce::Drawable::parseSVGPath (
        "M240.34 33.16 C240.34 30.72 241.39 28.74 242.68 28.74 C243.98 28.74 245.03 30.72 245.03 33.16 Z");
    for (const auto x : { 239.88f, 242.68f, 245.49f })
        lights.addPath (circle (x, 34.23f, 0.95f));
    bar = juce::Drawable::parseSVGPath ("M23.07 23.80 L336.93 23.80 L336.93 24.70 L23.07 24.70 Z");
}

float motion::LogoView::glowOpacity (int stepIndex) noexcept
{
    // Step 0 gives 0.85 × 0.62 ≈ 0.53, step 8 gives 1.15 × 0.62 ≈ 0.71; the clamp only matters for
    // steps above about 20 or below about -22.
    return juce::jlimit (0.0f, 1.0f, (0.85f + 0.0375f * (float) stepIndex) * 0.62f);
}

juce::Point<float> motion::LogoView::pathOffset() const noexcept
{
    return juce::Point<float> (300.0f, 52.0f) - getPosition().toFloat();
}

int motion::LogoView::countCachedFrames() const noexcept
{
    int count = 0;
    for (const auto& image : frames)
        count += image.isValid() ? 1 : 0;
    return count;
}

zoder::Layout motion::LogoView::layout() const
{
    const auto d = pathOffset();
    zoder::Layout result;
    result.texts.push_back ({ tagline.toUpperCase(),
                              fonts.get (true, 12.0f, 0.18f),
                              { d.x, 126.0f - (float) getY(), 360.0f, 16.0f },
                              juce::Justification::centred,
                              zoder::palette().text.withAlpha (0.78f) });
    const auto outline = letters.getBounds().getUnion (saucer.getBounds()).getUnion (dome.getBounds());
    result.shapes.push_back (
        { outline.translated (d.x - 1.5f, d.y - 1.5f).withSize (outline.getWidth() + 3.0f, outline.getHeight() + 3.0f),
          0 });
    return result;
}

void motion::LogoView::paint (juce::Graphics& g)
{
    const auto scale = juce::jmax (0.25f, g.getInternalContext().getPhysicalPixelScaleFactor());
    // The first paint always builds, because cachedScale starts at -1.
    if (std::abs (scale - cachedScale) > 0.001f)
        build (scale);

    const auto index = juce::jlimit (0, stepCount - 1, step);
    auto& frame = frames[(size_t) index];
    // Composed once per step and scale: base copy, glow at this step's opacity, letters at full
    // strength, then the tagline in design units through the scale transform so the text gets full
    // pixel density.
    if (! frame.isValid())
    {
        frame = base.createCopy();
        juce::Graphics fg (frame);
        fg.setOpacity (glowOpacity (index));
        fg.drawImageAt (glow, 0, 0);
        fg.setOpacity (1.0f);
        fg.drawImageAt (lettersImage, 0, 0);
        fg.addTransform (juce::AffineTransform::scale (scale));
        for (const auto& item : layout().texts)
            item.draw (fg);
    }

    // The frame holds exactly scale pixels per unit, so the 1/scale blit maps pixel for pixel and
    // low quality loses nothing.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (frame, juce::AffineTransform::scale (1.0f / scale));
}

void motion::LogoView::build (float scale)
{
    cachedScale = scale;
    // A 400 × 140 view at scale 1.5 gives 600 × 210 images, never below 1 pixel.
    const auto width = juce::jmax (1, juce::roundToInt ((float) getWidth() * scale));
    const auto height = juce::jmax (1, juce::roundToInt ((float) getHeight() * scale));
    const auto d = pathOffset();

    base = juce::Image (juce::Image::RGB, width, height, true);
    {
        juce::Graphics g (base);
        g.addTransform (juce::AffineTransform::scale (scale));
        art.draw (g, getPosition().toFloat());

        // A soft elliptical shadow lifts the lettering off the scene.
        g.addTransform (juce::AffineTransform::scale (190.8f, 48.96f).translated (d.x + 180.0f, d.y + 44.64f));
        juce::ColourGradient shadow (juce::Colours::black.withAlpha (0.6f), 0.0f, 0.0f, juce::Colours::transparentBlack,
                                     1.0f, 0.0f, true);
        shadow.addColour (0.6, juce::Colours::black.withAlpha (0.42f));
        g.setGradientFill (shadow);
        // The transform maps the unit circle onto an ellipse with radii 190.8 and 48.96 around
        // path point (180, 44.64); the gradient fades from 0.6 black through 0.42 at 60% to clear
        // at the rim.
        g.fillEllipse (-1.0f, -1.0f, 2.0f, 2.0f);
    }

    glow = silhouetteGlow (width, height, scale);
    // Frames made for the old scale have the wrong size, so every one is dropped.
    for (auto& frame : frames)
        frame = {};
    lettersImage = drawLetters (width, height, scale);
}

juce::Image motion::LogoView::silhouetteGlow (int width, int height, float scale) const
{
    // Drawn at a sixth of the size and scaled up, which blurs it for almost nothing.
    const auto d = pathOffset();
    const auto accent = zoder::palette().accent;
    juce::Image small (juce::Image::ARGB, juce::jmax (width / 6, 2), juce::jmax (height / 6, 2), true);
    {
        juce::Graphics g (small);
        // A path point p lands at (p + d) × scale / 6, the full-size placement at a sixth; a 600 ×
        // 210 target draws into 100 × 35.
        g.addTransform (juce::AffineTransform::translation (d.x, d.y).scaled (scale / 6.0f));
        juce::Path silhouette;
        silhouette.addPath (letters);
        silhouette.addPath (saucer);
        silhouette.addPath (dome);
        g.setColour (accent);
        // Filled part by part: one path would let opposite windings cancel where the saucer crosses a letter.
        for (const auto* part : { &letters, &saucer, &dome })
            g.fillPath (*part);
        juce::Path outline;
        juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (outline, silhouette);
        g.setColour (accent.withAlpha (0.5f));
        g.fillPath (outline);
    }

    auto result = small.rescaled (width, height, juce::Graphics::highResamplingQuality);
    const auto gap = bar.getBounds()
                         .translated (d.x, d.y)
                         .transformedBy (juce::AffineTransform::scale (scale))
                         .getSmallestIntegerContainer();
    // The bar's strip, in pixels and rounded outward, is cleared so the glow shows the same gap as
    // the letters; it is cut to the image first.
    result.clear (gap.getIntersection (result.getBounds()));
    return result;
}

juce::Image motion::LogoView::drawLetters (int width, int height, float scale) const
{
    const auto d = pathOffset();
    const auto accent = zoder::palette().accent;
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::translation (d.x, d.y).scaled (scale));

    // The bar cuts a thin gap through everything drawn below.
    juce::Path clip;
    // The rectangle covers everything drawn here; with even-odd filling the bar inside it becomes
    // a hole, so only the bar is clipped away.
    clip.addRectangle (-20.0f, -20.0f, 400.0f, 112.0f);
    clip.addPath (bar);
    clip.setUsingNonZeroWinding (false);
    g.reduceClipRegion (clip);

    // Drop shadow, dark edge and highlight edge under the chrome face.
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillPath (letters, juce::AffineTransform::translation (1.2f, 2.2f));
    g.setColour (juce::Colour (0xFF3A4048));
    g.fillPath (letters, juce::AffineTransform::translation (0.5f, 0.9f));
    g.setColour (juce::Colour (0xFFF2F5F7));
    g.fillPath (letters, juce::AffineTransform::translation (-0.4f, -0.5f));

    juce::ColourGradient chrome (juce::Colour (0xFFDBE0E6), 0.0f, 17.0f, juce::Colour (0xFF737A85), 0.0f, 51.0f, false);
    chrome.addColour (0.36, juce::Colour (0xFF9EA8B3));
    chrome.addColour (0.66, juce::Colour (0xFFCCD4DB));
    g.setGradientFill (chrome);
    g.fillPath (letters);

    {
        // The accent rising into the foot of the letters.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (letters);
        g.setGradientFill (
            juce::ColourGradient (accent.withAlpha (0.0f), 0.0f, 41.48f, accent.withAlpha (0.4f), 0.0f, 51.0f, false));
        // The strip from y 41.48 to 51 fades from clear to 40% accent inside the letters; the
        // saved state then drops the letter clip while the bar clip stays.
        g.fillRect (juce::Rectangle<float> (0.0f, 41.48f, 360.0f, 9.52f));
    }

    g.setColour (accent.darker (0.25f));
    g.fillPath (dome);
    g.setColour (accent);
    g.fillPath (saucer);
    g.setColour (juce::Colours::white);
    g.fillPath (lights);
    return image;
}
