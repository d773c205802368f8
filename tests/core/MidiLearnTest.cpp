/*
 * Tests the processor's MIDI learn manager by driving its cycle by hand, the way the editor and
 * host threads would. startLearn begins listening, processMidi stands in for the audio thread,
 * timerCallback for the message-thread tick, and completeLearn binds the captured controller to a
 * parameter id. Parameter values move only on the tick: processMidi only flags or queues what it
 * sees, and the timer applies it. The helpers below wrap one learn and one controller move, so
 * each test reads as a short script of editor and host actions.
 */
#include "core/PluginProcessor.h"

#include "common/AllocationCounter.h"
#include "common/ProcessorKit.h"

#include <gtest/gtest.h>

namespace
{
using State = MidiLearnManager::State;

using testkit::real;

// Builds a buffer from (channel, cc, value) triples, giving each event the next sample position
// from 0 upwards so the buffer keeps the order of the list.
juce::MidiBuffer controllers (std::initializer_list<std::array<int, 3>> messages) // channel, cc, value
{
    juce::MidiBuffer buffer;
    int position = 0;
    for (const auto& [channel, cc, value] : messages)
        buffer.addEvent (juce::MidiMessage::controllerEvent (channel, cc, value), position++);
    return buffer;
}

// Runs one learn the way the editor does: listen, let a controller through, tick, assign.
void learn (KSTNProcessor& p, const char* paramId, int channel, int cc)
{
    auto& midi = p.getMidiLearn();
    midi.startLearn();
    // The value 0 here moves nothing, because values seen while listening are not applied.
    midi.processMidi (controllers ({ { channel, cc, 0 } }));
    // Without this tick the controller is never captured, and completeLearn would leave no
    // mapping.
    midi.timerCallback();
    midi.completeLearn (paramId);
}

// One controller move followed by one tick, so the mapped parameter has changed by the time this
// returns.
void send (KSTNProcessor& p, int channel, int cc, int value)
{
    p.getMidiLearn().processMidi (controllers ({ { channel, cc, value } }));
    p.getMidiLearn().timerCallback();
}

// Counts value changes and gesture callbacks on one parameter; it registers in the constructor and
// unregisters in the destructor, so it must not outlive the watched parameter.
struct ChangeCounter : juce::AudioProcessorParameter::Listener
{
    explicit ChangeCounter (juce::AudioProcessorParameter& watched)
        : parameter (watched)
    {
        parameter.addListener (this);
    }
    ~ChangeCounter() override { parameter.removeListener (this); }
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool) override { ++gestures; }

    juce::AudioProcessorParameter& parameter;
    // gestures counts begin and end callbacks alike, so one full gesture adds 2.
    int changes = 0, gestures = 0;
};
}

// The message-thread timer runs only while there is a learn to watch or a mapping to serve, so an
// instance nobody maps costs the host nothing between blocks.
TEST (MidiLearn, TimerRunsOnlyWhileListeningOrMapped)
{
    KSTNProcessor p;
    auto& midi = p.getMidiLearn();
    // A fresh instance has neither a learn in progress nor a mapping, so nothing polls.
    EXPECT_FALSE (midi.isPolling());
    midi.startLearn();
    EXPECT_TRUE (midi.isPolling());
    midi.cancel();
    EXPECT_FALSE (midi.isPolling());

    // The learn leaves a mapping behind, which keeps the timer running after listening ends.
    learn (p, "size", 1, 20);
    EXPECT_TRUE (midi.isPolling());
    // Controller value 0 drives SIZE to the bottom of its -1 to 1 range.
    send (p, 1, 20, 0);
    EXPECT_NEAR (real (p, "size"), -1.0f, 1e-6f);
    // Removing the only mapping leaves nothing to serve, so polling stops.
    midi.removeMapping ("size");
    EXPECT_FALSE (midi.isPolling());

    // Restored mappings start it again.
    learn (p, "metal", 2, 30);
    juce::MemoryBlock state;
    p.getStateInformation (state);
    // A fresh instance stays idle until state with a mapping in it is applied.
    KSTNProcessor restored;
    EXPECT_FALSE (restored.getMidiLearn().isPolling());
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (restored.getMidiLearn().isPolling());
}

TEST (MidiLearn, LearnCycleMapsAControllerOnOneChannel)
{
    KSTNProcessor p;
    auto& midi = p.getMidiLearn();
    std::vector<State> seen;
    // Records every state the manager reports, so the test can check the exact order Listening,
    // Captured, Learned.
    midi.onChange = [&] { seen.push_back (midi.getState()); };

    // With nothing mapped, the controller leaves SIZE at its default of 0.7.
    send (p, 3, 74, 127); // nothing mapped yet
    EXPECT_NEAR (real (p, "size"), 0.7f, 1e-6f);

    midi.startLearn();
    // Two different controllers in one block; the first one in the buffer, channel 3 cc 74, is the
    // one captured.
    midi.processMidi (controllers ({ { 3, 74, 20 }, { 1, 20, 90 } }));
    EXPECT_EQ (midi.getState(), State::Listening); // the audio thread only flags it
    // The tick turns the audio-thread flag into Captured.
    midi.timerCallback();
    EXPECT_EQ (midi.getState(), State::Captured);
    midi.completeLearn ("size");

    EXPECT_EQ (seen, (std::vector<State> { State::Listening, State::Captured, State::Learned }));
    int cc = -1, channel = -1;
    ASSERT_TRUE (midi.getMappingFor ("size", cc, channel));
    EXPECT_EQ (cc, 74); // only the first controller moved counts
    EXPECT_EQ (channel, 3);
    EXPECT_NEAR (real (p, "size"), 0.7f, 1e-6f); // values while listening move nothing

    // Maps value v onto SIZE's -1 to 1 range as 2v/127 - 1; for example 64 gives 128/127 - 1,
    // about 0.0079. The channel 4 row expects that same value to stay, because the mapping answers
    // on channel 3 only.
    const struct
    {
        int channel, value;
        float size;
    } cases[] = {
        { 3, 127, 1.0f },
        { 3, 0, -1.0f },
        { 3, 64, 2.0f * 64.0f / 127.0f - 1.0f },
        { 4, 127, 2.0f * 64.0f / 127.0f - 1.0f },
    };
    for (const auto& c : cases)
    {
        send (p, c.channel, 74, c.value);
        EXPECT_NEAR (real (p, "size"), c.size, 1e-5f) << "channel " << c.channel << " value " << c.value;
    }
    // The last move, on channel 4, was ignored, so SIZE still holds the value from 64, about
    // 0.008.
    EXPECT_NEAR (real (p, "size"), 0.008f, 0.0005f);

    // Listening again: the mapped controller stops moving SIZE until the learn ends.
    midi.startLearn();
    // Listening again suspends the existing mapping: full scale on the mapped controller leaves
    // SIZE where it was.
    send (p, 3, 74, 127);
    EXPECT_NEAR (real (p, "size"), 0.008f, 0.0005f);
    // Cancelling returns to Idle with the mapping intact, so the next move is applied again.
    midi.cancel();
    EXPECT_EQ (midi.getState(), State::Idle);
    send (p, 3, 74, 127);
    EXPECT_NEAR (real (p, "size"), 1.0f, 1e-6f);
}

TEST (MidiLearn, RelearningReplacesTheOldMapping)
{
    KSTNProcessor p;
    auto& midi = p.getMidiLearn();
    int cc = -1, channel = -1;

    learn (p, "size", 3, 74);
    // One controller drives at most one parameter: learning it for METAL drops its SIZE mapping.
    learn (p, "metal", 3, 74); // same controller, other parameter
    EXPECT_FALSE (midi.getMappingFor ("size", cc, channel));
    ASSERT_TRUE (midi.getMappingFor ("metal", cc, channel));
    send (p, 3, 74, 0);
    // Value 0 gives METAL 0.0, and SIZE keeps its 0.7 default.
    EXPECT_EQ (real (p, "metal"), 0.0f);
    EXPECT_NEAR (real (p, "size"), 0.7f, 1e-6f);

    // One parameter keeps at most one controller: the new learn replaces METAL's old mapping, and
    // the count stays at 1.
    learn (p, "metal", 5, 10); // same parameter, other controller
    ASSERT_EQ (midi.getMappings().size(), 1u);
    // The old controller no longer reaches METAL.
    send (p, 3, 74, 127);
    EXPECT_EQ (real (p, "metal"), 0.0f);
    send (p, 5, 10, 127);
    EXPECT_EQ (real (p, "metal"), 1.0f);

    // Completing without a captured controller or without a target does nothing.
    midi.completeLearn ("size");
    midi.startLearn();
    // A tick with no controller in between leaves nothing captured, so the following completeLearn
    // adds no mapping.
    midi.timerCallback();
    midi.completeLearn ("size");
    EXPECT_FALSE (midi.getMappingFor ("size", cc, channel));
}

TEST (MidiLearn, ForgetAndClearAreStoredInTheSession)
{
    KSTNProcessor p;
    auto& midi = p.getMidiLearn();
    learn (p, "size", 1, 1);
    learn (p, "mix", 1, 2);

    // The removed mapping no longer moves SIZE, while MIX's mapping stays.
    midi.removeMapping ("size");
    send (p, 1, 1, 0);
    EXPECT_NEAR (real (p, "size"), 0.7f, 1e-6f);
    ASSERT_EQ (midi.getMappings().size(), 1u);

    // After clearing, the saved state still has a MIDI_MAPPINGS element, only with no children.
    midi.clearAllMappings();
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    const auto* stored = xml->getChildByName ("MIDI_MAPPINGS");
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getNumChildElements(), 0);
}

TEST (MidiLearn, RestoredMappingsOutsideTheTableMoveNothing)
{
    // Writes hand-made MAP entries into a real saved chunk: channel 0, cc 200, channel 17, an
    // unknown parameter, and a METAL entry with no cc and no ch.
    KSTNProcessor p;
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    auto* stored = xml->createNewChildElement ("MIDI_MAPPINGS");
    for (const auto& [cc, ch, param] : { std::tuple { 5, 0, "size" }, std::tuple { 200, 1, "size" },
                                         std::tuple { 7, 17, "size" }, std::tuple { 6, 1, "nothing" } })
    {
        auto* map = stored->createNewChildElement ("MAP");
        map->setAttribute ("cc", cc);
        map->setAttribute ("ch", ch);
        map->setAttribute ("param", param);
    }
    stored->createNewChildElement ("MAP")->setAttribute ("param", "metal"); // no cc, no ch
    juce::AudioProcessor::copyXmlToBinary (*xml, chunk);
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());

    // All five entries are kept as stored, even though none of them can be served.
    ASSERT_EQ (p.getMidiLearn().getMappings().size(), 5u);
    // The entry without attributes reads back with cc -1.
    EXPECT_EQ (p.getMidiLearn().getMappings().back().cc, -1);
    // Every channel 1 to 16 sends full scale on a set of controllers that includes the stored cc
    // values 5, 6 and 7.
    for (int channel = 1; channel <= 16; ++channel)
        for (int cc : { 0, 5, 6, 7, 72, 127 })
            send (p, channel, cc, 127);
    // None of the entries moved anything, so SIZE and METAL keep their defaults of 0.7 and 0.6.
    EXPECT_NEAR (real (p, "size"), 0.7f, 1e-6f);
    EXPECT_NEAR (real (p, "metal"), 0.6f, 1e-6f);
}

TEST (MidiLearn, QueueOverflowDropsTheSurplus)
{
    KSTNProcessor p;
    learn (p, "mix", 1, 7);
    // The counter is attached after the learn, so it counts only the burst below.
    ChangeCounter counter (*p.getParameterTree().getParameter ("mix"));

    juce::MidiBuffer burst;
    // 600 moves on the mapped controller in one block, more than the queue holds, with values
    // cycling through 0 to 127.
    for (int i = 0; i < 600; ++i)
        burst.addEvent (juce::MidiMessage::controllerEvent (1, 7, i % 128), i);
    p.getMidiLearn().processMidi (burst);
    p.getMidiLearn().processMidi (burst); // still does not block when the queue is full
    p.getMidiLearn().timerCallback();
    // Only queueSize values were applied, one change each; the rest of both bursts was dropped.
    EXPECT_EQ (counter.changes, MidiLearnManager::queueSize);
    EXPECT_EQ (counter.gestures, 0); // controller moves are no undo steps of their own
    // The 512th value made it through, in order.
    EXPECT_NEAR (real (p, "mix"), (float) (511 % 128) / 127.0f, 1e-6f);

    // A second tick finds nothing left: nothing from the second burst was kept while the queue was
    // full.
    p.getMidiLearn().timerCallback();
    EXPECT_EQ (counter.changes, MidiLearnManager::queueSize);
    // Once drained, the queue takes new moves again.
    send (p, 1, 7, 0);
    EXPECT_EQ (real (p, "mix"), 0.0f);
}

TEST (MidiLearn, ProcessMidiAllocatesNothing)
{
    KSTNProcessor p;
    learn (p, "size", 2, 1);

    // Mixes the mapped controller, an unmapped cc on the same channel, the mapped cc on another
    // channel, a 40-byte SysEx and a note-on, so every kind of event is seen without a heap
    // allocation.
    auto buffer = controllers ({ { 2, 1, 10 }, { 2, 2, 10 }, { 9, 1, 5 } });
    const juce::uint8 sysex[40] = {};
    buffer.addEvent (juce::MidiMessage::createSysExMessage (sysex, sizeof (sysex)), 10);
    buffer.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), 11);

    // Runs once with the mapping serving and once while listening, because both paths run on the
    // audio thread.
    for (bool listening : { false, true })
    {
        if (listening)
            p.getMidiLearn().startLearn();
        // The count starts after startLearn, so it covers processMidi alone.
        const testkit::ScopedAllocationCount count;
        p.getMidiLearn().processMidi (buffer);
        EXPECT_EQ (count.count(), 0) << (listening ? "listening" : "mapped");
    }
}

TEST (MidiLearn, ControllerMoveIsUndoneWithTheEditBeforeIt)
{
    KSTNProcessor p;
    learn (p, "size", 3, 74);
    auto& metal = *p.getParameterTree().getParameter ("metal");

    // One full gesture on METAL makes one undo step.
    metal.beginChangeGesture();
    metal.setValueNotifyingHost (0.25f);
    metal.endChangeGesture();
    // The controller move follows right after that edit and adds no step of its own.
    send (p, 3, 74, 127);
    EXPECT_EQ (real (p, "size"), 1.0f);

    p.getHistory().undo();
    EXPECT_NEAR (real (p, "size"), 0.7f, 1e-6f);
    EXPECT_NEAR (real (p, "metal"), 0.6f, 1e-6f);
    // The single undo reverted both METAL and the controller move, and neither the learn nor the
    // move left another step.
    EXPECT_FALSE (p.getHistory().canUndo());
}
