/*
 * Creates an alert box with one OK button bound to Return and Escape and enters modal state
 * without blocking; the last modal argument makes it delete itself when dismissed.
 */
#include "editor/menus/MessageBox.h"

namespace zoder
{
juce::Component* openMessageBox (const juce::String& title, const juce::String& text, juce::Component& owner)
{
    auto* box = new juce::AlertWindow (title, text, juce::MessageBoxIconType::NoIcon, &owner);
    box->setLookAndFeel (&owner.getLookAndFeel());
    box->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    box->enterModalState (true, nullptr, true);
    return box;
}
} // namespace zoder
