#pragma once

#include "editor/kit/Key.h"

#include <functional>

namespace kstnkit
{
// A parameter switch with a lamp (SYNC, TAPE). It is lit from the parameter, never by its own click.
class FootKey : public sparkkit::Key
{
public:
    FootKey (const sparkkit::KitFonts& fonts, sparkkit::Finish finish, const juce::String& name,
             const juce::String& label, juce::Colour colour, bool lamp);

    std::function<void (const juce::MouseEvent&)> learnRequest;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    bool learnClick = false;
};

// A key that shows a choice parameter's name over its current value and opens its choices (TYPE).
class SelectKey : public sparkkit::Key
{
public:
    SelectKey (const sparkkit::KitFonts& fonts, sparkkit::Finish finish, const juce::String& name, juce::Colour colour);

    void setValueText (const juce::String& value);

    std::function<void (const juce::MouseEvent&)> learnRequest;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    juce::String upperName;
    bool learnClick = false;
};
} // namespace kstnkit
