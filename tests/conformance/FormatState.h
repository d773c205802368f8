#pragma once

#include "PluginHost.h"

namespace kstn::conformance
{
// A host's saved state wraps what the plug-in binary itself wrote: in VST3 the component's stream,
// Base64 inside the host's XML; in LV2 the framework's state string inside the host's Turtle. These
// reach into that wrapping, so damaged data can be handed to the plug-in's own state path the way a
// damaged session file would hand it.
juce::MemoryBlock pluginChunkOf (host::Format format, const juce::MemoryBlock& hostState);
juce::MemoryBlock withPluginChunk (host::Format format, const juce::MemoryBlock& hostState,
                                   const juce::MemoryBlock& pluginChunk);

// The plug-in chunk's own framing: the framework's XML-in-binary block ("VC2!", length, text, zero byte),
// which VST3 follows with the wrapper's private-data trailer.
int xmlBlockSize (const juce::MemoryBlock& pluginChunk);
juce::MemoryBlock xmlBlock (const juce::XmlElement& xml);
juce::MemoryBlock vst3Trailer (juce::uint64 privateDataSize);
}
