/*
 * Renders each brightness frame into an opaque image at the physical pixel scale, the scene
 * background with the sprite over it, and blits it at 1/scale. Frames are made on first use and
 * all dropped when the scale changes.
 */
#include "editor/scene/SpriteView.h"

motion::SpriteView::SpriteView (SceneArt& sceneArt, Source spriteSource, juce::Rectangle<float> area)
    : art (sceneArt),
      source (std::move (spriteSource)),
      rect (area)
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
    // Rounded outward so the component covers every pixel of the design rect: left 300.4 and right
    // 660.6 become 300 and 661.
    setBounds (juce::Rectangle<int>::leftTopRightBottom ((int) std::floor (rect.getX()), (int) std::floor (rect.getY()),
                                                         (int) std::ceil (rect.getRight()),
                                                         (int) std::ceil (rect.getBottom())));
}

int motion::SpriteView::countCachedFrames() const noexcept
{
    int count = 0;
    for (const auto& image : frames)
        count += image.isValid() ? 1 : 0;
    return count;
}

void motion::SpriteView::paint (juce::Graphics& g)
{
    const auto scale = juce::jmax (0.25f, g.getInternalContext().getPhysicalPixelScaleFactor());
    if (std::abs (scale - cachedScale) > 0.001f)
    {
        for (auto& image : frames)
            image = {};
        cachedScale = scale;
    }

    const auto index = juce::jlimit (0, frameCount - 1, frame);
    if (! frames[(size_t) index].isValid())
        frames[(size_t) index] = renderFrame (index, scale);

    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (frames[(size_t) index], juce::AffineTransform::scale (1.0f / scale));
}

juce::Image motion::SpriteView::renderFrame (int index, float scale)
{
    juce::Image image (juce::Image::RGB, juce::jmax (1, juce::roundToInt ((float) getWidth() * scale)),
                       juce::jmax (1, juce::roundToInt ((float) getHeight() * scale)), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    const auto origin = getPosition().toFloat();
    art.draw (g, origin);
    // Frame 0 is the background alone; frame i draws the sprite at opacity i / 12, so frame 6 is
    // at 0.5.
    if (index > 0)
        source (index).draw (g, origin, (float) index / (float) (frameCount - 1));
    return image;
}
