#include "editor/look/HoverTooltips.h"

namespace zoder
{
namespace
{
    constexpr juce::uint32 stepMs = 123; // how often the framework's window looks at the pointer
    constexpr int quickMovePixels = 12; // more than this within one step counts as moving on
    constexpr juce::uint32 switchMs = 500; // after a tip went, another control's tip shows at once for this long

    juce::uint32 now()
    {
        return juce::Time::getMillisecondCounter();
    }
} // namespace

HoverTooltips::Tip::Tip()
{
    setAlwaysOnTop (true);
    setOpaque (true);
    setAccessible (false);
}

void HoverTooltips::Tip::paint (juce::Graphics& g)
{
    getLookAndFeel().drawTooltip (g, text, getWidth(), getHeight());
}

HoverTooltips::HoverTooltips (juce::Component& ownerToWatch, int millisecondsBeforeTipAppears)
    : owner (ownerToWatch),
      delay (millisecondsBeforeTipAppears)
{
    // Every enter, move and exit over the owner and any control inside it passes through here.
    owner.addMouseListener (this, true);
}

HoverTooltips::~HoverTooltips()
{
    owner.removeMouseListener (this);
    owner.removeChildComponent (&tip);
    tip.setLookAndFeel (nullptr);
}

void HoverTooltips::setLookAndFeel (juce::LookAndFeel* look)
{
    tip.setLookAndFeel (look);
}

juce::String HoverTooltips::getTipShowing() const
{
    return tip.isVisible() ? tip.text : juce::String();
}

juce::String HoverTooltips::tipFor (juce::Component* c)
{
    // As the framework's window: no tips while the application is in the background or a button is down.
    if (c == nullptr || ! juce::Process::isForegroundProcess()
        || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
        || c->isCurrentlyBlockedByAnotherModalComponent())
        return {};
    if (auto* client = dynamic_cast<juce::TooltipClient*> (c))
        return client->getTooltip();
    return {};
}

void HoverTooltips::mouseEnter (const juce::MouseEvent& e)
{
    pointerAt (e.eventComponent, e.getScreenPosition());
}

void HoverTooltips::mouseMove (const juce::MouseEvent& e)
{
    pointerAt (e.eventComponent, e.getScreenPosition());
}

void HoverTooltips::mouseDrag (const juce::MouseEvent& e)
{
    pointerAt (e.eventComponent, e.getScreenPosition());
}

void HoverTooltips::mouseExit (const juce::MouseEvent& e)
{
    // Moving from one control to the next leaves one and enters another inside the owner: only a pointer
    // outside the owner's bounds has left.
    if (owner.getScreenBounds().contains (e.getScreenPosition()))
        return;
    stopTimer();
    hide();
    lastUnder = nullptr;
    lastTipUnder = {};
}

void HoverTooltips::mouseDown (const juce::MouseEvent& e)
{
    // A control has no tip while a button is down: the first move after the release starts a new wait.
    lastMouseDown = e.getScreenPosition();
    lastTipUnder = {};
    stopTimer();
    hide();
}

void HoverTooltips::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&)
{
    if (tip.isVisible())
    {
        hide();
        restartWait (e.getScreenPosition());
    }
}

void HoverTooltips::restartWait (juce::Point<int> screenPosition)
{
    stepStart = screenPosition;
    stepStartTime = now();
    startTimer (delay);
}

void HoverTooltips::pointerAt (juce::Component* under, juce::Point<int> screenPosition)
{
    const auto newTip = tipFor (under);
    const bool tipChanged = newTip != lastTipUnder || under != lastUnder.getComponent();
    lastUnder = under;
    lastTipUnder = newTip;
    lastPointer = screenPosition;

    const auto t = now();
    const bool movedQuickly = stepStart.getDistanceFrom (screenPosition) > quickMovePixels;
    if (tipChanged || movedQuickly)
        restartWait (screenPosition);
    else if (t - stepStartTime >= stepMs)
    {
        stepStart = screenPosition;
        stepStartTime = t;
    }

    if (tip.isVisible() || t < lastHideTime + switchMs)
    {
        if (newTip.isEmpty())
            hide();
        else if (tipChanged)
            show (newTip, screenPosition);
    }
}

void HoverTooltips::timerCallback()
{
    // The pointer has rested on the same control for the delay.
    stopTimer();
    if (tip.isVisible())
        return;
    const auto text = tipFor (lastUnder.getComponent());
    if (text.isNotEmpty())
        show (text, lastPointer);
}

void HoverTooltips::show (const juce::String& text, juce::Point<int> screenPosition)
{
    // No tip right where a click was, until the pointer moves.
    if (screenPosition == lastMouseDown)
        return;
    stopTimer();
    if (tip.getParentComponent() == nullptr)
        owner.addChildComponent (tip);
    if (tip.text != text)
    {
        tip.text = text;
        tip.repaint();
    }
    tip.setBounds (tip.getLookAndFeel().getTooltipBounds (text, owner.getLocalPoint (nullptr, screenPosition),
                                                          owner.getLocalBounds()));
    tip.setVisible (true);
    tip.toFront (false);
}

void HoverTooltips::hide()
{
    if (! tip.isVisible())
        return;
    tip.setVisible (false);
    lastHideTime = now();
}
} // namespace zoder
