/*
 * The product's knob places itself from a centre and diameter in the parent. For its small size it
 * computes its own bounds and texts; other sizes defer to the base knob. Wheel steps and
 * unmodified arrow keys join a burst held in an optional drag notification. joinBurst opens or
 * extends the burst and restarts the timer, and endBurst closes it; the timer, a mouse press, a
 * double click, focus loss and any other key all call endBurst. append turns a kit layout into an
 * editor layout.
 */
#include "editor/kstnkit/KitKnob.h"

#include "editor/look/Palette.h"

namespace kstnkit
{
KitKnob::KitKnob (const sparkkit::KitFonts& kitFonts, sparkkit::Finish finish, sparkkit::KnobSize size,
                  const juce::String& name, juce::Colour colour, juce::Point<float> centreInParent, float discDiameter)
    : sparkkit::Knob (kitFonts, finish, size, name, colour)
{
    const auto bounds = boundsFor (size, centreInParent, discDiameter);
    setBounds (bounds);
    // The bounds are rounded out to whole pixels, so the disc centre keeps the fraction: a centre
    // x of 100.5 with d 40 gives bounds at x 60 and a disc at 40.5.
    setDisc (centreInParent - bounds.getPosition().toFloat(), discDiameter);
}

juce::Rectangle<int> KitKnob::boundsFor (sparkkit::KnobSize size, juce::Point<float> c, float d)
{
    if (size != sparkkit::KnobSize::small)
        return Knob::boundsFor (size, c, d);
    // For d 40 at (100, 100), the box is at 60, 64 and measures 80 by 73, ending 17 below the
    // disc. That holds the name box, starting 15 above the disc, and the value box, ending 16
    // below it.
    return juce::Rectangle<float> (c.x - (d + 40.0f) / 2.0f, c.y - (16.0f + d / 2.0f), d + 40.0f, d + 33.0f)
        .getSmallestIntegerContainer();
}

sparkkit::Layout KitKnob::kitLayout() const
{
    if (sizeClass != sparkkit::KnobSize::small)
        return layout();

    const auto c = getDiscCentre();
    const float d = getDiameter();
    const auto texts = currentTexts();
    const auto& palette = zoder::palette();
    sparkkit::Layout result;
    if (texts.name.isNotEmpty())
    {
        sparkkit::TextItem name;
        name.text = texts.name.toUpperCase();
        name.font = fonts.get (true, 11.0f, 0.16f);
        name.box = { c.x - 40.0f, c.y - d / 2.0f - 15.0f, 80.0f, 14.0f };
        name.colour = isEnabled() ? palette.text : palette.textDim;
        result.texts.push_back (name);
    }
    if (texts.value.isNotEmpty())
    {
        sparkkit::TextItem value;
        value.text = texts.value.toUpperCase();
        value.font = fonts.get (false, 10.0f, 0.1f);
        value.box = { c.x - 40.0f, c.y + d / 2.0f + 3.0f, 80.0f, 13.0f };
        value.colour = palette.textDim;
        result.texts.push_back (value);
    }
    result.discs.push_back ({ c.x - d / 2.0f, c.y - d / 2.0f, d, d });
    return result;
}

zoder::Layout KitKnob::checkLayout() const
{
    zoder::Layout result;
    append (result, kitLayout(), {});
    return result;
}

void KitKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled() || ! isScrollWheelEnabled())
    {
        // A wheel event the knob will not use goes to the Component's default handling.
        Component::mouseWheelMove (e, wheel);
        return;
    }
    // The same event can arrive twice; as every step moves by at least the interval, take it once.
    if (e.eventTime == lastWheelTime || e.mods.isAnyMouseButtonDown() || getMaximum() <= getMinimum())
        return;
    lastWheelTime = e.eventTime;
    joinBurst();
    wheelStep (wheel);
}

void KitKnob::wheelStep (const juce::MouseWheelDetails& wheel)
{
    // The larger axis wins. A horizontal scroll counts with its sign turned over, and a reversed
    // wheel flips either axis.
    const double amount = (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY)
        * (wheel.isReversed ? -1.0f : 1.0f);
    const double value = getValue();
    // Each unit of wheel delta moves 0.15 of the travel, so a deltaY of 0.5 adds 0.075.
    auto position = valueToProportionOfLength (value) + amount * 0.15;
    // Without an end stop, the position wraps, so 1.05 becomes 0.05.
    position = getRotaryParameters().stopAtEnd ? juce::jlimit (0.0, 1.0, position) : position - std::floor (position);
    const double delta = proportionOfLengthToValue (position) - value;
    if (delta != 0.0)
        setValue (
            snapValue (value + std::max (getInterval(), std::abs (delta)) * (delta < 0.0 ? -1.0 : 1.0), notDragging),
            juce::sendNotificationSync);
}

bool KitKnob::keyPressed (const juce::KeyPress& key)
{
    const bool arrow = key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::downKey)
        || key.isKeyCode (juce::KeyPress::leftKey) || key.isKeyCode (juce::KeyPress::rightKey);
    // Any other key, an undo among them, first closes the burst, so that it acts on a finished step.
    if (arrow && ! key.getModifiers().isAnyModifierKeyDown())
        joinBurst();
    else
        endBurst();
    // The framework moves the value without a gesture of its own; the burst's gesture holds it.
    return Knob::keyPressed (key);
}

void KitKnob::mouseDown (const juce::MouseEvent& e)
{
    endBurst();
    Knob::mouseDown (e);
}

void KitKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    endBurst();
    Knob::mouseDoubleClick (e);
}

void KitKnob::focusLost (FocusChangeType cause)
{
    endBurst();
    Knob::focusLost (cause);
}

void KitKnob::joinBurst()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    // A pause ends the burst even when the message loop was too busy to run the timer.
    if (burst && now - lastBurstMs >= burstGroupMs)
        endBurst();
    // Constructing the slider's drag notification opens the gesture, and resetting it in endBurst
    // closes it.
    if (! burst)
        burst.emplace (*this);
    lastBurstMs = now;
    // The timer is restarted at every step, so it fires burstGroupMs after the last one.
    startTimer ((int) burstGroupMs);
}

void KitKnob::endBurst()
{
    // The timer stops first, so a pending tick cannot close a burst opened later. With no burst
    // open, the call only stops the timer.
    stopTimer();
    burst.reset();
}

void append (zoder::Layout& into, const sparkkit::Layout& from, juce::Point<float> offset)
{
    for (const auto& t : from.texts)
        into.texts.push_back ({ t.text, t.font, t.box + offset, t.justification, t.colour });
    for (const auto& d : from.discs)
        into.shapes.push_back ({ d + offset, 1 });
}
} // namespace kstnkit
