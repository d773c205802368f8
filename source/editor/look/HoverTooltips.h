#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace zoder
{
// The editor's tooltip window, kept only while the pointer is over the editor. The framework's tooltip
// window watches the pointer several times a second for as long as it exists (its own timer and the
// desktop's pointer polling); an editor left open in a host with the pointer elsewhere has no use for that.
// Tips show exactly as before: the window is back before the pointer has rested on any control.
class HoverTooltips : private juce::MouseListener
{
public:
    HoverTooltips (juce::Component& owner, int millisecondsBeforeTipAppears);
    ~HoverTooltips() override;

    // The look given to the window whenever it is made.
    void setLookAndFeel (juce::LookAndFeel* look);

    // Null while the pointer is elsewhere.
    juce::TooltipWindow* getWindow() const noexcept { return window.get(); }

private:
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    juce::Component& owner;
    const int delay;
    juce::LookAndFeel* lookAndFeel = nullptr;
    std::unique_ptr<juce::TooltipWindow> window;
};
} // namespace zoder
