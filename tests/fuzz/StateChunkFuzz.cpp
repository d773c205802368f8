// Fuzz target: a host hands the plug-in an arbitrary session chunk.
#include "ProcessorInvariants.h"

#include "common/ProcessorKit.h"
#include "common/ScratchFolder.h"
#include "presets/PresetFile.h"

using testkit::chunkOf;

namespace
{
juce::File scratchPreset()
{
    // One scratch folder per process, removed when the process ends.
    static const testkit::ScratchFolder scratch { "kestrion-fuzz-state" };
    return scratch.get().getChildFile ("saved.kestrionpreset");
}

// Chunks that were once restored into settings whose next save lost values or its root name.
const char* const partialChunks[] = {
    "<Kestrion program=\"3\"/>",
    "<Kestrion><PARAM id=\"metal\" value=\"0.25\"/><PARAM id=\"type\" value=\"2\"/></Kestrion>",
    "<Kestrion><PARAM id=\"warble\" value=\"abc\"/><PARAM id=\"mix\" value=\"nan\"/></Kestrion>",
    "<KESTRION program=\"1\"><PARAM id=\"mix\" value=\"0.4\"/></KESTRION>",
    "<Kestrion><PARAM id=\"input\" value=\"500\"/><PARAM id=\"type\" value=\"-3\"/><PARAM id=\"size\" "
    "value=\"1e999\"/></Kestrion>",
    "<Kestrion><PARAM id=\"metal\" value=\"0.1\"/><PARAM id=\"metal\" value=\"0.9\"/><PARAM id=\"other\" "
    "value=\"1\"/></Kestrion>",
};
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juce::initialiseJuce_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // setStateInformation takes an int size, so larger inputs are skipped rather than truncated.
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    KSTNProcessor restored;
    restored.setStateInformation (data, (int) size);
    fuzz::requireUsable (restored);
    // A restore must start with an empty undo and redo history.
    fuzz::require (! restored.getHistory().canUndo() && ! restored.getHistory().canRedo(),
                   "history survived a restore");

    // Whatever is restored, what is saved next loads back: the session chunk...
    const auto chunk = chunkOf (restored);
    const auto savedXml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    fuzz::require (savedXml != nullptr, "a saved chunk does not read");
    fuzz::requireSavedInFull (*savedXml);
    KSTNProcessor copy;
    copy.setStateInformation (chunk.getData(), (int) chunk.getSize());
    fuzz::requireUsable (copy);
    // Parameters are compared by index, within 1e-6, between the processor restored from the input
    // and a copy restored from its next save.
    for (int i = 0; i < restored.getParameters().size(); ++i)
    {
        const float before = restored.getParameters()[i]->getValue(), after = copy.getParameters()[i]->getValue();
        // The differing values are printed before the check below aborts, so the failing parameter
        // shows in the log.
        if (std::abs (after - before) > 1.0e-6f)
            std::fprintf (stderr, "parameter %d: %.9g became %.9g\n", i, (double) before, (double) after);
        fuzz::require (std::abs (after - before) <= 1.0e-6f, "parameter changed in a round trip");
    }
    fuzz::require (copy.getCurrentProgram() == restored.getCurrentProgram(), "program changed in a round trip");
    fuzz::require (copy.getActiveSlot() == restored.getActiveSlot(), "active slot changed in a round trip");
    fuzz::require (copy.getOtherSlot() == restored.getOtherSlot(), "other slot changed in a round trip");
    // Only the number of MIDI mappings is compared, not their contents.
    fuzz::require (copy.getMidiLearn().getMappings().size() == restored.getMidiLearn().getMappings().size(),
                   "mappings changed in a round trip");

    // ...and a preset file saved from it, which leaves bypass alone when it loads.
    const auto presetFile = scratchPreset();
    fuzz::require (KSTNPresetFile::save (restored, presetFile).ok, "a preset could not be saved");
    const auto presetXml = juce::parseXML (presetFile);
    fuzz::require (presetXml != nullptr, "a saved preset does not read");
    fuzz::requireSavedInFull (*presetXml);
    KSTNProcessor fromPreset;
    fuzz::require (KSTNPresetFile::load (fromPreset, presetFile).ok, "the plug-in refused its own preset");
    for (const auto* id : KSTNParams::order)
        if (juce::String (id) != KSTNParams::ids::bypass)
            fuzz::require (fromPreset.getParameterTree().getParameter (id)->getValue()
                               == restored.getParameterTree().getParameter (id)->getValue(),
                           "a preset did not load back the settings it was saved from");

    // A/B actions on whatever was restored must stay usable too.
    restored.selectCompareSlot (restored.getActiveSlot() == KSTNProcessor::Slot::A ? KSTNProcessor::Slot::B
                                                                                   : KSTNProcessor::Slot::A);
    restored.copyAToB();
    fuzz::requireUsable (restored);
    return 0;
}

std::vector<FuzzInput> fuzzSeeds()
{
    std::vector<FuzzInput> seeds;
    // Adds the session chunk of a processor as one seed.
    const auto add = [&seeds] (KSTNProcessor& p)
    {
        const auto chunk = chunkOf (p);
        const auto* bytes = static_cast<const uint8_t*> (chunk.getData());
        seeds.emplace_back (bytes, bytes + chunk.getSize());
    };

    KSTNProcessor fresh;
    add (fresh);

    // Program 7, a user preset name, slot B holding program 9 and a learned controller, so the
    // chunk holds every optional part.
    KSTNProcessor full;
    full.setCurrentProgram (7);
    full.setUserPresetName ("Seed");
    full.selectCompareSlot (KSTNProcessor::Slot::B);
    full.setCurrentProgram (9);
    testkit::learnController (full, 3, 74, 1, "size");
    add (full);

    // Each partial chunk is wrapped in the same binary form that the host would pass in. Each text
    // is well-formed, so parseXML does not return null here.
    for (const auto* text : partialChunks)
    {
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), chunk);
        const auto* bytes = static_cast<const uint8_t*> (chunk.getData());
        seeds.emplace_back (bytes, bytes + chunk.getSize());
    }
    return seeds;
}

void fuzzAfterMutation (FuzzInput& input, juce::Random& random)
{
    // Most of the time keep the block's length field true, so mutations reach the XML reader.
    if (input.size() >= 9 && random.nextInt (4) != 0)
    {
        // Writes input size minus 9 into bytes 4 to 7, low byte first; the 9 covers the eight
        // header bytes and the text's closing zero byte. For example, a 109-byte input gets length
        // 100, stored as 100, 0, 0, 0. Inputs shorter than 9 bytes, and one run in four, keep
        // their bytes as mutated.
        const auto length = (juce::uint32) (input.size() - 9);
        for (int i = 0; i < 4; ++i)
            input[(size_t) (4 + i)] = (uint8_t) (length >> (8 * i));
    }
}
