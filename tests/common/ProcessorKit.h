#pragma once

// Small helpers the processor's tests share: parameters in their own units, the session chunk, a learned
// MIDI controller, and a play head whose song position moves as blocks are processed.

#include "core/PluginProcessor.h"

#include <atomic>

namespace testkit
{
/** A parameter's value in its own units (dB, semitones of SIZE, the TYPE index...). */
inline float real (KSTNProcessor& p, const char* id)
{
    return p.getParameterTree().getRawParameterValue (id)->load();
}

/** Sets a parameter in its own units, as automation does: no gesture. */
inline void setReal (KSTNProcessor& p, const char* id, float value)
{
    auto* parameter = p.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** A knob drag: one gesture around the change, as the editor's attachments make it. */
inline void edit (KSTNProcessor& p, const char* id, float value)
{
    auto* parameter = p.getParameterTree().getParameter (id);
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    parameter->endChangeGesture();
}

inline juce::MemoryBlock chunkOf (KSTNProcessor& p)
{
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    return chunk;
}

/** Ties a controller to a parameter the way a user does: learn, move the controller, confirm. */
inline void learnController (KSTNProcessor& p, int channel, int controller, int value, const char* id)
{
    auto& learn = p.getMidiLearn();
    learn.startLearn();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (channel, controller, value), 0);
    learn.processMidi (midi);
    learn.timerCallback();
    learn.completeLearn (id);
}
}
