/*
 * A rotary slider whose disc centre and diameter come from setDisc; hit testing, painting and
 * layout all use that geometry. A press is sorted by isLearnClick: a learn click goes to
 * learnRequest and is kept out of the slider's drag handling until release, and state hides hover
 * and press while it lasts. The texts combine the name, the optional value and caption callbacks,
 * and the end labels. Most interactions and every value change trigger a repaint.
 */
#include "editor/kit/Knob.h"

namespace sparkkit
{
Knob::Knob (const KitFonts& kitFonts, Finish finish, KnobSize size, const juce::String& name, juce::Colour colour)
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox),
      fonts (kitFonts),
      sizeClass (size),
      painter (finish, size, colour),
      knobName (name)
{
    setRotaryParameters (KnobPainter::startAngle, KnobPainter::endAngle, true);
    // Larger knobs need longer drags to cover the range: 260, 220 or 160 pixels.
    setMouseDragSensitivity (size == KnobSize::large ? 260 : (size == KnobSize::medium ? 220 : 160));
    // Velocity-mode parameters are fixed, and the final false stops a modifier key from toggling
    // velocity mode.
    setVelocityModeParameters (1.0, 1, 0.0, false);
    setPopupDisplayEnabled (false, false, nullptr);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setName (name);
    setTitle (name);
    setWantsKeyboardFocus (true);
}

juce::Rectangle<int> Knob::boundsFor (KnobSize size, juce::Point<float> c, float d)
{
    // The bounds are 40 units wider than the disc on each side; a large knob gets 28 units above
    // the disc and 74 units of extra height. A large 60-unit disc at (100, 100) gives x 30, y 42,
    // width 140 and height 134.
    const float top = size == KnobSize::large ? 28.0f : 23.0f;
    const float height = size == KnobSize::large ? d + 74.0f : d + 45.0f;
    return juce::Rectangle<float> (c.x - d / 2.0f - 40.0f, c.y - d / 2.0f - top, d + 80.0f, height)
        .getSmallestIntegerContainer();
}

void Knob::setEndLabels (const juce::String& left, const juce::String& right)
{
    leftEnd = left;
    rightEnd = right;
    repaint();
}

void Knob::setLearnHighlight (bool on)
{
    if (learnHighlight == on)
        return;
    learnHighlight = on;
    repaint();
}

void Knob::setDisc (juce::Point<float> centreInComponent, float diameterToUse)
{
    centre = centreInComponent;
    diameter = diameterToUse;
    repaint();
}

State Knob::state() const
{
    State s;
    // During a learn click the knob shows neither hover nor press.
    s.hover = isMouseOverOrDragging() && ! learnClick;
    s.down = isMouseButtonDown() && ! learnClick;
    s.disabled = ! isEnabled();
    // The focus look appears only while the pointer is off the knob.
    s.focus = hasKeyboardFocus (false) && ! isMouseOver();
    s.learn = learnHighlight;
    return s;
}

KnobTexts Knob::currentTexts() const
{
    const double v = getValue();
    // A missing value or caption callback gives an empty string.
    return { knobName, valueText ? valueText (v) : juce::String(), captionText ? captionText (v) : juce::String(),
             leftEnd, rightEnd };
}

Layout Knob::layout() const
{
    return knobLayout (fonts, currentTexts(), painter, sizeClass, centre, diameter, state());
}

void Knob::paint (juce::Graphics& g)
{
    painter.draw (g, centre, diameter, (float) valueToProportionOfLength (getValue()), state());
    for (const auto& text : paintedLayout().texts)
        text.draw (g);
}

bool Knob::hitTest (int x, int y)
{
    // The hit area is a circle 4 units wider than the disc's radius.
    return centre.getDistanceFrom ({ (float) x, (float) y }) <= diameter / 2.0f + 4.0f;
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    learnClick = isLearnClick (e.mods);
    if (learnClick)
    {
        // Repainting here drops the hover and press look at once.
        repaint();
        if (learnRequest)
            learnRequest (e);
        return;
    }
    juce::Slider::mouseDown (e);
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    if (! learnClick)
        juce::Slider::mouseDrag (e);
}

void Knob::mouseUp (const juce::MouseEvent& e)
{
    if (! learnClick)
        juce::Slider::mouseUp (e);
    learnClick = false;
    // The repaint after every release restores the normal hover and press display.
    repaint();
}

void Knob::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Double-clicks made with learn modifiers never reach the slider.
    if (! isLearnClick (e.mods))
        juce::Slider::mouseDoubleClick (e);
}

void Knob::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    repaint();
}

void Knob::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    repaint();
}

void Knob::focusGained (FocusChangeType cause)
{
    juce::Slider::focusGained (cause);
    repaint();
}

void Knob::focusLost (FocusChangeType cause)
{
    juce::Slider::focusLost (cause);
    repaint();
}

void Knob::valueChanged()
{
    // The disc is drawn from the current value, so any value change needs a repaint.
    repaint();
}
} // namespace sparkkit
