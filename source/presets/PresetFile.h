#pragma once

#include "presets/PresetTarget.h"

#include <juce_core/juce_core.h>

#include <memory>

// User preset files: saving the live settings, checking a file before it is loaded, and loading it.
// Every failure comes back as one sentence for the user; nothing throws.
struct KSTNPresetFile
{
    struct Outcome
    {
        bool ok = false;
        juce::String message;
        juce::File file;
    };

    static constexpr const char* extension = ".kestrionpreset";
    static constexpr juce::int64 maxFileSize = 1024 * 1024;

    static juce::File defaultFolder();
    static juce::File ensureDefaultFolder();
    static juce::File withExtension (const juce::File& f);
    static juce::String suggestedFileName (const juce::String& presetName);

    static Outcome save (KSTNPresetTarget& p, const juce::File& f);
    static Outcome check (const juce::File& f, std::unique_ptr<juce::XmlElement>* parsed);
    static Outcome load (KSTNPresetTarget& p, const juce::File& f);
};
