/*
 * Tests of the processor's saved chunk and its A/B compare slots: the chunk's byte layout,
 * switching and copying slots while each keeps its own undo history, byte-identical round trips,
 * repair of bad or missing values on restore, refusal of unreadable chunks, and cleared histories
 * after a restore. The helpers below turn a chunk into XML and back through the framework's binary
 * framing, so a test can edit one attribute and load the result the way a host would. MoveCounter
 * listens to every parameter, so a test can tell "no parameter moved" apart from "moved and came
 * back".
 */
#include "core/Parameters.h"
#include "core/PluginProcessor.h"

#include "common/ProcessorKit.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Slot = KSTNProcessor::Slot;
using namespace testkit;

// getXmlFromBinary returns null when the chunk does not read as framed XML, so callers check the
// result before they use it.
std::unique_ptr<juce::XmlElement> xmlOf (KSTNProcessor& p)
{
    const auto chunk = chunkOf (p);
    return juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
}

// Wraps the edited XML in the same framing that FreshChunkLayout checks and passes it through
// setStateInformation, the path a host's restore takes.
void restore (KSTNProcessor& p, const juce::XmlElement& xml)
{
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (xml, chunk);
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
}

// Counts parameter moves, to tell "nothing moved" from "moved and came back".
struct MoveCounter : juce::AudioProcessorParameter::Listener
{
    // Registers on every parameter the processor has at construction. The counter is declared
    // after its processor in each test, so it is destroyed first and removes itself while the
    // parameters still exist.
    explicit MoveCounter (KSTNProcessor& processor)
        : p (processor)
    {
        for (auto* parameter : p.getParameters())
            parameter->addListener (this);
    }
    ~MoveCounter() override
    {
        for (auto* parameter : p.getParameters())
            parameter->removeListener (this);
    }
    // Each value change counts, so a move away and back adds two; gestures are ignored.
    void parameterValueChanged (int, float) override { ++moves; }
    void parameterGestureChanged (int, bool) override {}

    KSTNProcessor& p;
    int moves = 0;
};
}

// A fresh processor's chunk: a 4-byte tag, a 4-byte little-endian text length, the XML text, then
// one zero byte.
TEST (CompareState, FreshChunkLayout)
{
    KSTNProcessor p;
    const auto chunk = chunkOf (p);
    const auto* bytes = static_cast<const uint8_t*> (chunk.getData());

    ASSERT_GT (chunk.getSize(), 9u);
    EXPECT_EQ (juce::String (reinterpret_cast<const char*> (bytes), 4), "VC2!");
    // The length field leaves out the 9 framing bytes (4 tag, 4 length, 1 trailing zero): a
    // 500-byte chunk carries 491 here.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) chunk.getSize() - 9);
    EXPECT_EQ (bytes[chunk.getSize() - 1], 0);

    const auto xml = xmlOf (p);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Kestrion");
    EXPECT_EQ (xml->getIntAttribute ("program", -1), 0);
    EXPECT_EQ (xml->getNumChildElements(), 13); // twelve PARAM and COMPARE; no mappings made yet
    const auto* compare = xml->getChildByName ("COMPARE");
    ASSERT_NE (compare, nullptr);
    EXPECT_EQ (compare->getStringAttribute ("active"), "A");
    EXPECT_EQ (compare->getNumChildElements(), 0);
}

// B starts as a copy of the live A, and A is later restored from the other slot with equal values,
// so no parameter should move on either switch.
TEST (CompareState, SwitchingWithoutEditsMovesNothing)
{
    KSTNProcessor p;
    edit (p, "size", -0.3f);
    const auto live = p.getHistory().capture();

    MoveCounter counter (p);
    p.selectCompareSlot (Slot::B);
    EXPECT_EQ (p.getActiveSlot(), Slot::B);
    EXPECT_EQ (p.getOtherSlot(), live);
    EXPECT_FALSE (p.getHistory().canUndo()); // B starts with its own, empty history

    p.selectCompareSlot (Slot::A);
    p.selectCompareSlot (Slot::A); // already live: nothing
    EXPECT_EQ (counter.moves, 0);
    EXPECT_EQ (p.getHistory().capture(), live);
    EXPECT_EQ (p.getOtherSlot(), live);
}

// Undo on A goes back to the value before its one edit; undo on B goes back to A's value, because
// that is what B was copied from.
TEST (CompareState, EachSlotKeepsItsOwnHistory)
{
    KSTNProcessor p;
    edit (p, "metal", 0.1f); // on A
    p.selectCompareSlot (Slot::B);
    edit (p, "metal", 0.9f); // on B

    p.selectCompareSlot (Slot::A);
    EXPECT_NEAR (real (p, "metal"), 0.1f, 1e-6f);
    p.getHistory().undo();
    // The value a fresh processor had before the first edit.
    EXPECT_NEAR (real (p, "metal"), 0.6f, 1e-6f);

    p.selectCompareSlot (Slot::B);
    EXPECT_NEAR (real (p, "metal"), 0.9f, 1e-6f);
    p.getHistory().undo();
    EXPECT_NEAR (real (p, "metal"), 0.1f, 1e-6f); // B began as a copy of A
    EXPECT_FALSE (p.getHistory().canUndo());
}

// Copying while A is live only rewrites the stored B; the live parameters stay put.
TEST (CompareState, CopyAToBFromSlotA)
{
    // B never filled: after A>B there is nothing to undo on B.
    {
        KSTNProcessor p;
        edit (p, "space", 0.8f);
        p.copyAToB();
        p.selectCompareSlot (Slot::B);
        EXPECT_NEAR (real (p, "space"), 0.8f, 1e-6f);
        EXPECT_FALSE (p.getHistory().canUndo());
    }

    // B held other settings: A>B does not move the live A, and one undo on B brings the old B back.
    KSTNProcessor p;
    p.selectCompareSlot (Slot::B);
    edit (p, "space", 0.1f);
    p.selectCompareSlot (Slot::A);
    edit (p, "space", 0.8f);
    const auto a = p.getHistory().capture();

    MoveCounter counter (p);
    // The copy goes into the stored B, so no listener fires, and the stored B now equals A's
    // capture.
    p.copyAToB();
    EXPECT_EQ (counter.moves, 0);
    EXPECT_EQ (p.getOtherSlot(), a);

    p.selectCompareSlot (Slot::B);
    EXPECT_NEAR (real (p, "space"), 0.8f, 1e-6f);
    // The copy is recorded as a step in B's own past, so there is nothing to redo and one undo
    // brings the old B back.
    EXPECT_FALSE (p.getHistory().canRedo());
    p.getHistory().undo();
    EXPECT_NEAR (real (p, "space"), 0.1f, 1e-6f);
}

// With B live, copying writes A's values into the live parameters as one undoable step, and only
// when they differ.
TEST (CompareState, CopyAToBFromSlotB)
{
    KSTNProcessor p;
    edit (p, "warble", 0.3f);
    p.selectCompareSlot (Slot::B);

    // B equal to A: no checkpoint, no move.
    const auto stepsBefore = p.getHistory().stacks.past.size();
    p.copyAToB();
    EXPECT_EQ (p.getHistory().stacks.past.size(), stepsBefore);

    edit (p, "warble", 0.9f);
    edit (p, "mix", 0.5f);
    p.copyAToB();
    EXPECT_NEAR (real (p, "warble"), 0.3f, 1e-6f);
    // A never touched mix, so B is returned to A's untouched mix value of 1.0.
    EXPECT_NEAR (real (p, "mix"), 1.0f, 1e-6f);

    p.getHistory().undo(); // one step back to B before the copy
    EXPECT_NEAR (real (p, "warble"), 0.9f, 1e-6f);
    EXPECT_NEAR (real (p, "mix"), 0.5f, 1e-6f);
}

// Program, every parameter, active slot, stored slot with its tag and MIDI mappings must survive,
// and the target must save the very same bytes.
TEST (CompareState, RoundTripRestoresEverything)
{
    KSTNProcessor source;
    source.setCurrentProgram (9);
    edit (source, "input", -6.5f);
    source.setUserPresetName ("Bright");
    // Switching keeps A's preset tag in the stored slot, so the tag does reach the session.
    source.selectCompareSlot (Slot::B); // A keeps "Bright" in its tag
    source.setCurrentProgram (4);
    edit (source, "tape", 1.0f);
    edit (source, "bypass", 1.0f);
    learnController (source, 2, 11, 5, "babble");

    KSTNProcessor target;
    const auto chunk = chunkOf (source);
    target.setStateInformation (chunk.getData(), (int) chunk.getSize());

    for (const auto* id : KSTNParams::order)
        EXPECT_EQ (target.getParameterTree().getParameter (id)->getValue(),
                   source.getParameterTree().getParameter (id)->getValue())
            << id;
    EXPECT_EQ (target.getCurrentProgram(), 4);
    EXPECT_EQ (target.getActiveSlot(), Slot::B);
    EXPECT_EQ (target.getOtherSlot(), source.getOtherSlot());
    EXPECT_EQ (target.getOtherSlot().tag, "user:Bright");
    int cc = -1, channel = -1;
    EXPECT_TRUE (target.getMidiLearn().getMappingFor ("babble", cc, channel));
    EXPECT_EQ (cc, 11);
    EXPECT_EQ (channel, 2);
    EXPECT_EQ (chunkOf (target), chunk);

    // The live slot's user preset name is not part of the session.
    KSTNProcessor named;
    named.setCurrentProgram (3);
    named.setUserPresetName ("Lead");
    const auto namedChunk = chunkOf (named);
    KSTNProcessor fresh;
    fresh.setStateInformation (namedChunk.getData(), (int) namedChunk.getSize());
    // Only the live slot's name is dropped; the restored tag falls back to the program number.
    EXPECT_EQ (fresh.getUserPresetName(), "");
    EXPECT_EQ (fresh.presetTag(), "program:3");
}

// Each case edits one thing in a saved state and checks the value the target ends up with after
// restore.
TEST (CompareState, RestoreRepairsOutOfRangeValues)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::XmlElement&)> change;
        std::function<void (KSTNProcessor&)> expect;
    };
    // Reads the stored slot's values by position; the cases that touch metal read index 1 and the
    // case that removes mix reads index 7.
    const auto otherValue = [] (KSTNProcessor& p, int index) { return p.getOtherSlot().values.at ((size_t) index); };
    const auto withOther = [] (juce::XmlElement& xml) -> juce::XmlElement&
    { return *xml.getChildByName ("COMPARE")->getChildByName ("OTHER"); };

    const Case cases[] = {
        { "program 999", [] (juce::XmlElement& x) { x.setAttribute ("program", 999); },
          [] (KSTNProcessor& p) { EXPECT_EQ (p.getCurrentProgram(), 0); } },
        { "program -1", [] (juce::XmlElement& x) { x.setAttribute ("program", -1); },
          [] (KSTNProcessor& p) { EXPECT_EQ (p.getCurrentProgram(), 0); } },
        { "v 1.7",
          [&] (juce::XmlElement& x) { withOther (x).getChildByAttribute ("id", "metal")->setAttribute ("v", 1.7); },
          [&] (KSTNProcessor& p) { EXPECT_EQ (otherValue (p, 1), 1.0f); } },
        { "v nan",
          [&] (juce::XmlElement& x) { withOther (x).getChildByAttribute ("id", "metal")->setAttribute ("v", "nan"); },
          [&] (KSTNProcessor& p) { EXPECT_EQ (otherValue (p, 1), 0.0f); } },
        { "missing P",
          [&] (juce::XmlElement& x)
          { withOther (x).removeChildElement (withOther (x).getChildByAttribute ("id", "mix"), true); },
          [&] (KSTNProcessor& p) { EXPECT_EQ (otherValue (p, 7), 1.0f); } },
        { "active b", [] (juce::XmlElement& x) { x.getChildByName ("COMPARE")->setAttribute ("active", "b"); },
          [] (KSTNProcessor& p) { EXPECT_EQ (p.getActiveSlot(), Slot::A); } },
        { "missing PARAM",
          [] (juce::XmlElement& x) { x.removeChildElement (x.getChildByAttribute ("id", "output"), true); },
          [] (KSTNProcessor& p) { EXPECT_EQ (real (p, "output"), 0.0f); } },
        { "PARAM value nan",
          [] (juce::XmlElement& x) { x.getChildByAttribute ("id", "size")->setAttribute ("value", "nan"); },
          [] (KSTNProcessor& p) { EXPECT_EQ (real (p, "size"), 0.0f); } },
        { "no COMPARE", [] (juce::XmlElement& x) { x.deleteAllChildElementsWithTagName ("COMPARE"); },
          [] (KSTNProcessor& p)
          {
              EXPECT_EQ (p.getActiveSlot(), Slot::A);
              EXPECT_TRUE (p.getOtherSlot().isEmpty());
          } },
    };

    // The source has the edited A stored and B live on program 2, so the XML holds both PARAM and
    // COMPARE data to damage.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KSTNProcessor source;
        edit (source, "output", 4.0f);
        edit (source, "metal", 0.2f);
        source.selectCompareSlot (Slot::B);
        source.setCurrentProgram (2);
        const auto xml = xmlOf (source);
        c.change (*xml);

        KSTNProcessor target;
        edit (target, "output", -7.0f); // a missing PARAM must not leave this in place
        restore (target, *xml);
        c.expect (target);
    }
}

// Every block below must leave the chunk and the undo history exactly as they were, not just the
// parameters.
TEST (CompareState, UnreadableChunksChangeNothing)
{
    KSTNProcessor p;
    edit (p, "size", -0.5f);
    p.setCurrentProgram (7);
    p.selectCompareSlot (Slot::B);
    edit (p, "metal", 0.05f);
    const auto before = chunkOf (p);
    const auto stepsBefore = p.getHistory().stacks.past.size();

    std::vector<juce::MemoryBlock> bad;
    juce::Random random (42);
    for (int i = 0; i < 20; ++i)
    {
        // Random sizes from 1 to 399 bytes, so both short headers and longer garbage are tried.
        juce::MemoryBlock noise ((size_t) random.nextInt ({ 1, 400 }));
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        bad.push_back (noise);
    }
    // Cuts at 0, inside the tag, right after the length field, at the bare 9-byte framing, and
    // part-way through the text.
    for (size_t cut : { (size_t) 0, (size_t) 3, (size_t) 8, (size_t) 9, before.getSize() / 2, before.getSize() - 40 })
        bad.emplace_back (before.getData(), cut);
    {
        // A processing instruction followed by text inside an element sends the framework's reader into
        // an endless loop; such a block must be refused, not parsed.
        const juce::String text = "<?xml version=\"1.0\"?><Kestrion program=\"3\"><?x?>text</Kestrion>";
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        // Unlike textBlock elsewhere, the length comes from the UTF-8 byte count, so the framing
        // itself is valid and only the text is at fault.
        out.writeInt (text.getNumBytesAsUTF8());
        out << text;
        out.writeByte (0);
        bad.push_back (out.getMemoryBlock());
    }
    {
        // Well-formed XML under another root tag must be refused even though it carries a program
        // attribute.
        juce::XmlElement other ("SomethingElse");
        other.setAttribute ("program", 3);
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (other, chunk);
        bad.push_back (chunk);
    }

    for (const auto& chunk : bad)
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    // A null pointer with size zero is also fed in and must change nothing.
    p.setStateInformation (nullptr, 0);

    EXPECT_EQ (chunkOf (p), before);
    EXPECT_EQ (p.getHistory().stacks.past.size(), stepsBefore);
}

// Restoring drops the undo and redo stacks of both slots, not only the live one.
TEST (CompareState, RestoreClearsBothHistories)
{
    KSTNProcessor p;
    edit (p, "size", 0.1f);
    p.selectCompareSlot (Slot::B);
    edit (p, "size", 0.2f);
    // An undo on B first, so that B has a redo step that the restore must clear.
    p.getHistory().undo();
    ASSERT_TRUE (p.getHistory().canRedo());

    const auto chunk = chunkOf (p);
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_FALSE (p.getHistory().canUndo());
    EXPECT_FALSE (p.getHistory().canRedo());

    // Switching back checks that A's history was cleared as well.
    p.selectCompareSlot (Slot::A);
    EXPECT_FALSE (p.getHistory().canUndo());
    EXPECT_FALSE (p.getHistory().canRedo());
}
