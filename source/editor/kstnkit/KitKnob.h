#pragma once

#include "editor/kit/Knob.h"
#include "editor/look/Layout.h"

#include <optional>

namespace kstnkit
{
// The product's knob: placed by its centre and diameter in the parent, with a small size class of
// its own. A burst of mouse-wheel steps or arrow keys is one change gesture, and so one undo step and one
// gesture for the host: it opens with the first step and closes a pause after the last.
class KitKnob : public sparkkit::Knob, private juce::Timer
{
public:
    KitKnob (const sparkkit::KitFonts& fonts, sparkkit::Finish finish, sparkkit::KnobSize size,
             const juce::String& name, juce::Colour colour, juce::Point<float> centreInParent, float diameter);

    static juce::Rectangle<int> boundsFor (sparkkit::KnobSize size, juce::Point<float> centre, float diameter);

    sparkkit::Layout kitLayout() const;
    zoder::Layout checkLayout() const;

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void focusLost (FocusChangeType cause) override;

    // Closes a burst still open. The owner calls it before the knob's parameter attachment goes, or the
    // burst's gesture would never end for the host.
    void endBurst();

    // A wheel step or arrow key this soon after the previous one joins its burst.
    static constexpr double burstGroupMs = 650.0;

protected:
    sparkkit::Layout paintedLayout() const override { return kitLayout(); }

private:
    void timerCallback() override { endBurst(); }
    void joinBurst();
    // The framework's wheel step, without the gesture it wraps every single step in.
    void wheelStep (const juce::MouseWheelDetails& wheel);

    std::optional<juce::Slider::ScopedDragNotification> burst;
    double lastBurstMs = 0.0;
    juce::Time lastWheelTime;
};

// Adds a kit layout to an editor layout: texts as they are, discs as ellipses.
void append (zoder::Layout& into, const sparkkit::Layout& from, juce::Point<float> offset);
} // namespace kstnkit
