/*
 * Reaches into a host's saved state to read or replace the plug-in's own chunk, and builds the
 * framing that chunk uses. For VST3 the chunk is Base64 text in the host XML's "IComponent"
 * element. For LV2 it is the Base64 text between the first two quotes after the state-string key
 * in the host's Turtle.
 */
#include "FormatState.h"

namespace kstn::conformance
{
namespace
{
    // The framework's LV2 wrapper keeps its state under "<plug-in URI>:StateString".
    const juce::String stateStringKey = "StateString>";

    // The Turtle literal that follows the state-string key: its quotes' positions, or -1.
    juce::Range<int> stateLiteral (const juce::String& turtle)
    {
        // Quotes are searched from the key onward, so an earlier quote in the Turtle is never
        // taken.
        const int key = turtle.indexOf (stateStringKey);
        if (key < 0)
            return { -1, -1 };
        const int open = turtle.indexOfChar (key, '"');
        const int close = open < 0 ? -1 : turtle.indexOfChar (open + 1, '"');
        return { open, close };
    }
}

juce::MemoryBlock pluginChunkOf (host::Format format, const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock chunk;
    if (format == host::Format::vst3)
    {
        // If the XML does not parse or has no "IComponent" child, an empty chunk is returned.
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            if (auto* component = xml->getChildByName ("IComponent"))
                chunk.fromBase64Encoding (component->getAllSubText());
        return chunk;
    }

    const auto turtle = hostState.toString();
    const auto literal = stateLiteral (turtle);
    // Both quotes must be found. For a literal `"QUJD"` with its quotes at 10 and 15, characters
    // 11 to 14 are decoded.
    if (literal.getStart() >= 0 && literal.getEnd() > literal.getStart())
        chunk.fromBase64Encoding (turtle.substring (literal.getStart() + 1, literal.getEnd()));
    return chunk;
}

juce::MemoryBlock withPluginChunk (host::Format format, const juce::MemoryBlock& hostState,
                                   const juce::MemoryBlock& pluginChunk)
{
    juce::MemoryBlock result;
    if (format == host::Format::vst3)
    {
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        {
            if (auto* component = xml->getChildByName ("IComponent"))
            {
                component->deleteAllTextElements();
                component->addTextElement (pluginChunk.toBase64Encoding());
            }
            // With no "IComponent" child, the host XML is written back unchanged. An unparsable
            // state yields an empty block.
            juce::AudioProcessor::copyXmlToBinary (*xml, result);
        }
        return result;
    }

    const auto turtle = hostState.toString();
    const auto literal = stateLiteral (turtle);
    if (literal.getStart() < 0 || literal.getEnd() <= literal.getStart())
        return result;
    // Keeping characters up to the opening quote and from the closing quote onward leaves both
    // quotes in place.
    const auto replaced = turtle.substring (0, literal.getStart() + 1) + pluginChunk.toBase64Encoding()
        + turtle.substring (literal.getEnd());
    result.append (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
    return result;
}

int xmlBlockSize (const juce::MemoryBlock& pluginChunk)
{
    if (pluginChunk.getSize() < 8)
        return 0;
    // Eight header bytes, then the text length read from offset 4, then the zero byte. A length of
    // 100 gives 109.
    return 8 + (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (pluginChunk.getData(), 4)) + 1;
}

juce::MemoryBlock xmlBlock (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

juce::MemoryBlock vst3Trailer (juce::uint64 privateDataSize)
{
    juce::MemoryOutputStream trailer;
    trailer.writeInt64 (0);
    trailer.writeInt64 ((juce::int64) privateDataSize);
    trailer << "JUCEPrivateData";
    return trailer.getMemoryBlock();
}
}
