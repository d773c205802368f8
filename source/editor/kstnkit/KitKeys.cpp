/*
 * Defines two keys that route a learn press away from the button. A press whose modifiers
 * isLearnClick accepts is drawn as over, handed to learnRequest when one is set, and flagged so
 * the matching drag and up skip the button. The up then restores the key's look and clears the
 * flag. Neither key toggles on its own click. FootKey reports itself to accessibility as a switch
 * read from its toggle state, and SelectKey shows its upper-cased name above a value.
 */
#include "editor/kstnkit/KitKeys.h"

#include "editor/kit/SwitchAccessibility.h"

namespace kstnkit
{
namespace
{
    // A popup-menu press asks for MIDI learn and never reaches the button, nor do its drags and release.
    // The keyboard focus the press takes has already drawn the key down, so it is drawn up again.
    bool routeLearnPress (juce::Button& key, const juce::MouseEvent& e,
                          const std::function<void (const juce::MouseEvent&)>& request)
    {
        if (! sparkkit::isLearnClick (e.mods))
            return false;
        key.setState (juce::Button::buttonOver);
        if (request)
            request (e);
        return true;
    }

    void endLearnPress (juce::Button& key)
    {
        // The key returns to over if the pointer is still on it, or to normal if it left during
        // the press.
        key.setState (key.isMouseOver() ? juce::Button::buttonOver : juce::Button::buttonNormal);
    }
}

FootKey::FootKey (const sparkkit::KitFonts& kitFonts, sparkkit::Finish keyFinish, const juce::String& name,
                  const juce::String& label, juce::Colour keyColour, bool hasLamp)
    : sparkkit::Key (kitFonts, keyFinish, label, keyColour, hasLamp)
{
    setName (name);
    setTitle (name);
    setClickingTogglesState (false);
}

void FootKey::mouseDown (const juce::MouseEvent& e)
{
    learnClick = routeLearnPress (*this, e, learnRequest);
    if (! learnClick)
        sparkkit::Key::mouseDown (e);
}

void FootKey::mouseDrag (const juce::MouseEvent& e)
{
    if (! learnClick)
        sparkkit::Key::mouseDrag (e);
}

void FootKey::mouseUp (const juce::MouseEvent& e)
{
    if (learnClick)
        endLearnPress (*this);
    else
        sparkkit::Key::mouseUp (e);
    // The flag is cleared on every release, so the next press is judged afresh.
    learnClick = false;
}

std::unique_ptr<juce::AccessibilityHandler> FootKey::createAccessibilityHandler()
{
    return sparkkit::switchAccessibility (*this, [this] { return getToggleState(); });
}

SelectKey::SelectKey (const sparkkit::KitFonts& kitFonts, sparkkit::Finish keyFinish, const juce::String& name,
                      juce::Colour keyColour)
    : sparkkit::Key (kitFonts, keyFinish, name.toUpperCase(), keyColour, false),
      upperName (name.toUpperCase())
{
    setName (name);
    setTitle (name);
    setClickingTogglesState (false);
}

void SelectKey::setValueText (const juce::String& value)
{
    // The name and value go on two lines, both in upper case: "Type" with "tape" shows "TYPE", a
    // line break, then "TAPE".
    const auto shown = upperName + "\n" + value.toUpperCase();
    if (shown != getButtonText())
        setButtonText (shown);
}

void SelectKey::mouseDown (const juce::MouseEvent& e)
{
    learnClick = routeLearnPress (*this, e, learnRequest);
    if (! learnClick)
        sparkkit::Key::mouseDown (e);
}

void SelectKey::mouseDrag (const juce::MouseEvent& e)
{
    if (! learnClick)
        sparkkit::Key::mouseDrag (e);
}

void SelectKey::mouseUp (const juce::MouseEvent& e)
{
    if (learnClick)
        endLearnPress (*this);
    else
        sparkkit::Key::mouseUp (e);
    learnClick = false;
}
} // namespace kstnkit
