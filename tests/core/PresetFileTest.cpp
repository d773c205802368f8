/*
 * Tests the preset file helpers against real files in a scratch folder, together with the
 * processor's reset. check, save and load each return an outcome with the file, an ok flag and a
 * message for the user, and check can also hand out the parsed document. Tests build preset text
 * by hand, write it through the fixture, and compare messages word for word. Failing operations
 * must leave the processor's state, undo history, preset name and folder contents exactly as they
 * were.
 */
#include "presets/PresetFile.h"
#include "core/Parameters.h"
#include "core/PluginProcessor.h"

#include "common/ProcessorKit.h"
#include "common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
using namespace testkit;

const juce::String header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Wraps parameter elements in a Kestrion root after the XML declaration; by default the root
// carries product="Kestrion".
juce::String presetText (const juce::String& params, const juce::String& rootAttributes = "product=\"Kestrion\"")
{
    return header + "<Kestrion " + rootAttributes + ">\n" + params + "</Kestrion>\n";
}

class PresetFileTest : public ::testing::Test
{
protected:
    juce::File write (const juce::String& name, const juce::String& text)
    {
        // Written in place: a name at the length limit leaves no room for a temporary sibling.
        const auto file = folder.getChildFile (name);
        // The text is written as UTF-8, with no byte order mark and no line-ending conversion, so
        // the file holds exactly the given characters.
        juce::FileOutputStream out (file);
        out.writeText (text, false, false, nullptr);
        return file;
    }

    // Lists one folder level, files and directories alike, sorted so comparisons do not depend on
    // directory order.
    juce::StringArray filesInFolder (const juce::File& where) const
    {
        juce::StringArray names;
        // Hidden files included: that is where a temporary file would hide.
        for (const auto& entry : juce::RangedDirectoryIterator (where, false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());
        names.sort (true);
        return names;
    }

    // Declared before folder, so the scratch folder exists when folder is initialised from it.
    const testkit::ScratchFolder scratch { "kestrion-presets" };
    const juce::File folder = scratch.get();
};
}

TEST_F (PresetFileTest, CheckReportsEveryProblem)
{
    const juce::String param = "  <PARAM id=\"size\" value=\"0.2\"/>\n";
    // Each row gives a file name, its contents, and the tail of the expected message; the full
    // message is the quoted file name followed by that tail. "notes.txt" is never created yet gets
    // the extension message, so the extension is checked before existence, and the extension
    // matches in any letter case. A productName is named in preference to product, a root without
    // either is not a preset, and PARAM entries with a blank or non-numeric value, an empty id, or
    // another tag do not count as settings.
    const struct
    {
        const char* name;
        juce::String text; // empty: the file is not created
        const char* rest; // after the quoted file name; empty: the check passes
    } cases[] = {
        { "notes.txt",
          {},
          " is not a Vantrel Kestrion Effect preset. Vantrel Kestrion Effect presets end in .kestrionpreset." },
        { "gone.kestrionpreset", {}, " could not be found." },
        { "cut.kestrionpreset", presetText (param).dropLastCharacters (12),
          " is damaged or incomplete, so it was not loaded." },
        { "garbage.KestrionPreset", "not xml at all", " is damaged or incomplete, so it was not loaded." },
        { "instruction.kestrionpreset", presetText (param + "<?x?>text"),
          " is damaged or incomplete, so it was not loaded." },
        { "open.kestrionpreset", presetText (param).dropLastCharacters (2),
          " is damaged or incomplete, so it was not loaded." },
        { "trailing.kestrionpreset", presetText (param) + "<PARAM id=\"metal\" value=\"1\"/>",
          " is damaged or incomplete, so it was not loaded." },
        { "other.kestrionpreset", header + "<Thing productName=\"Other Thing\" product=\"X\">" + param + "</Thing>",
          " is a preset for Other Thing, so it was not loaded." },
        { "product.kestrionpreset", presetText (param, "product=\"Zoder\""),
          " is a preset for Zoder, so it was not loaded." },
        { "unnamed.kestrionpreset", header + "<Thing>" + param + "</Thing>",
          " is not a Vantrel Kestrion Effect preset, so it was not loaded." },
        { "blank.kestrionpreset",
          presetText ("<PARAM id=\"size\" value=\"  \"/><PARAM id=\"metal\" value=\"loud\"/>"
                      "<PARAM id=\"\" value=\"1\"/><OTHER id=\"mix\" value=\"1\"/>"),
          " has no Vantrel Kestrion Effect settings in it, so it was not loaded." },
        { "empty-root.kestrionpreset", header + "<Kestrion product=\"Kestrion\"/>",
          " has no Vantrel Kestrion Effect settings in it, so it was not loaded." },
        { "no-product.kestrionpreset", presetText (param, "program=\"2\""), "" },
        { "Mixed.KESTRIONPRESET", presetText (param), "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // An empty text means the file is not created at all.
        const auto file = c.text.isEmpty() ? folder.getChildFile (c.name) : write (c.name, c.text);
        std::unique_ptr<juce::XmlElement> parsed;
        const auto outcome = KSTNPresetFile::check (file, &parsed);

        EXPECT_EQ (outcome.file, file);
        EXPECT_EQ (outcome.ok, juce::String (c.rest).isEmpty());
        EXPECT_EQ (outcome.message, outcome.ok ? juce::String() : "\"" + juce::String (c.name) + "\"" + c.rest);
        // The parsed document is handed out exactly when the check passes.
        EXPECT_EQ (parsed != nullptr, outcome.ok);
    }
}

TEST_F (PresetFileTest, CheckReadsOnlyWellFormedUtf8)
{
    // The preset name carries one non-ASCII character, so the bad cases can splice foreign bytes
    // at that spot.
    const juce::String valid =
        presetText ("<PARAM id=\"size\" value=\"0.2\"/>", "product=\"Kestrion\" presetName=\"Caf\u00e9\"");
    // Concatenates raw byte strings without their terminators.
    const auto bytesOf = [] (std::initializer_list<const char*> parts)
    {
        juce::MemoryBlock block;
        for (const auto* part : parts)
            block.append (part, std::strlen (part));
        return block;
    };
    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool ok;
    } cases[] = {
        { "plain.kestrionpreset", bytesOf ({ valid.toRawUTF8() }), true },
        { "bom.kestrionpreset", bytesOf ({ "\xef\xbb\xbf", valid.toRawUTF8() }), true },
        // Overlong forms make the framework's strings copy past their buffers; such a file is damaged.
        { "overlong.kestrionpreset",
          bytesOf ({ valid.upToFirstOccurrenceOf ("Caf", true, false).toRawUTF8(), "\xc1\x81\xc1\x81",
                     valid.fromFirstOccurrenceOf ("Caf", false, false).toRawUTF8() }),
          false },
        { "latin1.kestrionpreset",
          bytesOf ({ valid.upToFirstOccurrenceOf ("Caf", true, false).toRawUTF8(), "\xe9",
                     valid.fromFirstOccurrenceOf ("\u00e9", false, false).toRawUTF8() }),
          false },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        // Writes the bytes exactly as given, which write() cannot do because it goes through text.
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        const auto outcome = KSTNPresetFile::check (file, nullptr);
        EXPECT_EQ (outcome.ok, c.ok) << c.name;
        // Bad encodings get the same message as malformed XML.
        if (! c.ok)
        {
            EXPECT_EQ (outcome.message,
                       "\"" + juce::String (c.name) + "\" is damaged or incomplete, so it was not loaded.");
        }
    }
}

TEST_F (PresetFileTest, CheckSizeLimits)
{
    const auto valid = presetText ("<PARAM id=\"size\" value=\"0.2\"/>");
    const juce::String tooLarge = " is too large to be a preset, so it was not loaded.";
    // The limit is 1048576 bytes (1024 × 1024): a file of exactly that size passes, one byte more
    // fails, and an empty file has its own message.
    const struct
    {
        const char* name;
        juce::int64 size;
        const char* message;
    } cases[] = {
        { "zero.kestrionpreset", 0, " is empty, so it was not loaded." },
        { "limit.kestrionpreset", 1048576, "" },
        { "over.kestrionpreset", 1048577, " is too large to be a preset, so it was not loaded." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A valid preset padded with trailing white space to the exact size.
        const auto text =
            c.size == 0 ? juce::String() : valid + juce::String::repeatedString (" ", (int) c.size - valid.length());
        // The padding is measured in characters, which equals bytes because the text is ASCII.
        const auto file = write (c.name, text);
        // Guards that the padding produced exactly the intended size.
        ASSERT_EQ (file.getSize(), c.size);

        const auto outcome = KSTNPresetFile::check (file, nullptr);
        EXPECT_EQ (outcome.message,
                   juce::String (c.message).isEmpty() ? juce::String()
                                                      : "\"" + juce::String (c.name) + "\"" + c.message);
    }
}

TEST (PresetFileNames, WithExtension)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // A short suffix after the last dot counts as an extension and is replaced, as in "take.2",
    // and one of 16 characters including the dot still counts. An 18-character suffix, or one with
    // a space or an underscore in these rows, stays part of the name and gets the extension
    // appended. The right extension in any letter case is kept, and a trailing dot stays, giving
    // two dots.
    const struct
    {
        const char* given;
        const char* written;
    } cases[] = {
        { "Lead.txt", "Lead.kestrionpreset" },
        { "v1.2 bright", "v1.2 bright.kestrionpreset" },
        { "Lead.KESTRIONPRESET", "Lead.KESTRIONPRESET" },
        { "a.abcdefghijklmnopq", "a.abcdefghijklmnopq.kestrionpreset" },
        { "a.abcdefghijklmno", "a.kestrionpreset" }, // 16 characters with the dot
        { "Lead", "Lead.kestrionpreset" },
        { "Lead.", "Lead..kestrionpreset" },
        { "take.2", "take.kestrionpreset" },
        { "x.a_b", "x.a_b.kestrionpreset" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (KSTNPresetFile::withExtension (folder.getChildFile (c.given)).getFullPathName(),
                   folder.getChildFile (c.written).getFullPathName());
    // An empty file stays empty.
    EXPECT_EQ (KSTNPresetFile::withExtension (juce::File()), juce::File());
}

TEST (PresetFileNames, SuggestedFileName)
{
    // The suggestion is the text after the last " / ", trimmed, with characters such as ':' and
    // '?' removed; when nothing is left it falls back to "My preset".
    const struct
    {
        const char* presetName;
        const char* suggestion;
    } cases[] = {
        { "Speed / Sped-Up Visitor", "Sped-Up Visitor" },
        { "Init", "Init" },
        { "A / B / Last one ", "Last one" },
        { "  ", "My preset" },
        { "Chip / ", "My preset" },
        { "Bad: name?", "Bad name" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (KSTNPresetFile::suggestedFileName (c.presetName), c.suggestion) << c.presetName;
}

TEST_F (PresetFileTest, SaveAndLoadRoundTrip)
{
    KSTNProcessor source;
    // A program, an edit, ENGAGE on and a learned mapping give the test one of each thing a preset
    // might or might not carry.
    source.setCurrentProgram (10);
    edit (source, "babble", 0.45f);
    edit (source, "bypass", 1.0f);
    source.getMidiLearn().startLearn();
    source.getMidiLearn().processMidi (
        []
        {
            juce::MidiBuffer b;
            b.addEvent (juce::MidiMessage::controllerEvent (1, 3, 0), 0);
            return b;
        }());
    source.getMidiLearn().timerCallback();
    source.getMidiLearn().completeLearn ("size");
    // Taken before saving, to show that saving changes neither the session chunk nor the undo
    // history.
    const auto chunkBefore = chunkOf (source);
    const auto stepsBefore = source.getHistory().stacks.past.size();

    // The target folder does not exist yet and the name ends in .txt, so save must create the
    // folder and swap the extension.
    const auto outcome = KSTNPresetFile::save (source, folder.getChildFile ("new folder").getChildFile ("Lead.txt"));
    ASSERT_TRUE (outcome.ok) << outcome.message;
    EXPECT_EQ (outcome.file, folder.getChildFile ("new folder").getChildFile ("Lead.kestrionpreset"));
    // The preset name is taken from the saved file's name, without its extension.
    EXPECT_EQ (source.getUserPresetName(), "Lead");
    EXPECT_EQ (chunkOf (source), chunkBefore); // the session state holds no preset name
    EXPECT_EQ (source.getHistory().stacks.past.size(), stepsBefore);
    // Only the final file remains, so no temporary sibling was left behind.
    EXPECT_EQ (filesInFolder (outcome.file.getParentDirectory()), juce::StringArray ("Lead.kestrionpreset"));

    const auto xml = juce::parseXML (outcome.file);
    ASSERT_NE (xml, nullptr);
    // The root carries exactly these five attributes, in this order.
    const juce::StringArray expectedAttributes { "program", "product", "productName", "presetFormat", "presetName" };
    ASSERT_EQ (xml->getNumAttributes(), expectedAttributes.size());
    for (int i = 0; i < expectedAttributes.size(); ++i)
        EXPECT_EQ (xml->getAttributeName (i), expectedAttributes[i]);
    EXPECT_EQ (xml->getStringAttribute ("program"), "10");
    EXPECT_EQ (xml->getStringAttribute ("productName"), "Vantrel Kestrion Effect");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Lead");
    // A preset holds neither the MIDI mappings nor the COMPARE element.
    EXPECT_EQ (xml->getChildByName ("MIDI_MAPPINGS"), nullptr);
    EXPECT_EQ (xml->getChildByName ("COMPARE"), nullptr);

    KSTNProcessor target;
    const auto loaded = KSTNPresetFile::load (target, outcome.file);
    ASSERT_TRUE (loaded.ok) << loaded.message;
    for (const auto* id : KSTNParams::order)
    {
        if (juce::String (id) != "bypass")
        {
            EXPECT_EQ (real (target, id), real (source, id)) << id;
        }
    }
    EXPECT_EQ (real (target, "bypass"), 0.0f); // a preset never moves ENGAGE
    EXPECT_EQ (target.getCurrentProgram(), 10);
    // The tag is "user:" followed by the preset name.
    EXPECT_EQ (target.presetTag(), "user:Lead");
    // Loading a preset brings no mappings with it.
    EXPECT_TRUE (target.getMidiLearn().getMappings().empty());
}

TEST_F (PresetFileTest, PartialFileIsOneUndoStepAndRepairsValues)
{
    KSTNProcessor p;
    edit (p, "mix", 0.4f);
    edit (p, "input", -3.0f);
    edit (p, "bypass", 1.0f);
    p.setCurrentProgram (6);
    edit (p, "warble", 0.9f);
    // Snapshot taken before the load, so the single undo can be compared against it.
    const auto before = p.getHistory().capture();

    // Sets METAL, an OUTPUT above its range, a non-numeric SPACE and program 42, and leaves every
    // other parameter out.
    const auto file = write ("Partial.kestrionpreset",
                             presetText ("<PARAM id=\"metal\" value=\"0.25\"/><PARAM id=\"output\" value=\"99\"/>"
                                         "<PARAM id=\"space\" value=\"loud\"/>",
                                         "program=\"42\" product=\"Kestrion\""));
    const auto outcome = KSTNPresetFile::load (p, file);
    ASSERT_TRUE (outcome.ok) << outcome.message;

    EXPECT_EQ (real (p, "metal"), 0.25f);
    EXPECT_EQ (real (p, "output"), 24.0f); // clamped to the range
    EXPECT_EQ (real (p, "space"), 0.0f); // non-numeric text reads as 0
    EXPECT_EQ (real (p, "mix"), 1.0f); // missing: back to the defaults
    EXPECT_EQ (real (p, "input"), 0.0f);
    EXPECT_EQ (real (p, "warble"), 0.0f);
    EXPECT_NEAR (real (p, "size"), 0.7f, 1e-6f);
    EXPECT_EQ (real (p, "bypass"), 1.0f); // ENGAGE untouched
    // After the load the program reads 0, neither the file's 42 nor the earlier 6.
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getUserPresetName(), "Partial");

    // One undo restores every parameter, the program and the empty preset name, so the whole load
    // is a single step.
    p.getHistory().undo();
    EXPECT_EQ (p.getHistory().capture(), before);
    EXPECT_EQ (p.getCurrentProgram(), 6);
    EXPECT_EQ (p.getUserPresetName(), "");
}

TEST_F (PresetFileTest, FailuresChangeNothingAndLeaveNoTemporaryFile)
{
    KSTNProcessor p;
    edit (p, "size", -0.2f);
    p.setUserPresetName ("Mine");
    // Taken before any of the failing operations, to show that none of them changes state or
    // history.
    const auto chunkBefore = chunkOf (p);
    const auto snapshotBefore = p.getHistory().capture();

    // A failed load.
    const auto damaged =
        write ("Broken.kestrionpreset", presetText ("<PARAM id=\"size\" value=\"1\"/>").dropLastCharacters (3));
    // Dropping the last three characters cuts into the closing root tag.
    EXPECT_FALSE (KSTNPresetFile::load (p, damaged).ok);

    // Failed saves: an existing file whose temporary sibling cannot be made (name too long for one
    // more suffix), a directory in the way, and a folder that cannot be created under a file.
    const auto longName = juce::String::repeatedString ("n", 240);
    // 240 characters plus the 15 of ".kestrionpreset" make a 255-character name.
    const auto existing = write (longName + ".kestrionpreset", "keep me");
    // A directory takes the name the "Taken" target becomes once the extension is added.
    folder.getChildFile ("Taken.kestrionpreset").createDirectory();
    // A plain file that the last save tries to use as a parent folder.
    const auto blocker = write ("plain", "a file, not a folder");

    // The "Taken" message names the path with the extension added, and the blocker message names
    // the first folder that cannot be made; a default File is refused before anything is written.
    const struct
    {
        juce::File target;
        juce::String message;
    } saves[] = {
        { existing,
          "The preset could not be written to " + existing.getFullPathName()
              + ". Check that the folder is not read-only." },
        { folder.getChildFile ("Taken"),
          "The preset could not be written to " + folder.getChildFile ("Taken.kestrionpreset").getFullPathName()
              + ". Check that the folder is not read-only." },
        { blocker.getChildFile ("sub").getChildFile ("x"),
          "The folder " + blocker.getChildFile ("sub").getFullPathName() + " could not be created." },
        { juce::File(), "No file was chosen." },
    };
    for (const auto& s : saves)
    {
        const auto outcome = KSTNPresetFile::save (p, s.target);
        EXPECT_FALSE (outcome.ok);
        EXPECT_EQ (outcome.message, s.message);
    }

    // The failed save left the existing file's contents alone.
    EXPECT_EQ (existing.loadFileAsString(), "keep me");
    // The folder holds only what the test itself created, with no leftover temporary file.
    EXPECT_EQ (
        filesInFolder (folder),
        juce::StringArray ("Broken.kestrionpreset", longName + ".kestrionpreset", "plain", "Taken.kestrionpreset"));
    EXPECT_EQ (chunkOf (p), chunkBefore);
    EXPECT_EQ (p.getHistory().capture(), snapshotBefore);
    EXPECT_EQ (p.getUserPresetName(), "Mine");
}

TEST_F (PresetFileTest, SaveReplacesAnExistingFile)
{
    KSTNProcessor p;
    // "old contents" is not a preset; after saving, the file passes check and stands alone in the
    // folder.
    const auto target = write ("Lead.kestrionpreset", "old contents");
    edit (p, "metal", 0.33f);

    ASSERT_TRUE (KSTNPresetFile::save (p, target).ok);
    EXPECT_TRUE (KSTNPresetFile::check (target, nullptr).ok);
    EXPECT_EQ (filesInFolder (folder), juce::StringArray ("Lead.kestrionpreset"));
}

TEST (PresetFileReset, ResetToDefaultsIsOneStepAndKeepsEngage)
{
    KSTNProcessor p;
    // A program, ENGAGE on and a preset name, so the reset has something to undo.
    p.setCurrentProgram (3);
    edit (p, "bypass", 1.0f);
    p.setUserPresetName ("Mine");
    const auto before = p.getHistory().capture();

    // Reset goes back to program 0 and default values, yet ENGAGE stays on.
    p.resetToDefaults();
    EXPECT_EQ (p.presetTag(), "program:0");
    EXPECT_NEAR (real (p, "size"), 0.7f, 1e-6f);
    EXPECT_EQ (real (p, "bypass"), 1.0f);

    // One undo restores everything, so the reset is a single step.
    p.getHistory().undo();
    EXPECT_EQ (p.getHistory().capture(), before);
}

namespace
{
// A stored number must read back whole: no text around it, nothing that is not finite.
bool isNumber (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);
    // strtod on an empty string leaves end at the start, which equals the end of an empty string,
    // so the explicit empty check is needed; isfinite rejects inf and nan.
    return ! utf8.empty() && end == utf8.c_str() + utf8.size() && std::isfinite (value);
}

// Every saved document, chunk or preset, holds one "PARAM" with a number per parameter under "Kestrion".
void expectEverySetting (const juce::XmlElement& root)
{
    EXPECT_EQ (root.getTagName(), "Kestrion");
    // Sorting both lists makes order irrelevant, while a duplicate or missing id still shows as a
    // mismatch.
    juce::StringArray seen;
    for (auto* param : root.getChildWithTagNameIterator ("PARAM"))
    {
        seen.add (param->getStringAttribute ("id"));
        EXPECT_TRUE (isNumber (param->getStringAttribute ("value")))
            << param->toString (juce::XmlElement::TextFormat().singleLine());
    }
    seen.sort (false);
    juce::StringArray expected (KSTNParams::order, KSTNParams::count);
    expected.sort (false);
    EXPECT_EQ (seen, expected);
}

// Compares normalised values; presets pass withBypass false because loading one never moves
// ENGAGE.
void expectSameSettings (KSTNProcessor& loaded, KSTNProcessor& saved, bool withBypass)
{
    for (const auto* id : KSTNParams::order)
    {
        if (withBypass || juce::String (id) != KSTNParams::ids::bypass)
        {
            EXPECT_EQ (loaded.getParameterTree().getParameter (id)->getValue(),
                       saved.getParameterTree().getParameter (id)->getValue())
                << id;
        }
    }
}
}

TEST_F (PresetFileTest, WhateverIsRestoredIsSavedInFullAndLoadsBack)
{
    // Chunks with a program and nothing else, partial settings, empty, non-numeric and nan values,
    // upper- and lower-case root tags, out-of-range numbers, duplicate ids, an unknown id, a PARAM
    // without an id, and a stray element. Whatever each holds, the state saved afterwards must
    // list every parameter with a finite number.
    const char* const chunks[] = {
        "<Kestrion program=\"3\"/>",
        "<Kestrion><PARAM id=\"metal\" value=\"0.25\"/><PARAM id=\"type\" value=\"2\"/></Kestrion>",
        "<Kestrion><PARAM id=\"warble\" value=\"abc\"/><PARAM id=\"size\" value=\"\"/><PARAM id=\"mix\" "
        "value=\"nan\"/></Kestrion>",
        "<KESTRION program=\"1\"><PARAM id=\"mix\" value=\"0.4\"/></KESTRION>",
        "<kestrion/>",
        "<Kestrion><PARAM id=\"input\" value=\"500\"/><PARAM id=\"type\" value=\"-3\"/><PARAM id=\"size\" "
        "value=\"1e999\"/>"
        "<PARAM id=\"tape\" value=\"0.7\"/><PARAM id=\"sync\" value=\"2.5\"/></Kestrion>",
        "<Kestrion><PARAM id=\"metal\" value=\"0.1\"/><PARAM id=\"metal\" value=\"0.9\"/><PARAM id=\"other\" "
        "value=\"1\"/>"
        "<PARAM value=\"1\"/><Stray id=\"babble\"/></Kestrion>",
    };

    for (const auto* text : chunks)
    {
        SCOPED_TRACE (text);
        const auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr);
        juce::MemoryBlock restoredChunk;
        juce::AudioProcessor::copyXmlToBinary (*xml, restoredChunk);

        KSTNProcessor restored;
        edit (restored, "output", -7.0f); // away from the default a missing entry falls back to
        restored.setStateInformation (restoredChunk.getData(), (int) restoredChunk.getSize());

        // The re-saved chunk must be complete, and must restore the same values into a fresh
        // instance, ENGAGE included.
        const auto chunk = chunkOf (restored);
        const auto savedXml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
        ASSERT_NE (savedXml, nullptr);
        expectEverySetting (*savedXml);
        KSTNProcessor fromChunk;
        fromChunk.setStateInformation (chunk.getData(), (int) chunk.getSize());
        expectSameSettings (fromChunk, restored, true);

        // The same file name is reused in every round, so each save replaces the previous file.
        const auto file = folder.getChildFile ("Restored.kestrionpreset");
        ASSERT_TRUE (KSTNPresetFile::save (restored, file).ok);
        const auto presetXml = juce::parseXML (file);
        ASSERT_NE (presetXml, nullptr);
        expectEverySetting (*presetXml);
        KSTNProcessor fromPreset;
        const auto loaded = KSTNPresetFile::load (fromPreset, file);
        EXPECT_TRUE (loaded.ok) << loaded.message;
        expectSameSettings (fromPreset, restored, false); // a preset leaves bypass alone
    }
}
