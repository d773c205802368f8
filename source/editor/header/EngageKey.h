#pragma once

#include "editor/look/Fonts.h"
#include "editor/look/Layout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zoder
{
// The round power key that turns the effect on and off (the host's bypass); only the disc responds.
class EngageKey : public juce::Button
{
public:
    explicit EngageKey (const Fonts& fonts);

    void setEngaged (bool on);
    bool isEngaged() const noexcept { return engaged; }
    std::function<void (const juce::MouseEvent&)> learnRequest;

    Layout layout() const;
    juce::Rectangle<float> discBounds() const;

    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    const Fonts& fonts;
    bool engaged = true;
    bool learnClick = false;
};
} // namespace zoder
