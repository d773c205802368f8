#pragma once

#include "editor/kit/KnobLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace sparkkit
{
// The kit's rotary knob: a framework slider with its own painting, texts and learn click.
class Knob : public juce::Slider
{
public:
    Knob (const KitFonts& fonts, Finish finish, KnobSize size, const juce::String& name, juce::Colour colour);

    // The bounds a large or medium knob needs around a disc of the given diameter.
    static juce::Rectangle<int> boundsFor (KnobSize size, juce::Point<float> centre, float diameter);

    std::function<juce::String (double)> valueText, captionText;
    std::function<void (const juce::MouseEvent&)> learnRequest;

    void setEndLabels (const juce::String& left, const juce::String& right);
    void setLearnHighlight (bool on);
    bool getLearnHighlight() const noexcept { return learnHighlight; }
    // Where the disc sits within the component, and how large it is.
    void setDisc (juce::Point<float> centreInComponent, float diameterToUse);
    juce::Point<float> getDiscCentre() const noexcept { return centre; }
    float getDiameter() const noexcept { return diameter; }
    const KnobPainter& getPainter() const noexcept { return painter; }

    State state() const;
    Layout layout() const;
    KnobTexts currentTexts() const;

    void paint (juce::Graphics& g) override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void valueChanged() override;

protected:
    // The texts as painted; the product's knob lays its small size out its own way.
    virtual Layout paintedLayout() const { return layout(); }

    const KitFonts& fonts;
    KnobSize sizeClass;

private:
    KnobPainter painter;
    juce::String knobName, leftEnd, rightEnd;
    juce::Point<float> centre { 80.0f, 80.0f };
    float diameter = 160.0f;
    bool learnClick = false, learnHighlight = false;
};
} // namespace sparkkit
