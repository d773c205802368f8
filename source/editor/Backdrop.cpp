/*
 * Paints in design coordinates shifted by origin. One radial gradient centred on design point 480,
 * 160 fills the band from y 40 to 544. Each shade then adds a black radial pool: 0.55 alpha at its
 * centre, 0.32 at 60 % of its radius and clear at the rim.
 */
#include "editor/Backdrop.h"

#include "editor/look/Palette.h"

void backdrop::paint (juce::Graphics& g, juce::Point<float> origin, const std::vector<Shade>& shades)
{
    const float ox = origin.x, oy = origin.y;
    const auto accent = zoder::palette().accent;
    juce::ColourGradient scene (accent.withMultipliedBrightness (0.34f).withMultipliedSaturation (0.85f), 480.0f - ox, 160.0f - oy,
                                juce::Colour (0xFF07060A), -ox, 544.0f - oy, true);
    scene.addColour (0.55, accent.withMultipliedBrightness (0.12f));
    g.setGradientFill (scene);
    g.fillRect (-ox, 40.0f - oy, 960.0f, 504.0f);

    for (const auto& shade : shades)
    {
        const float cx = shade.x - ox, cy = shade.y - oy;
        juce::ColourGradient pool (juce::Colours::black.withAlpha (0.55f), cx, cy, juce::Colours::black.withAlpha (0.0f), cx + shade.radius, cy, true);
        pool.addColour (0.6, juce::Colours::black.withAlpha (0.32f));
        g.setGradientFill (pool);
        g.fillEllipse (cx - shade.radius, cy - shade.radius, 2.0f * shade.radius, 2.0f * shade.radius);
    }
}
