/*
 * Tests how the scene art loads, combines and rescales its images, and how sprite views draw them
 * over the scene. Helpers build solid images, render the scene alone for a rectangle as the
 * reference that a sprite view at frame 0 must equal, and read green at fractional positions so
 * one probe works at every scale. SceneArt::Scaled pairs an optional @1x and @2x image with a
 * design rectangle. imageFor returns one of them unchanged at its exact scale, and otherwise
 * returns a rescaled copy that it caches along with cachedScale.
 */
#include "GuiTestSupport.h"

#include "editor/scene/SceneArt.h"
#include "editor/scene/SpriteView.h"

#include <gtest/gtest.h>

namespace
{
juce::Image filled (juce::Image::PixelFormat format, int w, int h, juce::Colour colour)
{
    juce::Image image (format, w, h, false);
    // Fills the whole image, so every pixel tested later has the given colour.
    image.clear (image.getBounds(), colour);
    return image;
}

// The scene alone as a sprite view at design rectangle `rect` would show it.
juce::Image sceneOnly (SceneArt& art, juce::Rectangle<int> rect, float scale)
{
    // The image is the rectangle's size times the scale, rounded: a 360 × 184 rectangle gives 720
    // × 368 at scale 2.
    juce::Image image (juce::Image::RGB, juce::roundToInt ((float) rect.getWidth() * scale),
                       juce::roundToInt ((float) rect.getHeight() * scale), true);
    juce::Graphics g (image);
    // Drawing goes through the scale transform, so art.draw works in design units whatever the
    // pixel scale.
    g.addTransform (juce::AffineTransform::scale (scale));
    art.draw (g, rect.getPosition().toFloat());
    return image;
}

int greenAt (const juce::Image& image, float fx, float fy)
{
    // The fractions of width and height are rounded to a pixel: 0.5 × 360 = 180 at scale 1 and 0.5
    // × 720 = 360 at scale 2.
    return image
        .getPixelAt (juce::roundToInt (fx * (float) image.getWidth()),
                     juce::roundToInt (fy * (float) image.getHeight()))
        .getGreen();
}
} // namespace

TEST (SceneArt, SpriteTakesColourAndAlphaFromTheBrightestChannel)
{
    const auto colour = filled (juce::Image::RGB, 4, 3, juce::Colour (0xFF204080));
    // Alpha comes from the brightest channel of the alpha image, 0xC8 = 200, while red and blue
    // come from the colour image. The tolerance of 1 allows for rounding.
    const auto alpha = filled (juce::Image::RGB, 4, 3, juce::Colour (0xFF1AC81E)); // brightest: green 200
    const auto sprite = SceneArt::spriteFrom (colour, alpha);
    ASSERT_TRUE (sprite.isValid());
    EXPECT_EQ (sprite.getFormat(), juce::Image::ARGB);
    const auto pixel = sprite.getPixelAt (2, 1);
    EXPECT_EQ (pixel.getAlpha(), 200);
    EXPECT_NEAR (pixel.getRed(), 0x20, 1);
    EXPECT_NEAR (pixel.getBlue(), 0x80, 1);

    struct Case
    {
        const char* what;
        juce::Image colour, alpha;
    };
    // Each case must give an invalid image rather than a partly built sprite: a missing input, or
    // two inputs of different sizes.
    const Case invalid[] = {
        { "no colour", {}, alpha },
        { "no alpha", colour, {} },
        { "sizes differ", colour, filled (juce::Image::RGB, 4, 4, juce::Colours::white) },
    };
    for (const auto& c : invalid)
        EXPECT_FALSE (SceneArt::spriteFrom (c.colour, c.alpha).isValid()) << c.what;
}

TEST (SceneArt, EmbeddedImagesHaveTheirSizes)
{
    struct Case
    {
        juce::Image image;
        int w, h;
    };
    // Each @2x image is exactly twice its @1x size in both directions.
    const Case cases[] = {
        { SceneArt::image ("scene@1x.jpg"), 960, 504 },
        { SceneArt::image ("scene@2x.jpg"), 1920, 1008 },
        { SceneArt::sprite ("glow", "1x"), 360, 184 },
        { SceneArt::sprite ("glow", "2x"), 720, 368 },
        { SceneArt::sprite ("ring", "1x"), 328, 46 },
        { SceneArt::sprite ("ring", "2x"), 656, 92 },
        { SceneArt::image ("brindlewick-wordmark-white.png"), 987, 101 },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.image.isValid());
        EXPECT_EQ (c.image.getBounds(), juce::Rectangle<int> (c.w, c.h));
    }
    // Unknown names give an invalid image rather than failing.
    EXPECT_FALSE (SceneArt::image ("nothing.png").isValid());
    EXPECT_FALSE (SceneArt::sprite ("nothing", "1x").isValid());
}

TEST (SceneArt, ImageForUsesExactImagesAndRescalesOtherwise)
{
    const auto red = filled (juce::Image::ARGB, 10, 5, juce::Colours::red);
    const auto blue = filled (juce::Image::ARGB, 20, 10, juce::Colours::blue);

    struct Case
    {
        bool hasOne, hasTwo;
        float scale;
        juce::Rectangle<int> size;
        juce::Colour from;
        const char* sameAs; // "one", "two" or "" for a rescaled copy
    };
    // The rect is 10 × 5 design units, so each size is the rect times the scale, rounded: 1.5
    // gives 15 × 7.5 → 15 × 8, and 0.75 gives 7.5 × 3.75 → 8 × 4. In these cases the source is the
    // smaller image at or above the scale when one exists, otherwise whichever image exists.
    const Case cases[] = {
        { true, true, 1.0f, { 10, 5 }, juce::Colours::red, "one" },
        { true, true, 2.0f, { 20, 10 }, juce::Colours::blue, "two" },
        { true, true, 1.5f, { 15, 8 }, juce::Colours::blue, "" }, // down from @2x
        { true, true, 0.75f, { 8, 4 }, juce::Colours::red, "" }, // down from @1x
        { true, false, 1.5f, { 15, 8 }, juce::Colours::red, "" }, // up from @1x when there is no @2x
        { false, true, 1.0f, { 10, 5 }, juce::Colours::blue, "" }, // down from @2x when there is no @1x
        { true, false, 2.0f, { 20, 10 }, juce::Colours::red, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale) + (c.hasOne ? " one" : "") + (c.hasTwo ? " two" : ""));
        SceneArt::Scaled scaled { c.hasOne ? red : juce::Image(),
                                  c.hasTwo ? blue : juce::Image(),
                                  { 0.0f, 0.0f, 10.0f, 5.0f } };
        const auto image = scaled.imageFor (c.scale);
        EXPECT_EQ (image.getBounds(), c.size);
        EXPECT_EQ (image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2), c.from);
        // juce::Image == compares the shared pixel data, so this tells the stored image itself
        // apart from a rescaled copy.
        EXPECT_EQ (image == red, juce::String (c.sameAs) == "one");
        EXPECT_EQ (image == blue, juce::String (c.sameAs) == "two");
    }
}

TEST (SceneArt, RescaledImageIsCachedUntilTheScaleChanges)
{
    SceneArt::Scaled scaled { filled (juce::Image::ARGB, 10, 5, juce::Colours::red),
                              filled (juce::Image::ARGB, 20, 10, juce::Colours::blue),
                              { 0, 0, 10, 5 } };
    const auto first = scaled.imageFor (1.5f);
    EXPECT_TRUE (scaled.imageFor (1.5f) == first);
    // A scale within a small margin of the cached one reuses the cached copy: 1.5005 still returns
    // the image made for 1.5.
    EXPECT_TRUE (scaled.imageFor (1.5005f) == first);
    EXPECT_FLOAT_EQ (scaled.cachedScale, 1.5f);

    const auto other = scaled.imageFor (1.25f);
    EXPECT_FALSE (other == first);
    EXPECT_FLOAT_EQ (scaled.cachedScale, 1.25f);
    EXPECT_TRUE (scaled.imageFor (1.25f) == other);
    // The exact images never replace the cache.
    scaled.imageFor (2.0f);
    EXPECT_FLOAT_EQ (scaled.cachedScale, 1.25f);
}

TEST (SpriteView, FramesRunFromBackgroundToFullSpriteAndClamp)
{
    SceneArt art;
    // The shades are part of the scene that sceneOnly draws too, so frame 0 must match the
    // reference with them in place.
    art.shades = { { 168.0f, 332.0f, 150.0f }, { 480.0f, 470.0f, 90.0f } };
    // The factory ignores the index and always returns the glow, so any difference between frames
    // comes from the view and not from the sprite it gets.
    motion::SpriteView view (
        art, [&art] (int) -> SceneArt::Scaled& { return art.glow; }, art.glow.rect);
    // The view takes its bounds from the glow's design rectangle, which has the size of the glow's
    // @1x sprite, 360 × 184.
    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (300, 228, 360, 184));

    for (const float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto background = sceneOnly (art, view.getBounds(), scale);
        auto frame = [&] (int index)
        {
            view.setFrame (index);
            return guitest::snapshot (view, scale);
        };

        // Frame 0 must equal the scene alone. Frames 6 and 12 must each add more than 40 to the
        // green at the probe.
        const auto dark = frame (0), half = frame (6), full = frame (12);
        EXPECT_TRUE (guitest::samePixels (dark, background));
        // The beam's core, a third of the way down the sprite, brightens with the frame.
        EXPECT_LT (greenAt (dark, 0.5f, 0.33f) + 40, greenAt (half, 0.5f, 0.33f));
        EXPECT_LT (greenAt (half, 0.5f, 0.33f) + 40, greenAt (full, 0.5f, 0.33f));
        // Out-of-range frames must render exactly as the nearest end, 12 or 0.
        EXPECT_TRUE (guitest::samePixels (frame (20), full));
        EXPECT_TRUE (guitest::samePixels (frame (-3), dark));
    }
}

TEST (SpriteView, InvalidSpriteShowsOnlyTheBackground)
{
    SceneArt art;
    // A Scaled with no images but the ring's rectangle gives the view a size while leaving it
    // nothing to draw.
    SceneArt::Scaled missing { {}, {}, art.ring.rect };
    motion::SpriteView view (
        art, [&missing] (int) -> SceneArt::Scaled& { return missing; }, missing.rect);
    view.setFrame (12);
    EXPECT_TRUE (guitest::samePixels (guitest::snapshot (view, 1.0f), sceneOnly (art, view.getBounds(), 1.0f)));
}

TEST (SpriteView, FrameCacheIsRebuiltOnceWhenTheScaleChanges)
{
    SceneArt art;
    motion::SpriteView view (
        art, [&art] (int) -> SceneArt::Scaled& { return art.ring; }, art.ring.rect);
    // Frame 3 is drawn twice and must reuse its cached frame, so three draws leave two frames.
    for (const int frame : { 3, 5, 3 })
    {
        view.setFrame (frame);
        guitest::snapshot (view, 1.0f);
    }
    EXPECT_FLOAT_EQ (view.getCachedScale(), 1.0f);
    EXPECT_EQ (view.countCachedFrames(), 2);

    // A new scale clears the cache before the frame is drawn again, which leaves one frame.
    // Drawing again at the same scale adds nothing.
    guitest::snapshot (view, 2.0f);
    EXPECT_FLOAT_EQ (view.getCachedScale(), 2.0f);
    EXPECT_EQ (view.countCachedFrames(), 1);
    guitest::snapshot (view, 2.0f);
    EXPECT_EQ (view.countCachedFrames(), 1);
}

TEST (SceneArt, WithoutASceneImageTheGradientAndShadesAreDrawn)
{
    SceneArt art;
    // Keeps the rectangle but drops both images, so draw falls back to its gradient and shades.
    art.scene = { {}, {}, art.scene.rect };
    art.shades = { { 168.0f, 332.0f, 150.0f } };
    juce::Image image (juce::Image::RGB, 960, 600, true);
    juce::Graphics g (image);
    art.draw (g, {});
    // The probes are the centre of the gradient, the centre of the shade at (168, 332), and a
    // point near the lower-left corner.
    const auto centre = image.getPixelAt (480, 160), pooled = image.getPixelAt (168, 332),
               edge = image.getPixelAt (2, 542);
    EXPECT_GT (centre.getGreen(), centre.getBlue() + 20); // the accent's tint
    EXPECT_GT (centre.getBrightness(), pooled.getBrightness());
    EXPECT_LT (edge.getBrightness(), 0.06f);
    EXPECT_EQ (image.getPixelAt (480, 20), juce::Colours::black); // nothing outside the main area
}
