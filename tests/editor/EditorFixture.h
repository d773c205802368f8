/*
 * Sets up a test fixture with a fresh KSTNProcessor and a listener that counts change gestures.
 * The fixture opens a ZoderEditor on demand, reads and writes parameters by id, and counts undo
 * steps. It also builds mouse events to hand straight to a control's handlers. The constructor
 * deletes the settings file, so no saved window scale carries over from one test to the next.
 * Tests that want the editor to start from particular values call setReal before open().
 */
#pragma once

// An editor on a fresh processor, and mouse events as the framework delivers them to a control.

#include "core/PluginProcessor.h"
#include "editor/WindowSize.h"
#include "editor/ZoderEditor.h"

#include <gtest/gtest.h>

#include <utility>

namespace editortest
{
// The path comes from windowsize for this product, so writeScaleText and the fixture's clean-up
// touch the same file the editor reads.
inline juce::File settingsFile()
{
    return windowsize::settingsFile (ZoderEditor::product);
}

// Writes the settings file with a raw windowScale text (the framework's XML properties format).
inline void writeScaleText (const juce::String& text)
{
    // The parent directory may not exist on a fresh machine, so it is created before the file is
    // written.
    settingsFile().getParentDirectory().createDirectory();
    settingsFile().replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"windowScale\" val=\"" + text
        + "\"/>\n</PROPERTIES>\n");
}

// The change gestures the processor reports, as a host sees them.
struct GestureCount : juce::AudioProcessorListener
{
    // Only takeGestures resets these counts, so they build up across every gesture the processor
    // reports.
    int begins = 0, ends = 0;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
    // Value changes and processor changes are ignored, so only the start and end of gestures are
    // counted.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

struct EditorFixture : ::testing::Test
{
    EditorFixture()
    {
        settingsFile().deleteFile();
        processor.addListener (&gestures);
    }
    ~EditorFixture() override
    {
        // The editor is released first, while the processor and the listener are still in place.
        editor.reset();
        processor.removeListener (&gestures);
    }

    // Calling this again replaces the previous editor with a new one on the same processor.
    void open() { editor = std::make_unique<ZoderEditor> (processor); }

    // Reads the normalised 0..1 value, which is what a toggle flips between 0 and 1.
    float param (const char* id) { return processor.getParameterTree().getParameter (id)->getValue(); }
    // Reads the raw atomic value in the parameter's own range, which is what the audio side sees.
    float real (const char* id) { return processor.getParameterTree().getRawParameterValue (id)->load(); }
    void setReal (const char* id, float value)
    {
        auto* p = processor.getParameterTree().getParameter (id);
        // The plain value is converted to 0..1 first, so setReal ("space", 0.9f) stores
        // convertTo0to1 (0.9) and notifies the host like an automation write.
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
    // Each undo step is one entry on the history's past stack.
    size_t undoSteps() { return processor.getHistory().stacks.past.size(); }
    // The gestures begun and ended since the last call.
    std::pair<int, int> takeGestures()
    {
        // std::exchange returns each count and zeroes it in the same step, so the next call sees
        // only later gestures.
        return { std::exchange (gestures.begins, 0), std::exchange (gestures.ends, 0) };
    }

    KSTNProcessor processor;
    GestureCount gestures;
    std::unique_ptr<ZoderEditor> editor;
};

// The component is both the event component and the originating one, and the event and the
// mouse-down share one timestamp. When dragged is set, the mouse-down position is downAt;
// otherwise it is the event's own position.
inline juce::MouseEvent mouse (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods, int clicks = 1,
                               juce::Point<float> downAt = {}, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, dragged ? downAt : at, now, clicks,
                             dragged);
}

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
// Ctrl held with the left button, which the learn test treats like a right click.
inline const juce::ModifierKeys ctrlLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };
} // namespace editortest
