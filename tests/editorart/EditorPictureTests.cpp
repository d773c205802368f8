// The editor's picture as kestrion-render draws it (the README's picture comes from there), checked at a few
// sampled pixels rather than against a whole stored image: the scene is the embedded picture (not the
// gradient that stands in for a missing one), the light sprites brighten with the level, and the logo
// keeps its glow at level 0, at window scales 1 and 2.

#include "editor/scene/SceneArt.h"

#include <gtest/gtest.h>

namespace
{
struct Picture
{
    juce::Image image;
    float scale;

    // The pixel at a design point.
    juce::Colour at (float x, float y) const
    {
        return image.getPixelAt (juce::roundToInt (x * scale), juce::roundToInt (y * scale));
    }

    // The brightest and the mean brightness (sum of the three channels) over a design rectangle.
    std::pair<int, double> brightness (juce::Rectangle<float> design) const
    {
        const auto area = (design * scale).toNearestInt();
        int brightest = 0;
        double sum = 0.0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                const int b = c.getRed() + c.getGreen() + c.getBlue();
                brightest = std::max (brightest, b);
                sum += b;
            }
        return { brightest, sum / std::max (1, area.getWidth() * area.getHeight()) };
    }
};

Picture render (float scale, const char* levelDb)
{
    const auto file = juce::File::createTempFile (".png");
    juce::ChildProcess renderer;
    const juce::StringArray command { KESTRION_RENDER, "--editor-png",       file.getFullPathName(),
                                      "--scale",       juce::String (scale), "--level",
                                      levelDb };
    EXPECT_TRUE (renderer.start (command));
    const auto output = renderer.readAllProcessOutput();
    EXPECT_EQ (renderer.getExitCode(), 0u) << output;
    Picture picture { juce::ImageFileFormat::loadFrom (file), scale };
    file.deleteFile();
    return picture;
}

int difference (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
        + std::abs (a.getBlue() - b.getBlue());
}
} // namespace

TEST (EditorPicture, SceneLightsAndLogoAtBothScales)
{
    for (const float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE ("scale " + juce::String (scale));
        const auto quiet = render (scale, "-100"), full = render (scale, "0");
        ASSERT_TRUE (quiet.image.isValid());
        ASSERT_TRUE (full.image.isValid());
        const auto size = juce::Rectangle<int> (juce::roundToInt (960 * scale), juce::roundToInt (600 * scale));
        EXPECT_EQ (quiet.image.getBounds(), size);
        EXPECT_EQ (full.image.getBounds(), size);

        // Open scene, away from controls, shades and lights: the embedded picture for this density, pixel
        // for pixel (the main area starts at design y 40).
        const auto scene = SceneArt::image (scale > 1.5f ? "scene@2x.jpg" : "scene@1x.jpg");
        ASSERT_TRUE (scene.isValid());
        for (const auto point : { juce::Point<float> (40, 100), { 920, 100 }, { 620, 420 }, { 250, 60 } })
        {
            const auto inScene =
                scene.getPixelAt (juce::roundToInt (point.x * scale), juce::roundToInt ((point.y - 40.0f) * scale));
            EXPECT_LE (difference (quiet.at (point.x, point.y), inScene), 6) << point.toString();
            EXPECT_LE (difference (full.at (point.x, point.y), inScene), 6) << point.toString();
        }

        // The glow sprite's beam and the ring lights under the saucer light up at full level.
        const juce::Rectangle<float> beam (440, 260, 80, 120), lights (316, 200, 328, 24);
        EXPECT_GT (full.brightness (beam).second, quiet.brightness (beam).second + 60.0);
        EXPECT_GT (full.brightness (lights).first, quiet.brightness (lights).first + 150);

        // The logo's glow at level 0: just above the letters' tops (design y 66, inside the logo's dark
        // shadow) the accent glow makes pixels greener than the scene there.
        int glowing = 0;
        for (float x = 330; x < 630; x += 1.0f / scale)
        {
            const auto c = quiet.at (x, 66);
            const auto s = scene.getPixelAt (juce::roundToInt (x * scale), juce::roundToInt (26 * scale));
            glowing += c.getGreen() > s.getGreen() + 12 && c.getGreen() > c.getBlue() + 12 ? 1 : 0;
        }
        EXPECT_GT (glowing, 80 * scale); // about half the row, over the letters' tops
    }
}
