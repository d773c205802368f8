/*
 * Saves the live settings as a preset document, checks a file before anything is loaded from it,
 * and loads it. Saving adds the product attributes and the preset name to the target's document,
 * then writes it through a temporary file that is renamed over the chosen file. Checking runs a
 * fixed series of tests: extension, existence, size, complete text, product, and at least one
 * numeric PARAM. Loading reuses that check and passes its parsed root to the target, so a file
 * that fails a test never reaches the processor.
 */
#include "presets/PresetFile.h"

#include "core/Identity.h"
#include "core/SafeXml.h"

#include <filesystem>

namespace
{
const juce::String productTag { kstn::identity::productTag };
const juce::String productName { kstn::identity::productName };

// Passing the bytes as char8_t makes std::filesystem read them as UTF-8 rather than in the native
// narrow encoding, so names with non-ASCII characters keep their meaning when renamed.
std::filesystem::path pathOf (const juce::File& f)
{
    const auto* utf8 = f.getFullPathName().toRawUTF8();
    return std::filesystem::path (std::u8string (reinterpret_cast<const char8_t*> (utf8)));
}

// Text nodes, such as whitespace between tags, do not count, so a root with only text inside may
// still legitimately end in "/>".
bool hasElementChildren (const juce::XmlElement& element)
{
    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            return true;
    return false;
}

// Only the characters are checked, not their order: "0.5", "-3" and "1e-2" pass, while "abc" and
// an empty or blank value fail.
bool looksNumeric (const juce::String& text)
{
    const auto trimmed = text.trim();
    return trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789.-+eE");
}

// Writes beside the target and renames over it in one step, so a failure at any point leaves the
// user's existing file as it was and no partial file behind. (Deleting the old file first and then
// moving the new one in would lose it if the move failed.)
bool writeReplacing (const juce::XmlElement& xml, const juce::File& target)
{
    // The temporary file sits in the target's own folder, so the rename never crosses filesystems,
    // and getNonexistentChildFile avoids clashing with a leftover temporary.
    const auto temporary =
        target.getParentDirectory().getNonexistentChildFile ("." + target.getFileName() + "-saving", ".tmp", false);
    // Runs on every return; after a successful rename the temporary is gone, so the delete then
    // does nothing.
    const juce::ScopeGuard removeTemporary { [&temporary] { temporary.deleteFile(); } };

    {
        juce::FileOutputStream out (temporary);
        if (! out.openedOk())
            return false;
        xml.writeTo (out, juce::XmlElement::TextFormat());
        // Flushing first makes errors in still-buffered data show up in the status check below.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    std::error_code error;
    // The error_code overload reports failure instead of throwing, and rename replaces an existing
    // target.
    std::filesystem::rename (pathOf (temporary), pathOf (target), error);
    return ! error;
}
}

juce::File KSTNPresetFile::defaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile (kstn::identity::makerName)
        .getChildFile (kstn::identity::productTag)
        .getChildFile ("Presets");
}

juce::File KSTNPresetFile::ensureDefaultFolder()
{
    const auto folder = defaultFolder();
    folder.createDirectory(); // saving reports its own folder errors
    return folder;
}

juce::File KSTNPresetFile::withExtension (const juce::File& f)
{
    // A default File means nothing was chosen, for example a cancelled dialog.
    if (f == juce::File())
        return {};

    const auto currentExtension = f.getFileExtension();
    if (currentExtension.equalsIgnoreCase (extension))
        return f;

    // Only a short alphanumeric suffix is taken for a real extension, so "v1.2 bright" keeps its name.
    const bool isRealExtension = currentExtension.length() >= 2 && currentExtension.length() <= 16
        && currentExtension.substring (1).containsOnly (
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    // "Bright.xml" becomes "Bright.kestrionpreset", while "v1.2 bright" has the suffix ".2
    // bright", which contains a space, so it keeps its whole name and becomes "v1.2
    // bright.kestrionpreset".
    const auto base = isRealExtension ? f.getFileNameWithoutExtension() : f.getFileName();
    return f.getSiblingFile (base + extension);
}

juce::String KSTNPresetFile::suggestedFileName (const juce::String& presetName)
{
    // "Speed / Squeaky Spaceman" gives "Squeaky Spaceman". A name without " / " is kept whole, and
    // a name left empty after cleaning falls back to "My preset".
    const auto name = juce::File::createLegalFileName (presetName.fromLastOccurrenceOf (" / ", false, false).trim());
    return name.isEmpty() ? juce::String ("My preset") : name;
}

KSTNPresetFile::Outcome KSTNPresetFile::save (KSTNPresetTarget& p, const juce::File& f)
{
    Outcome outcome;
    outcome.file = withExtension (f);
    const auto& target = outcome.file;

    if (target == juce::File())
    {
        outcome.message = "No file was chosen.";
        return outcome;
    }

    auto xml = p.userPresetXml();
    if (xml == nullptr)
    {
        outcome.message = "The settings could not be read.";
        return outcome;
    }

    // Taken from the final file name, after the extension is fixed, so the stored name matches
    // what the user sees on disk.
    const auto presetName = target.getFileNameWithoutExtension();
    xml->setAttribute ("product", productTag);
    xml->setAttribute ("productName", productName);
    xml->setAttribute ("presetFormat", 1);
    xml->setAttribute ("presetName", presetName);

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory() && folder.createDirectory().failed())
    {
        outcome.message = "The folder " + folder.getFullPathName() + " could not be created.";
        return outcome;
    }

    if (! writeReplacing (*xml, target))
    {
        outcome.message = "The preset could not be written to " + target.getFullPathName()
            + ". Check that the folder is not read-only.";
        return outcome;
    }

    // The live name changes only once the file is safely written.
    p.setUserPresetName (presetName);
    outcome.ok = true;
    return outcome;
}

KSTNPresetFile::Outcome KSTNPresetFile::check (const juce::File& f, std::unique_ptr<juce::XmlElement>* parsed)
{
    Outcome outcome;
    outcome.file = f;
    // Each failure returns a copy of the outcome with ok still false and the file name quoted at
    // the start of the message.
    const auto fail = [&outcome, &f] (const juce::String& rest)
    {
        outcome.message = "\"" + f.getFileName() + "\"" + rest;
        return outcome;
    };

    if (! f.getFileExtension().equalsIgnoreCase (extension))
        return fail (" is not a " + productName + " preset. " + productName + " presets end in " + extension + ".");

    if (! f.existsAsFile())
        return fail (" could not be found.");

    const auto size = f.getSize();
    if (size <= 0)
        return fail (" is empty, so it was not loaded.");
    // maxFileSize is 1024 × 1024 = 1,048,576 bytes.
    if (size > maxFileSize)
        return fail (" is too large to be a preset, so it was not loaded.");

    // The parser accepts some truncated documents, so the closing tag is checked on the text itself.
    juce::MemoryBlock bytes;
    const auto text = f.loadFileAsData (bytes) ? kstn::utf8Text (bytes.getData(), bytes.getSize()) : std::nullopt;
    auto root = text.has_value() ? kstn::parseXmlSafely (*text) : nullptr;
    const auto trimmed = text.value_or (juce::String()).trimEnd();
    // A file cut off after "<PARAM id=.../>" ends in "/>", but its root has element children, so
    // it is rejected; only a childless root may close itself.
    const bool complete = root != nullptr
        && (trimmed.endsWith ("</" + root->getTagName() + ">")
            || (! hasElementChildren (*root) && trimmed.endsWith ("/>")));
    if (! complete)
        return fail (" is damaged or incomplete, so it was not loaded.");

    const auto product = root->getStringAttribute ("product");
    // The tag is compared ignoring case, while a product attribute must match exactly. A file with
    // no product attribute is accepted on its tag alone.
    if (! root->getTagName().equalsIgnoreCase (productTag) || (product.isNotEmpty() && product != productTag))
    {
        const auto name = root->hasAttribute ("productName") ? root->getStringAttribute ("productName") : product;
        if (name.isEmpty())
            return fail (" is not a " + productName + " preset, so it was not loaded.");
        return fail (" is a preset for " + name + ", so it was not loaded.");
    }

    int settings = 0;
    // Only PARAM children with an id and a numeric value count, and one is enough to pass.
    for (auto* child : root->getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("PARAM") && child->getStringAttribute ("id").isNotEmpty()
            && child->hasAttribute ("value") && looksNumeric (child->getStringAttribute ("value")))
            ++settings;
    if (settings < 1)
        return fail (" has no " + productName + " settings in it, so it was not loaded.");

    outcome.ok = true;
    // The parsed root is handed out only on success and only when the caller asked for it.
    if (parsed != nullptr)
        *parsed = std::move (root);
    return outcome;
}

KSTNPresetFile::Outcome KSTNPresetFile::load (KSTNPresetTarget& p, const juce::File& f)
{
    std::unique_ptr<juce::XmlElement> xml;
    auto outcome = check (f, &xml);
    if (! outcome.ok)
        return outcome;

    // The preset takes its name from the file name, not from the stored presetName attribute.
    p.loadUserPresetState (*xml, f.getFileNameWithoutExtension());
    return outcome;
}
