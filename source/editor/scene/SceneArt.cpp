/*
 * Loads embedded pictures and draws the main area's background in design units, shifted by a
 * caller's origin. Scaled chooses per physical pixel scale between an embedded @1x or @2x picture
 * and one rescaled copy kept for another scale, decoding a density only when first needed. Sprites
 * join a colour JPEG with an alpha PNG and are shared through the image cache. draw() paints the
 * scene, or a gradient when it is missing, then a dark pool per shade.
 */
#include "editor/scene/SceneArt.h"

#include "editor/EditorResources.h"
#include "editor/look/Palette.h"

namespace
{
float physicalScale (juce::Graphics& g)
{
    return juce::jmax (0.25f, g.getInternalContext().getPhysicalPixelScaleFactor());
}
} // namespace

SceneArt::SceneArt()
{
    const auto density = [] (int d) { return juce::String (d) + "x"; };
    scene = { [density] (int d) { return image ("scene@" + density (d) + ".jpg"); }, { 0.0f, 40.0f, 960.0f, 504.0f } };
    glow = { [density] (int d) { return sprite ("glow", density (d)); }, { 300.0f, 228.0f, 360.0f, 184.0f } };
    ring = { [density] (int d) { return sprite ("ring", density (d)); }, { 316.0f, 182.0f, 328.0f, 46.0f } };
}

juce::Image SceneArt::image (const juce::String& name)
{
    int size = 0;
    const char* data = editorresources::resource (name.toRawUTF8(), size);
    return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}

juce::Image SceneArt::sprite (const juce::String& name, const juce::String& density)
{
    const auto key = ("sprite:" + name + "@" + density).hashCode64();
    auto built = juce::ImageCache::getFromHashCode (key);
    // Only valid sprites are cached, so a missing pair is rebuilt on every call.
    if (! built.isValid())
    {
        built = spriteFrom (image (name + "@" + density + ".jpg"), image (name + "-alpha@" + density + ".png"));
        if (built.isValid())
            juce::ImageCache::addImageToCache (built, key);
    }
    return built;
}

juce::Image SceneArt::spriteFrom (const juce::Image& colour, const juce::Image& alpha)
{
    if (! colour.isValid() || ! alpha.isValid() || colour.getBounds() != alpha.getBounds())
        return {};

    // Line by line on raw pixels: these images are large and built while the editor opens.
    const auto colours = colour.convertedToFormat (juce::Image::ARGB);
    const auto masks = alpha.convertedToFormat (juce::Image::ARGB);
    juce::Image result (juce::Image::ARGB, colour.getWidth(), colour.getHeight(), false);
    const juce::Image::BitmapData from (colours, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData mask (masks, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (result, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < result.getHeight(); ++y)
    {
        const auto* c = reinterpret_cast<const juce::PixelARGB*> (from.getLinePointer (y));
        const auto* m = reinterpret_cast<const juce::PixelARGB*> (mask.getLinePointer (y));
        auto* out = reinterpret_cast<juce::PixelARGB*> (to.getLinePointer (y));
        for (int x = 0; x < result.getWidth(); ++x)
        {
            // Both sources are opaque, so their stored channels are the plain colour values.
            const auto brightness = juce::jmax (m[x].getRed(), m[x].getGreen(), m[x].getBlue());
            // Mask (200, 180, 220) gives alpha 220; colour (100, 50, 20) then premultiplies to
            // about (86, 43, 17), the form ARGB pixels are stored in.
            out[x].setARGB (brightness, c[x].getRed(), c[x].getGreen(), c[x].getBlue());
            out[x].premultiply();
        }
    }
    return result;
}

const juce::Image& SceneArt::Scaled::atDensity (int density)
{
    auto& loaded = density == 1 ? loadedOne : loadedTwo;
    auto& picture = density == 1 ? one : two;
    if (loader != nullptr && ! loaded)
    {
        // The loader runs at most once per density, even when it returns an invalid image.
        picture = loader (density);
        loaded = true;
    }
    return picture;
}

juce::Image SceneArt::Scaled::imageFor (float scale)
{
    // When an exact embedded picture is missing, the code falls through and rescales the other
    // density to this size.
    if (std::abs (scale - 1.0f) < 0.001f && atDensity (1).isValid())
        return one;
    if (std::abs (scale - 2.0f) < 0.001f && atDensity (2).isValid())
        return two;
    if (cached.isValid() && std::abs (scale - cachedScale) <= 0.001f)
        return cached;

    // Rescaled down from @2x above scale 1, otherwise from @1x; either one when the other is missing.
    const auto& preferred = atDensity (scale > 1.0f ? 2 : 1);
    const auto& source = preferred.isValid() ? preferred : atDensity (scale > 1.0f ? 1 : 2);
    if (! source.isValid())
        return {};
    // A 360 × 184 rect at scale 1.5 is rescaled from @2x to 540 × 276, at 0.75 from @1x to 270 ×
    // 138. Only one copy is kept, so alternating between two other scales rescales each time.
    cached = source.rescaled (juce::jmax (1, juce::roundToInt (rect.getWidth() * scale)),
                              juce::jmax (1, juce::roundToInt (rect.getHeight() * scale)),
                              juce::Graphics::highResamplingQuality);
    cachedScale = scale;
    return cached;
}

bool SceneArt::Scaled::draw (juce::Graphics& g, juce::Point<float> origin, float opacity)
{
    // Returning before imageFor means an invisible picture decodes nothing.
    if (opacity <= 0.0f)
        return false;

    const auto scale = physicalScale (g);
    const auto picture = imageFor (scale);
    if (! picture.isValid())
        return false;
    const auto f = (float) picture.getWidth() / rect.getWidth();

    // Drawn pixel for pixel where the image was made for this scale, so the blit stays cheap.
    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (juce::jlimit (0.0f, 1.0f, opacity));
    // f is picture pixels per design unit (720 over 360 gives 2); quality drops to low only where
    // f matches the scale.
    g.setImageResamplingQuality (std::abs (f - scale) < 0.001f ? juce::Graphics::lowResamplingQuality
                                                               : juce::Graphics::mediumResamplingQuality);
    // 1/f brings the picture back to design units, then it moves to its rect less the origin: rect
    // x 300 with origin x 280 lands at 20.
    g.drawImageTransformed (
        picture, juce::AffineTransform::scale (1.0f / f).translated (rect.getX() - origin.x, rect.getY() - origin.y));
    return true;
}

void SceneArt::draw (juce::Graphics& g, juce::Point<float> origin)
{
    const auto ox = origin.x, oy = origin.y;
    // Without a scene picture, a radial gradient centred at design (480, 160), reaching the
    // scene's bottom-left corner, fills the same rect.
    if (! scene.draw (g, origin, 1.0f))
    {
        const auto accent = zoder::palette().accent;
        juce::ColourGradient fill (accent.withMultipliedBrightness (0.34f).withMultipliedSaturation (0.85f),
                                   480.0f - ox, 160.0f - oy, juce::Colour (0xFF07060A), -ox, 544.0f - oy, true);
        fill.addColour (0.55, accent.withMultipliedBrightness (0.12f));
        g.setGradientFill (fill);
        g.fillRect (juce::Rectangle<float> (-ox, 40.0f - oy, 960.0f, 504.0f));
    }

    for (const auto& shade : shades)
    {
        const auto cx = shade.x - ox, cy = shade.y - oy;
        juce::ColourGradient pool (juce::Colours::black.withAlpha (0.55f), cx, cy, juce::Colours::transparentBlack,
                                   cx + shade.radius, cy, true);
        pool.addColour (0.6, juce::Colours::black.withAlpha (0.32f));
        g.setGradientFill (pool);
        // Each pool is 55% black at the centre, 32% at 60% of the radius and clear at the edge,
        // drawn over either background.
        g.fillEllipse (cx - shade.radius, cy - shade.radius, 2.0f * shade.radius, 2.0f * shade.radius);
    }
}
