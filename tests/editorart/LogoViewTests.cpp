/*
 * Checks the animated logo view at fixed steps and pixel scales. A Logo fixture owns the scene
 * art, the fonts and a 400 × 104 view, and at() sets a step and then takes a snapshot. Each test
 * compares pixels, layout values or cache counters after a chosen order of steps and scales. Pixel
 * probes are given in view coordinates and multiplied by the scale, so one check runs at both 1×
 * and 2×.
 */
#include "GuiTestSupport.h"

#include "editor/scene/LogoLetters.h"
#include "editor/scene/LogoView.h"

#include <gtest/gtest.h>

namespace
{
struct Logo
{
    SceneArt art;
    zoder::Fonts fonts;
    motion::LogoView view { art, fonts, "Kestrion Effect" };

    // At scale 2 a snapshot of these bounds is 800 × 208, which the cache test expects.
    Logo() { view.setBounds (280, 44, 400, 104); }

    juce::Image at (int step, float scale)
    {
        view.setStep (step);
        return guitest::snapshot (view, scale);
    }
};

// In the view's coordinates (the path origin sits at (20, 8)): a point of the glow's halo just above the
// left arm of the "V", and a point on the left stem of the "N" where the bar cuts through.
constexpr float haloX = 20.0f + 28.0f, haloY = 8.0f + 14.5f;
constexpr float stemX = 20.0f + 134.5f, barY = 8.0f + 24.25f;

juce::Colour pixel (const juce::Image& image, float scale, float x, float y)
{
    // roundToInt maps a view point to the scaled image: haloX is 48, so at scale 2 it reads column
    // 96.
    return image.getPixelAt (juce::roundToInt (x * scale), juce::roundToInt (y * scale));
}
} // namespace

TEST (LogoView, GlowOpacityRunsFromStepZeroToEight)
{
    // The three expected values are 0.093 apart, and each is checked to within 0.0005.
    const std::pair<int, float> cases[] = { { 0, 0.527f }, { 4, 0.62f }, { 8, 0.713f } };
    for (const auto& [step, opacity] : cases)
        EXPECT_NEAR (motion::LogoView::glowOpacity (step), opacity, 0.0005f) << step;
}

TEST (LogoView, LetteringFillsItsBoxWithTenOutlines)
{
    const auto letters = juce::Drawable::parseSVGPath (motion::logoLettersPathData);
    const auto box = letters.getBounds();
    EXPECT_NEAR (box.getX(), 23.98f, 0.01f);
    EXPECT_NEAR (box.getRight(), 336.8f, 0.01f);
    EXPECT_NEAR (box.getY(), 16.32f, 0.01f);
    EXPECT_NEAR (box.getBottom(), 51.68f, 0.01f);

    int outlines = 0;
    for (juce::Path::Iterator it (letters); it.next();)
        outlines += it.elementType == juce::Path::Iterator::closePath ? 1 : 0;
    EXPECT_EQ (outlines, 10);
}

TEST (LogoView, LayoutPlacesTheTaglineAndOutline)
{
    Logo logo;
    const auto layout = logo.view.layout();
    ASSERT_EQ (layout.texts.size(), 1u);
    EXPECT_EQ (layout.texts[0].text, "KESTRION EFFECT");
    // The tagline box spans the view's width less 20 on each side: 400 − 2 × 20 = 360.
    EXPECT_EQ (layout.texts[0].box, juce::Rectangle<float> (20.0f, 82.0f, 360.0f, 16.0f));
    EXPECT_TRUE (layout.texts[0].font.isBold());
    EXPECT_FLOAT_EQ (layout.texts[0].font.getHeight(), 12.0f);
    ASSERT_EQ (layout.shapes.size(), 1u);
    const auto outline = layout.shapes[0].rect;
    // The outline sits 1.5 outside the lettering box, shifted by the path origin: 20 + 23.98 − 1.5
    // = 42.48 on the left and 8 + 51.68 + 1.5 = 61.18 at the bottom.
    EXPECT_NEAR (outline.getX(), 20.0f + 23.98f - 1.5f, 0.01f);
    EXPECT_NEAR (outline.getBottom(), 8.0f + 51.68f + 1.5f, 0.01f);
}

TEST (LogoView, GlowShowsEvenAtLevelZeroAndGrowsWithTheStep)
{
    for (const float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        Logo logo;
        logo.view.setLevel (0.0f);
        const auto quiet = logo.at (0, scale), loud = logo.at (8, scale);

        // Without the glow, the scene and the logo's shadow there are nearly black.
        const auto dim = pixel (quiet, scale, haloX, haloY), bright = pixel (loud, scale, haloX, haloY);
        EXPECT_GT (dim.getGreen(), 30);
        EXPECT_GT (dim.getGreen(), dim.getBlue() + 20);
        EXPECT_GT (bright.getGreen(), dim.getGreen() + 5);
    }
}

TEST (LogoView, BarCutsAGapThroughTheLetters)
{
    Logo logo;
    const auto image = logo.at (8, 2.0f);
    // At scale 2 the casts truncate the probes to (309, 64) for the gap and to (309, 76) for the
    // letter, six view units lower on the same stem.
    const auto gap = image.getPixelAt ((int) (stemX * 2.0f), (int) (barY * 2.0f));
    const auto letter = image.getPixelAt ((int) (stemX * 2.0f), (int) ((barY + 6.0f) * 2.0f));
    EXPECT_LT (gap.getBrightness() + 0.3f, letter.getBrightness());
}

TEST (LogoView, StepsClampAndCachesFollowTheScale)
{
    Logo logo;
    const auto full = logo.at (8, 1.0f), none = logo.at (0, 1.0f);
    // Steps above 8 and below 0 must render exactly as 8 and 0. Only two frames are cached,
    // because those are the only distinct steps drawn.
    EXPECT_TRUE (guitest::samePixels (logo.at (12, 1.0f), full));
    EXPECT_TRUE (guitest::samePixels (logo.at (-1, 1.0f), none));
    EXPECT_FALSE (guitest::samePixels (full, none));
    EXPECT_EQ (logo.view.countCachedFrames(), 2);
    EXPECT_FLOAT_EQ (logo.view.getCachedScale(), 1.0f);

    const auto big = logo.at (4, 2.0f);
    EXPECT_EQ (big.getBounds(), juce::Rectangle<int> (800, 208));
    EXPECT_FLOAT_EQ (logo.view.getCachedScale(), 2.0f);
    // Changing the scale drops the frames cached at the old scale, which leaves only step 4.
    EXPECT_EQ (logo.view.countCachedFrames(), 1);
}
