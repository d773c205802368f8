#pragma once

#include "editor/kit/KeyDraw.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace sparkkit
{
// The kit's push key. Its text is the button text; its toggle state says whether it is lit.
class Key : public juce::Button
{
public:
    Key (const KitFonts& fonts, Finish finish, const juce::String& text, juce::Colour colour, bool lamp);

    // The body rectangle within the key's bounds.
    juce::Rectangle<float> bodyBounds() const;
    State state (bool highlighted, bool down) const;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

protected:
    const KitFonts& fonts;

private:
    Finish finish;
    juce::Colour colour;
    bool lamp;
};
} // namespace sparkkit
