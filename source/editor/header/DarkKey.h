#pragma once

#include "editor/header/Icons.h"
#include "editor/look/Fonts.h"
#include "editor/look/Layout.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zoder
{
// A square key of the header bar with an icon or a short label; A or B is lit for the active slot.
class DarkKey : public juce::Button
{
public:
    DarkKey (const Fonts& fonts, const juce::String& name, Icon icon, const juce::String& label);

    void setLit (bool on);
    bool isLit() const noexcept { return lit; }
    Layout layout() const;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    const Fonts& fonts;
    Icon icon;
    juce::String label;
    bool lit = false;
};
} // namespace zoder
