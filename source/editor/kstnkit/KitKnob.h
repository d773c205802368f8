#pragma once

#include "core/UndoHistory.h"
#include "editor/kit/Knob.h"
#include "editor/look/Layout.h"

namespace kstnkit
{
// The product's knob: placed by its centre and diameter in the parent, with a small size class of
// its own and mouse-wheel bursts grouped into one undo step.
class KitKnob : public sparkkit::Knob
{
public:
    KitKnob (const sparkkit::KitFonts& fonts, sparkkit::Finish finish, sparkkit::KnobSize size,
             const juce::String& name, juce::Colour colour, juce::Point<float> centreInParent, float diameter);

    static juce::Rectangle<int> boundsFor (sparkkit::KnobSize size, juce::Point<float> centre, float diameter);

    void setUndoHistory (kstn::UndoHistory* history) noexcept { undoHistory = history; }

    sparkkit::Layout kitLayout() const;
    zoder::Layout checkLayout() const;

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // A wheel move this soon after the previous one joins its undo step.
    static constexpr double wheelGroupMs = 650.0;

protected:
    sparkkit::Layout paintedLayout() const override { return kitLayout(); }

private:
    kstn::UndoHistory* undoHistory = nullptr;
    double lastWheelMs = -1.0e9;
};

// Adds a kit layout to an editor layout: texts as they are, discs as ellipses.
void append (zoder::Layout& into, const sparkkit::Layout& from, juce::Point<float> offset);
} // namespace kstnkit
