#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zoder
{
// The editor's tooltips, driven by the pointer's own events. The framework's tooltip window asks the X
// server where the pointer is several times a second for as long as it exists (its timer, and the
// desktop's polling for its global mouse listener), which costs a resting editor more than everything else
// it does. This follows the same rules from the events the editor receives anyway, and keeps a timer only
// for the wait before a tip appears: a pointer at rest costs nothing.
//
// The rules are the framework's: while the application is in the foreground, a tip appears once the
// pointer has stayed on a control with a tooltip for the delay without moving quickly (more than 12 pixels
// in 123 ms), and not where the last click was; while a tip shows, or within half a second after one went,
// moving to another control shows its tip at once, and moving to one without a tip hides it; a click or a
// wheel step hides it, as does leaving the editor.
class HoverTooltips : private juce::MouseListener, private juce::Timer
{
public:
    HoverTooltips (juce::Component& owner, int millisecondsBeforeTipAppears);
    ~HoverTooltips() override;

    // The look the tips are drawn with (its tooltip bounds and drawing).
    void setLookAndFeel (juce::LookAndFeel* look);

    // The tip on screen, empty when none shows.
    juce::String getTipShowing() const;
    // The tip's bounds in the owner.
    juce::Rectangle<int> getTipBounds() const { return tip.getBounds(); }
    // True while waiting for the pointer to rest: the only time anything runs without an event.
    bool isWaiting() const { return isTimerRunning(); }

private:
    struct Tip : juce::Component
    {
        Tip();
        void paint (juce::Graphics& g) override;
        juce::String text;
    };

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void timerCallback() override;

    void pointerAt (juce::Component* under, juce::Point<int> screenPosition);
    void restartWait (juce::Point<int> screenPosition);
    static juce::String tipFor (juce::Component* c);
    void show (const juce::String& text, juce::Point<int> screenPosition);
    void hide();

    juce::Component& owner;
    const int delay;
    Tip tip;

    juce::Component::SafePointer<juce::Component> lastUnder;
    juce::String lastTipUnder;
    juce::Point<int> lastPointer, lastMouseDown { -1, -1 };
    // Where the pointer was at the start of the current 123 ms step, to tell a quick move from a drift.
    juce::Point<int> stepStart;
    juce::uint32 stepStartTime = 0, lastHideTime = 0;
};
} // namespace zoder
