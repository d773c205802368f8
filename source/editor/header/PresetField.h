#pragma once

#include "editor/look/Fonts.h"
#include "editor/look/Layout.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zoder
{
// The header's preset name with its source ("USER" or "FACTORY"); a click opens the preset list.
class PresetField : public juce::Button
{
public:
    explicit PresetField (const Fonts& fonts);

    // False when nothing changed, so the caller knows whether it repainted.
    bool setPreset (const juce::String& name, const juce::String& source);
    const juce::String& getPresetName() const noexcept { return presetName; }
    const juce::String& getSource() const noexcept { return source; }
    Layout layout() const;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    const Fonts& fonts;
    juce::String presetName, source;
};
} // namespace zoder
