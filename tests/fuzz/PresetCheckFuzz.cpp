// Fuzz target: the user opens an arbitrary file as a preset.
#include "ProcessorInvariants.h"
#include "presets/PresetFile.h"

#include "common/ScratchFolder.h"

namespace
{
// Each call names the same file, so each input overwrites the one before.
juce::File scratchFile()
{
    // One scratch folder per process, removed when the process ends.
    static const testkit::ScratchFolder scratch { "kestrion-fuzz" };
    return scratch.get().getChildFile ("input.kestrionpreset");
}
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juce::initialiseJuce_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = scratchFile();
    {
        // Written in place (not through replaceWithData, which deletes the file for empty data).
        juce::FileOutputStream out (file);
        // Each step must succeed, or the run aborts. Truncating removes whatever a longer earlier
        // input left behind. The write is skipped for an empty input, so an empty file is still
        // checked.
        fuzz::require (out.openedOk() && out.setPosition (0) && out.truncate().wasOk()
                           && (size == 0 || out.write (data, size)),
                       "could not write the scratch file");
    }

    std::unique_ptr<juce::XmlElement> parsed;
    const auto outcome = KSTNPresetFile::check (file, &parsed);
    // The check must report success exactly when it gives back a parsed document, and an empty
    // message exactly then.
    fuzz::require (outcome.ok == (parsed != nullptr), "outcome and document disagree");
    fuzz::require (outcome.ok == outcome.message.isEmpty(), "outcome and message disagree");
    // Every refusal message must begin with the quoted file name.
    fuzz::require (outcome.ok || outcome.message.startsWith ("\"input.kestrionpreset\" "),
                   "message without the file name");

    if (outcome.ok)
    {
        // A fresh processor for each input, so nothing carries over between runs.
        KSTNProcessor p;
        fuzz::require (p.loadUserPresetState (*parsed, "input"), "a checked preset was refused");
        fuzz::requireUsable (p);
        // Undoing the load must also leave a usable processor.
        p.getHistory().undo();
        fuzz::requireUsable (p);
    }

    file.deleteFile();
    return 0;
}

// Two seeds: a whole preset saved from program 10, and a short hand-written document with one
// PARAM.
std::vector<FuzzInput> fuzzSeeds()
{
    KSTNProcessor p;
    p.setCurrentProgram (10);
    const auto folder = scratchFile().getParentDirectory();
    const auto saved = KSTNPresetFile::save (p, folder.getChildFile ("seed"));
    fuzz::require (saved.ok, "could not save a seed preset");

    juce::MemoryBlock bytes;
    saved.file.loadFileAsData (bytes);
    // The saved file is removed once its bytes are in memory, so only the returned bytes remain.
    saved.file.deleteFile();
    const auto* data = static_cast<const uint8_t*> (bytes.getData());

    const std::string partial =
        "<?xml version=\"1.0\"?>\n<Kestrion program=\"42\"><PARAM id=\"output\" value=\"99\"/></Kestrion>\n";
    return { FuzzInput (data, data + bytes.getSize()), FuzzInput (partial.begin(), partial.end()) };
}

// This target repairs nothing, so mutated bytes are checked as they are.
void fuzzAfterMutation (FuzzInput&, juce::Random&) {}
