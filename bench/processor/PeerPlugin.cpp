/*
 * Loads the peer's LV2 plug-ins through JUCE's plug-in format manager. Each URI must resolve to
 * exactly one description, and the instance is then prepared at the run's rate and block. When an
 * R3 URI fails to open, the loader writes a private bundle in the temp folder that describes the
 * installed binary's R3 plug-ins under the URIs that binary publishes. It adds that folder to the
 * LV2 search path once and tries again. The URI that opened is remembered, so later loads of the
 * same request go straight to it. setPeerShift maps a fractional semitone shift onto the plug-ins'
 * named parameters.
 */
#include "PeerPlugin.h"

#include <cmath>

namespace kstn::bench
{
PeerLoader::PeerLoader()
{
    formats.addDefaultFormats();
    // If no format is named LV2, lv2 stays null and every load returns the error at its start.
    for (auto* format : formats.getFormats())
        if (format->getName() == "LV2")
            lv2 = format;
}

namespace
{
    constexpr const char* installedBundle = "/usr/lib/lv2/rubberband.lv2";
    constexpr const char* r3Namespace = "http://breakfastquay.com/rdf/lv2-rubberband-r3#";

    // The URI under which the installed binary publishes an R3 plug-in, or an empty string.
    juce::String publishedR3Uri (const juce::String& describedUri)
    {
        // Only the two R3 fragments map to a published URI. R2 URIs give an empty string, so they
        // never trigger the repair.
        if (describedUri.endsWith ("#r3mono"))
            return juce::String (r3Namespace) + "mono";
        if (describedUri.endsWith ("#r3stereo"))
            return juce::String (r3Namespace) + "stereo";
        return {};
    }

    std::unique_ptr<juce::AudioPluginInstance> prepared (std::unique_ptr<juce::AudioPluginInstance> instance,
                                                         double rate, int block)
    {
        // The instance is prepared here, so a caller can process blocks at once. A null instance
        // passes straight through and leaves the error as open set it.
        if (instance != nullptr)
            instance->prepareToPlay (rate, block);
        return instance;
    }
}

std::unique_ptr<juce::AudioPluginInstance> PeerLoader::load (const juce::String& uri, double rate, int block,
                                                             juce::String& error)
{
    if (lv2 == nullptr)
    {
        error = "the host library has no LV2 support";
        return nullptr;
    }

    // A request that opened before goes straight to the URI that worked, without a second failed
    // attempt.
    if (const auto known = openedAs.find (uri); known != openedAs.end())
        return prepared (open (known->second, rate, block, error), rate, block);

    auto instance = open (uri, rate, block, error);
    auto opened = uri;

    // Debian's rubberband-lv2 3.1.2 describes its R3 plug-ins under URIs that its binary does not
    // publish, so no host can open them as installed; the same binary opens through a corrected
    // description.
    if (const auto published = publishedR3Uri (uri);
        instance == nullptr && published.isNotEmpty() && addRepairedR3Bundle())
    {
        // This second try runs only after the first open failed on an R3 URI and the bundle is in
        // place. It overwrites the first error.
        instance = open (published, rate, block, error);
        opened = published;
    }

    // Only successful opens are remembered, so a URI that failed takes the whole path again on its
    // next load.
    if (instance != nullptr)
        openedAs[uri] = opened;
    return prepared (std::move (instance), rate, block);
}

std::unique_ptr<juce::AudioPluginInstance> PeerLoader::open (const juce::String& uri, double rate, int block,
                                                             juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    lv2->findAllTypesForFile (found, uri);
    // Both no match and several matches are reported as the plug-in not being installed.
    if (found.size() != 1)
    {
        error = uri + " is not installed (package rubberband-lv2)";
        return nullptr;
    }
    return formats.createPluginInstance (*found.getFirst(), rate, block, error);
}

// A private bundle that describes the installed binary's R3 plug-ins under the URIs it publishes:
// the installed description without its R2 plug-ins, which stay known under the installed bundle.
bool PeerLoader::addRepairedR3Bundle()
{
    // The bundle is written and searched only once per loader. Later calls report success at once.
    if (repairedBundleAdded)
        return true;

    const juce::File installed (installedBundle);
    const auto description = installed.getChildFile ("lv2-rubberband.ttl").loadFileAsString();
    if (description.isEmpty())
        return false;

    juce::StringArray kept;
    // fromTokens splits on single characters, so blank lines are first turned into one control
    // character to split the file into paragraphs. The paragraphs that start with the R2 subjects
    // are dropped.
    for (const auto& paragraph : juce::StringArray::fromTokens (description.replace ("\n\n", "\x01"), "\x01", {}))
        if (! paragraph.startsWith ("rubberband:mono\n") && ! paragraph.startsWith ("rubberband:stereo\n"))
            kept.add (paragraph);

    const auto r3 = [] (const char* name) { return "<" + juce::String (r3Namespace) + name + ">"; };
    // The two specific R3 names are replaced before the bare prefix. In the other order, the
    // prefix replacement would leave ":r3mono" and ":r3stereo" behind.
    const auto repaired = kept.joinIntoString ("\n\n")
                              .replace ("rubberband:r3mono", r3 ("mono"))
                              .replace ("rubberband:r3stereo", r3 ("stereo"))
                              .replace ("rubberband:", ":"); // the port groups become private to this bundle

    juce::String manifest (
        "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n");
    for (const char* name : { "mono", "stereo" })
        manifest << "\n"
                 << r3 (name)
                 << " a lv2:Plugin ; lv2:binary <lv2-rubberband.so> ; rdfs:seeAlso <lv2-rubberband.ttl> .\n";

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kestrion-bench-peer");
    const auto bundle = folder.getChildFile ("rubberband-r3.lv2");
    const auto binary = bundle.getChildFile ("lv2-rubberband.so");
    if (! bundle.createDirectory() || ! bundle.getChildFile ("lv2-rubberband.ttl").replaceWithText (repaired)
        || ! bundle.getChildFile ("manifest.ttl").replaceWithText (manifest))
        return false;
    // The binary is linked to the installed one, not copied. An existing link from an earlier run
    // is kept.
    if (! binary.exists() && ! installed.getChildFile ("lv2-rubberband.so").createSymbolicLink (binary, true))
        return false;

    // Only after this search do the corrected R3 descriptions become findable by URI in open.
    lv2->searchPathsForPlugins (juce::FileSearchPath (folder.getFullPathName()), false, false);
    repairedBundleAdded = true;
    return true;
}

void setPeerShift (juce::AudioPluginInstance& peer, double semitones)
{
    // The plug-ins take whole semitones and cents.
    const double whole = std::trunc (semitones);
    // For example, 4.9 gives 4 semitones and 90 cents, and -2.5 gives -2 semitones and -50 cents,
    // because trunc rounds toward zero.
    const double cents = std::round ((semitones - whole) * 100.0);
    const std::pair<const char*, double> values[] = {
        { "Semitones", whole },        { "Cents", cents },     { "Octaves", 0.0 },
        { "Formant Preserving", 1.0 }, { "Wet-Dry Mix", 0.0 },
    };

    // Parameters are matched by their name, cut to 64 characters, and a plug-in without one of the
    // names simply keeps its own value. Each value goes through getValueForText, so the plug-in
    // maps its own units onto the normalised range.
    for (auto* parameter : peer.getParameters())
        for (const auto& [name, value] : values)
            if (parameter->getName (64) == name)
                parameter->setValue (parameter->getValueForText (juce::String (value)));
}
}
