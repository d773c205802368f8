/*
 * A round power key for the engage state. setEngaged stores the flag, repaints and tells
 * accessibility clients the value changed, and the switch handler reads that same flag. Each mouse
 * press is sorted by isLearnClick: a learn click goes to learnRequest and is kept away from
 * juce::Button for the whole down, drag and up sequence, while a normal press takes the usual
 * button path. Painting and layout both use discBounds, so the drawn disc, the label box and the
 * clickable area share one geometry.
 */
#include "editor/header/EngageKey.h"

#include "editor/header/Icons.h"
#include "editor/kit/KitTypes.h"
#include "editor/kit/SwitchAccessibility.h"
#include "editor/look/Palette.h"

namespace zoder
{
EngageKey::EngageKey (const Fonts& editorFonts)
    : juce::Button ("Engage"),
      fonts (editorFonts)
{
    setTitle ("Engage");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (false);
}

void EngageKey::setEngaged (bool on)
{
    // The early return skips the repaint and a needless valueChanged event when the state is
    // already the same.
    if (engaged == on)
        return;
    engaged = on;
    repaint();
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

std::unique_ptr<juce::AccessibilityHandler> EngageKey::createAccessibilityHandler()
{
    // The lambda reads engaged each time it is queried, so the handler reflects later setEngaged
    // calls.
    return sparkkit::switchAccessibility (*this, [this] { return engaged; });
}

juce::Rectangle<float> EngageKey::discBounds() const
{
    // A 34-unit disc centred 19 units from the right edge; for example a 120 by 40 key gives a
    // disc from x 85 to 119 and y 3 to 37.
    return juce::Rectangle<float> (34.0f, 34.0f)
        .withCentre ({ (float) getWidth() - 19.0f, (float) getHeight() / 2.0f });
}

Layout EngageKey::layout() const
{
    Layout result;
    result.texts.push_back ({ "ENGAGE",
                              fonts.get (true, 11.0f, 0.16f),
                              { 0.0f, 0.0f, (float) getWidth() - 50.0f, (float) getHeight() },
                              juce::Justification::centredRight,
                              palette().text });
    result.shapes.push_back ({ discBounds(), 1 });
    return result;
}

bool EngageKey::hitTest (int x, int y)
{
    const float half = (float) getHeight() / 2.0f;
    // Only the right 40 pixels and a 42-pixel band around the vertical centre take clicks,
    // slightly more than the disc, so the ENGAGE label itself is not clickable.
    return x >= getWidth() - 40 && (float) y >= half - 21.0f && (float) y < half + 21.0f;
}

void EngageKey::mouseDown (const juce::MouseEvent& e)
{
    // The flag is kept so that the drag and release of the same gesture follow the decision made
    // on press.
    learnClick = sparkkit::isLearnClick (e.mods);
    if (! learnClick)
    {
        juce::Button::mouseDown (e);
        return;
    }
    if (learnRequest)
        learnRequest (e);
}

void EngageKey::mouseDrag (const juce::MouseEvent& e)
{
    if (! learnClick)
        juce::Button::mouseDrag (e);
}

void EngageKey::mouseUp (const juce::MouseEvent& e)
{
    if (! learnClick)
        juce::Button::mouseUp (e);
    // Reset after every release so the next gesture is judged afresh.
    learnClick = false;
}

void EngageKey::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& p = palette();
    const auto d = discBounds();
    if (engaged)
    {
        g.setColour (down ? p.text.darker (0.15f) : p.text);
        g.fillEllipse (d);
    }
    else
    {
        g.setColour (highlighted ? p.keyHover : p.key);
        g.fillEllipse (d);
        g.setColour (p.keyEdge.brighter (0.3f));
        g.drawEllipse (d.reduced (0.5f), 1.0f);
    }
    // An 18-unit icon box inset 8 units inside the 34-unit disc is centred in it (8 + 18 + 8 =
    // 34).
    drawIcon (g, Icon::power, { d.getX() + 8.0f, d.getY() + 8.0f, 18.0f, 18.0f }, engaged ? p.textOnLight : p.textDim);
    for (const auto& item : layout().texts)
        item.draw (g);
}
} // namespace zoder
