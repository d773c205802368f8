#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// What preset files need of the plug-in: its settings as a preset document, a way to apply one, and
// the name the live settings go by. The processor provides it.
class KSTNPresetTarget
{
public:
    virtual ~KSTNPresetTarget() = default;

    // The preset document of the live settings, or null when it cannot be made.
    virtual std::unique_ptr<juce::XmlElement> userPresetXml() = 0;
    // Applies a checked preset document as one undo step; false only when its root is not ours.
    virtual bool loadUserPresetState (const juce::XmlElement& xml, const juce::String& name) = 0;
    virtual void setUserPresetName (const juce::String& name) = 0;
};
