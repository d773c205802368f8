#include "ConformanceRig.h"
#include "FormatState.h"

#include <cstring>
#include <set>
#include <string_view>

namespace kstn::conformance
{
namespace
{
    juce::MemoryBlock stateOf (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock state;
        instance.getStateInformation (state);
        return state;
    }

    // Loads a state the way a DAW opening a session does, then lets one block run so that what the
    // plug-in reports back reaches the host.
    void load (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
    {
        instance.setStateInformation (state.getData(), (int) state.getSize());
        host::runSilence (instance, 1);
    }

    juce::MemoryBlock randomBytes (juce::Random& random, size_t size)
    {
        juce::MemoryBlock block (size);
        auto* bytes = static_cast<juce::uint8*> (block.getData());
        for (size_t i = 0; i < size; ++i)
            bytes[i] = (juce::uint8) random.nextInt (256);
        return block;
    }

    // The framework's XML-in-binary framing around any text.
    juce::MemoryBlock textBlock (const char* text)
    {
        juce::MemoryOutputStream block;
        block.writeInt (0x21324356);
        block.writeInt ((int) std::strlen (text));
        block.write (text, std::strlen (text));
        block.writeByte (0);
        return block.getMemoryBlock();
    }

    juce::MemoryBlock join (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
    {
        juce::MemoryBlock joined (a);
        joined.append (b.getData(), b.getSize());
        return joined;
    }
}

class HostedState : public host::HostedPluginTest
{
protected:
    std::unique_ptr<HostedPlugin> openAnother()
    {
        juce::String error;
        auto another = HostedPlugin::load (GetParam(), sampleRate, blockSize, error);
        EXPECT_NE (another, nullptr) << error;
        if (another != nullptr)
            another->processor().prepareToPlay (sampleRate, blockSize);
        return another;
    }

    // Settings far from the defaults, saved as the host saves them.
    juce::MemoryBlock savedRandomState (HostedPlugin& from, juce::int64 seed)
    {
        juce::Random random (seed);
        from.processor().prepareToPlay (sampleRate, blockSize);
        setRandomly (parametersByName (from), random);
        host::runSilence (from.processor(), 2);
        return stateOf (from.processor());
    }
};

TEST_P (HostedState, RoundTripReproducesEveryParameterInIdenticalBytes)
{
    for (const juce::int64 seed : { 11, 12, 13 })
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        const auto saved = savedRandomState (*plugin, seed);
        EXPECT_EQ (stateOf (processor()), saved) << "the same settings saved twice differ";

        auto restored = openAnother();
        ASSERT_NE (restored, nullptr);
        load (restored->processor(), saved);
        EXPECT_EQ (describeDifferences (parametersByName (*restored), valuesOf (parametersByName (*plugin))), "");
        EXPECT_EQ (restored->processor().getCurrentProgram(), processor().getCurrentProgram());
        EXPECT_EQ (stateOf (restored->processor()), saved) << "a restored instance saves other bytes";
    }
}

// Whatever a damaged session hands the plug-in's own state path, the plug-in stays up and keeps its
// settings: the damage is never read as a (partial) state.
TEST_P (HostedState, DamagedChunksChangeNoSetting)
{
    const bool vst3 = GetParam() == Format::vst3;
    const auto hostState = savedRandomState (*plugin, 21);
    const auto chunk = pluginChunkOf (GetParam(), hostState);
    const int xmlSize = xmlBlockSize (chunk);
    ASSERT_GT (xmlSize, 9);
    ASSERT_LE (xmlSize, (int) chunk.getSize());

    // The instance under test holds other settings than the damaged chunk carries.
    const auto ownState = savedRandomState (*plugin, 22);
    const auto parameters = chunkParameters (*plugin);
    const auto before = valuesOf (parameters);
    juce::Random random (23);
    std::vector<std::pair<std::string, juce::MemoryBlock>> cases;
    cases.emplace_back ("1 MB of random bytes", randomBytes (random, 1 << 20));
    {
        // Random bytes behind a valid header that claims more text than there is.
        auto framed = randomBytes (random, 1 << 20);
        juce::MemoryOutputStream header (framed, false);
        header.writeInt (0x21324356);
        header.writeInt (0x7ffffff0);
        cases.emplace_back ("1 MB of random text behind a valid header", framed);
    }
    cases.emplace_back ("an empty chunk", juce::MemoryBlock());
    {
        juce::XmlElement other ("KestrionPreset");
        auto* param = other.createNewChildElement ("PARAM");
        param->setAttribute ("id", "size");
        param->setAttribute ("value", -1.0);
        cases.emplace_back ("XML with another root", xmlBlock (other));
        cases.emplace_back (
            "unfinished XML",
            textBlock ("<?xml version=\"1.0\"?> <Kestrion program=\"3\"><PARAM id=\"size\" value=\"-1\"/>"));
    }
    // Cut anywhere before the root's closing tag. (The framework's XML reader accepts a document whose
    // closing tag alone is cut short, which still holds every setting.)
    const int closingTag =
        (int) std::string_view (static_cast<const char*> (chunk.getData()), (size_t) xmlSize).rfind ("</");
    ASSERT_GT (closingTag, 9);
    std::set<int> cuts { 1, 2, 4, 7, 8, 9, 10, xmlSize / 2, closingTag - 1, closingTag };
    for (int i = 0; i < rounds (16); ++i)
        cuts.insert (random.nextInt (closingTag));
    for (const int cut : cuts)
        cases.emplace_back ("cut to " + std::to_string (cut) + " bytes",
                            juce::MemoryBlock (chunk.getData(), (size_t) cut));

    if (vst3)
    {
        // The wrapper's private-data trailer with a size field that cannot be right: larger than the chunk,
        // or large enough to cut into the plug-in's XML.
        const juce::MemoryBlock inner (chunk.getData(), (size_t) xmlSize);
        for (const juce::uint64 size :
             { (juce::uint64) (xmlSize - closingTag + 1), (juce::uint64) xmlSize, (juce::uint64) xmlSize + 1,
               (juce::uint64) chunk.getSize(), (juce::uint64) 1 << 31, (juce::uint64) 1 << 32, ~(juce::uint64) 0,
               (juce::uint64) 0 - (juce::uint64) xmlSize })
            cases.emplace_back ("private-data size " + std::to_string (size), join (inner, vst3Trailer (size)));
        for (int i = 0; i < rounds (8); ++i)
            cases.emplace_back ("random private-data size",
                                join (randomBytes (random, (size_t) random.nextInt (4096)),
                                      vst3Trailer ((juce::uint64) random.nextInt64())));
        cases.emplace_back ("1 MB of random bytes with a private-data trailer",
                            join (randomBytes (random, 1 << 20), vst3Trailer ((juce::uint64) random.nextInt64())));
    }

    for (const auto& [what, damaged] : cases)
    {
        SCOPED_TRACE (what);
        const auto state = withPluginChunk (GetParam(), hostState, damaged);
        ASSERT_GT (state.getSize(), 0u);
        load (processor(), state);
        const auto changed = describeDifferences (parameters, before);
        EXPECT_EQ (changed, "");
        if (! changed.empty())
            load (processor(), ownState);
    }

    // Still a working plug-in afterwards.
    auto input = noise (2, 4096, random);
    EXPECT_EQ (playChecked (processor(), input, blockSize), "");
}

// The session chunk that crashes hosts through the framework's VST3 wrapper: its trailer's private-data
// size makes the wrapper hand the processor a size about a gigabyte beyond the chunk, and the header's
// text length agrees. The size field's bytes (01 01 C2 BF 00 00 00 00) are valid UTF-8, as is everything
// else in the chunk, so a reader that checks the text runs on past the end of the chunk.
TEST (HostedVst3State, PrivateDataSizeBeyondTheChunkIsIgnored)
{
    juce::String error;
    auto plugin = HostedPlugin::load (Format::vst3, 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    auto& instance = plugin->processor();
    instance.prepareToPlay (48000.0, 512);
    const auto hostState = stateOf (instance);
    const auto parameters = chunkParameters (*plugin);
    const auto carried = valuesOf (parameters);

    // The instance moves away from the settings the damaged chunk carries, so taking it would show.
    juce::Random random (41);
    setRandomly (parametersByName (*plugin), random);
    host::runSilence (instance, 2);
    const auto before = valuesOf (parameters);
    ASSERT_NE (describeDifferences (parameters, carried), "");

    const auto chunk = pluginChunkOf (Format::vst3, hostState);
    const int xmlSize = xmlBlockSize (chunk);
    ASSERT_GT (xmlSize, 9);

    // The wrapper takes the private-data size and the 31 trailer bytes off the chunk's size, so what the
    // processor is told is the XML block's size minus this, modulo 2^32.
    constexpr juce::uint64 privateSize = 0xbfc20101;
    const auto told = (juce::uint32) ((juce::uint64) xmlSize - privateSize);
    ASSERT_LT (told, 0x80000000u);
    juce::MemoryBlock inner (chunk.getData(), (size_t) xmlSize);
    auto* length = static_cast<juce::uint32*> (juce::addBytesToPointer (inner.getData(), 4));
    *length = juce::ByteOrder::swapIfBigEndian (told - 9);

    load (instance, withPluginChunk (Format::vst3, hostState, join (inner, vst3Trailer (privateSize))));
    EXPECT_EQ (describeDifferences (parameters, before), "");

    // A size 2^32 beyond the chunk wraps the wrapper's sums round to exactly the XML block, which reads as a
    // whole: without the check the processor would take the carried settings, so a missing check shows
    // here as a change, with or without a memory checker.
    const juce::MemoryBlock xml (chunk.getData(), (size_t) xmlSize);
    load (instance, withPluginChunk (Format::vst3, hostState, join (xml, vst3Trailer (juce::uint64 { 1 } << 32))));
    EXPECT_EQ (describeDifferences (parameters, before), "");
}

// A flipped bit either spoils the chunk, which then changes nothing, or leaves a chunk that reads as a
// whole: then two instances that started from different settings end with the same ones.
TEST_P (HostedState, BitFlippedChunksAreReadWholeOrNotAtAll)
{
    const auto hostState = savedRandomState (*plugin, 31);
    const auto chunk = pluginChunkOf (GetParam(), hostState);
    const int xmlSize = xmlBlockSize (chunk);
    ASSERT_GT (xmlSize, 9);

    auto other = openAnother();
    ASSERT_NE (other, nullptr);
    const auto stateA = savedRandomState (*plugin, 32), stateB = savedRandomState (*other, 33);
    const auto parametersA = chunkParameters (*plugin), parametersB = chunkParameters (*other);
    const auto beforeA = valuesOf (parametersA), beforeB = valuesOf (parametersB);

    juce::Random random (34);
    std::vector<int> positions;
    for (int i = 0; i < 8; ++i)
        positions.push_back (i); // magic number and length
    for (int i = 0; i < (int) chunk.getSize() - xmlSize; ++i)
        positions.push_back (xmlSize + i); // the VST3 wrapper's trailer
    for (int i = 0; i < rounds (48); ++i)
        positions.push_back (random.nextInt ((int) chunk.getSize()));

    for (const int position : positions)
    {
        const int bit = random.nextInt (8);
        SCOPED_TRACE ("bit " + std::to_string (bit) + " of byte " + std::to_string (position));
        auto flipped = chunk;
        static_cast<juce::uint8*> (flipped.getData())[position] ^= (juce::uint8) (1 << bit);
        const auto state = withPluginChunk (GetParam(), hostState, flipped);

        load (processor(), state);
        load (other->processor(), state);
        const bool unchanged =
            describeDifferences (parametersA, beforeA).empty() && describeDifferences (parametersB, beforeB).empty();
        if (! unchanged)
        {
            EXPECT_EQ (describeDifferences (parametersB, valuesOf (parametersA)), "") << "a partly applied chunk";
            load (processor(), stateA);
            load (other->processor(), stateB);
        }
        for (auto* parameter : parametersA)
            ASSERT_TRUE (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f);
    }

    auto input = noise (2, 4096, random);
    EXPECT_EQ (playChecked (processor(), input, blockSize), "");
}

KESTRION_FOR_EACH_FORMAT (HostedState);
}

namespace kstn::conformance
{
// The LV2 wrapper keeps the chunk as "<byte count>.<Base64>" text in the host's session; a damaged count
// must not reach the plug-in as a size its data does not have.
TEST (HostedLv2State, StateStringWithADamagedByteCount)
{
    juce::String error;
    auto plugin = HostedPlugin::load (Format::lv2, 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    auto& instance = plugin->processor();
    instance.prepareToPlay (48000.0, 512);
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    // The host's own "enabled" port travels beside the chunk in its state and is restored by the host.
    const auto parameters = chunkParameters (*plugin);
    const auto carried = valuesOf (parameters);

    // The instance moves away from the settings the damaged state carries, so taking it would show.
    juce::Random random (42);
    setRandomly (parametersByName (*plugin), random);
    host::runSilence (instance, 2);
    const auto before = valuesOf (parameters);
    ASSERT_NE (describeDifferences (parameters, carried), "");

    const auto turtle = hostState.toString();
    const int key = turtle.indexOf ("StateString>");
    ASSERT_GT (key, 0);
    const int open = turtle.indexOfChar (key, '"'), close = turtle.indexOfChar (open + 1, '"');
    const auto encoded = turtle.substring (open + 1, close);
    const auto payload = encoded.fromFirstOccurrenceOf (".", false, false);

    for (const auto& count : { juce::String ("-5"), juce::String ("-2147483648"), juce::String ("4294967295"),
                               juce::String ("99999999999"), juce::String ("2147483647"), juce::String() })
    {
        SCOPED_TRACE (count);
        const auto damaged = turtle.substring (0, open + 1) + count + "." + payload + turtle.substring (close);
        juce::MemoryBlock state (damaged.toRawUTF8(), damaged.getNumBytesAsUTF8());
        instance.setStateInformation (state.getData(), (int) state.getSize());
        host::runSilence (instance, 1);
        EXPECT_EQ (describeDifferences (parameters, before), "");
    }
}
}
