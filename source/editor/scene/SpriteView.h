#pragma once

#include "editor/scene/SceneArt.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace motion
{
// One light sprite over its piece of the scene, at one of 13 brightness frames. Each frame is drawn
// once per physical pixel scale and then only blitted, so an animation tick costs one blit.
class SpriteView : public juce::Component
{
public:
    static constexpr int frameCount = 13;

    using Source = std::function<SceneArt::Scaled&(int)>;

    SpriteView (SceneArt& art, Source source, juce::Rectangle<float> rect);

    // The level the frame was chosen from; kept for the editor, not used for drawing.
    void setLevel (float newLevel) noexcept { level = newLevel; }
    float getLevel() const noexcept { return level; }

    // 0 shows only the background, 12 the sprite at full strength; others draw the nearest of those.
    void setFrame (int newFrame) noexcept { frame = newFrame; }
    int getFrame() const noexcept { return frame; }

    float getCachedScale() const noexcept { return cachedScale; }
    int countCachedFrames() const noexcept;

    void paint (juce::Graphics& g) override;

private:
    juce::Image renderFrame (int index, float scale);

    SceneArt& art;
    Source source;
    juce::Rectangle<float> rect;
    float level = 0.0f;
    int frame = 0;
    float cachedScale = -1.0f;
    std::array<juce::Image, frameCount> frames;
};
} // namespace motion
