#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace sparkkit
{
// What a screen reader is told about an on/off key whose state belongs to a parameter: a toggle button
// that is checked while `isOn` says so, with the value text "On" or "Off". Pressing or toggling it from
// the accessibility client runs the key's own click, so the parameter changes through the same gesture as
// a mouse click and the key's lamp keeps following the parameter.
std::unique_ptr<juce::AccessibilityHandler> switchAccessibility (juce::Button& key, std::function<bool()> isOn);
} // namespace sparkkit
