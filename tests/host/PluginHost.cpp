/*
 * Loads the built VST3 or LV2 bundle through JUCE's plug-in format manager. The bundle path comes
 * from an absolute path in an environment variable, or else from a path set at build time. Loading
 * must find exactly one description before an instance is created. lilv reads LV2 metadata
 * straight from the bundle where JUCE does not expose it: the release revision and parameter scale
 * points. Other helpers filter out parameters added by the format wrapper, and drive silent audio
 * blocks and the message loop.
 */
#include "PluginHost.h"

#include <dlfcn.h>

#include <algorithm>

extern "C"
{
#include <lilv/lilv.h>
}

namespace kstn::host
{
namespace
{
    juce::AudioPluginFormat* findFormat (juce::AudioPluginFormatManager& formats, Format format)
    {
        // Matches by the same name that nameOf returns, and gives null when no registered format
        // has that name.
        for (auto* candidate : formats.getFormats())
            if (candidate->getName() == nameOf (format))
                return candidate;
        return nullptr;
    }

    // LV2 knows plug-ins by URI. JUCE's LV2 world already holds the standard folders; adding the
    // build folder makes the fresh bundle known (an installed copy with the same URI would win,
    // which is why the tests run with an empty HOME).
    juce::String lv2Identifier (juce::AudioPluginFormat& lv2)
    {
        lv2.searchPathsForPlugins (
            juce::FileSearchPath (builtBundle (Format::lv2).getParentDirectory().getFullPathName()), false, false);
        return KESTRION_LV2_URI;
    }

    struct LilvWorldDeleter
    {
        void operator() (LilvWorld* w) const { lilv_world_free (w); }
    };
    struct LilvNodeDeleter
    {
        void operator() (LilvNode* n) const { lilv_node_free (n); }
    };
    using NodePtr = std::unique_ptr<LilvNode, LilvNodeDeleter>;

    // JUCE's LV2 host does not read the release, so it comes straight from the bundle's data.
    juce::String lv2Revision (const juce::File& bundle, const juce::String& uri)
    {
        // A new lilv world that holds only this bundle, freed on return.
        std::unique_ptr<LilvWorld, LilvWorldDeleter> world (lilv_world_new());
        const auto bundlePath = juce::File::addTrailingSeparator (bundle.getFullPathName());
        NodePtr bundleUri (lilv_new_file_uri (world.get(), nullptr, bundlePath.toRawUTF8()));
        lilv_world_load_bundle (world.get(), bundleUri.get());

        NodePtr plugin (lilv_new_uri (world.get(), uri.toRawUTF8()));
        lilv_world_load_resource (world.get(), plugin.get());

        NodePtr releaseKey (lilv_new_uri (world.get(), "http://usefulinc.com/ns/doap#release"));
        NodePtr revisionKey (lilv_new_uri (world.get(), "http://usefulinc.com/ns/doap#revision"));
        NodePtr release (lilv_world_get (world.get(), plugin.get(), releaseKey.get(), nullptr));
        // Without a release node there is no revision to read, so the version is empty.
        if (release == nullptr)
            return {};

        NodePtr revision (lilv_world_get (world.get(), release.get(), revisionKey.get(), nullptr));
        return revision == nullptr ? juce::String() : juce::String::fromUTF8 (lilv_node_as_string (revision.get()));
    }

    // JUCE's VST3 scan drops a module that fails to load without saying why; the loader says.
    juce::String loaderError (const juce::File& bundle)
    {
        // Tries each shared library in the bundle, searching subfolders too. RTLD_NOW makes
        // unresolved symbols fail at once. Libraries that load are closed again, and the first
        // failure's message is returned, or an empty string when all load.
        for (const auto& library : bundle.findChildFiles (juce::File::findFiles, true, "*.so"))
        {
            if (auto* handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL))
            {
                dlclose (handle);
                continue;
            }
            return dlerror();
        }
        return {};
    }

    bool isWrapperParameter (Format format, juce::AudioProcessorParameter& parameter,
                             const juce::AudioProcessorParameter* hostBypass)
    {
        if (format == Format::vst3)
        {
            // The VST3 wrapper adds a program selector and 16 x 130 hidden MIDI controller proxies.
            const auto name = parameter.getName (1024);
            // Parameters are matched by name, so any product parameter named this way would also
            // be filtered out.
            return name == "Program" || name.startsWith ("MIDI CC ");
        }

        // The LV2 host presents the designated "enabled" port as its own bypass switch.
        return &parameter == hostBypass;
    }
}

juce::String nameOf (Format format)
{
    return format == Format::vst3 ? "VST3" : "LV2";
}

juce::File builtBundle (Format format)
{
    const auto chosen = juce::SystemStats::getEnvironmentVariable (
        format == Format::vst3 ? "KESTRION_PLUGIN_VST3" : "KESTRION_PLUGIN_LV2", {});
    // A relative or unset variable falls back to the path set at build time.
    if (juce::File::isAbsolutePath (chosen))
        return juce::File (chosen);
    return juce::File (format == Format::vst3 ? KESTRION_BUILT_VST3 : KESTRION_BUILT_LV2);
}

std::unique_ptr<HostedPlugin> HostedPlugin::load (Format format, double sampleRate, int blockSize, juce::String& error)
{
    const auto bundle = builtBundle (format);
    if (! bundle.isDirectory())
    {
        error = "No built bundle at " + bundle.getFullPathName();
        return nullptr;
    }

    // The format manager belongs to the returned object, so it lives as long as the instance
    // created from it.
    std::unique_ptr<HostedPlugin> hosted (new HostedPlugin (format, {}));
    hosted->formats.addDefaultFormats();
    auto* pluginFormat = findFormat (hosted->formats, format);
    if (pluginFormat == nullptr)
    {
        error = "The host library was built without " + nameOf (format) + " support";
        return nullptr;
    }

    const auto identifier = format == Format::vst3 ? bundle.getFullPathName() : lv2Identifier (*pluginFormat);
    juce::OwnedArray<juce::PluginDescription> found;
    pluginFormat->findAllTypesForFile (found, identifier);
    // Both no match and several matches are errors; the message gives the count and any loader
    // error.
    if (found.size() != 1)
    {
        error = juce::String (found.size()) + " plug-ins found for " + identifier + " " + loaderError (bundle);
        return nullptr;
    }

    hosted->pluginDescription = *found.getFirst();
    hosted->instance = hosted->formats.createPluginInstance (hosted->pluginDescription, sampleRate, blockSize, error);
    // On failure, createPluginInstance has already filled in error.
    if (hosted->instance == nullptr)
        return nullptr;

    return hosted;
}

HostedPlugin::HostedPlugin (Format f, juce::PluginDescription d)
    : format (f),
      pluginDescription (std::move (d))
{
}

HostedPlugin::~HostedPlugin()
{
    // Resources are released before the instance is destroyed.
    if (instance != nullptr)
        instance->releaseResources();
    instance.reset();
}

juce::String HostedPlugin::version() const
{
    if (format == Format::vst3)
        return pluginDescription.version;
    return lv2Revision (builtBundle (Format::lv2), pluginDescription.fileOrIdentifier);
}

std::vector<juce::AudioProcessorParameter*> HostedPlugin::productParameters() const
{
    std::vector<juce::AudioProcessorParameter*> result;
    // Keeps the order in which the instance reports its parameters.
    for (auto* parameter : instance->getParameters())
        if (! isWrapperParameter (format, *parameter, instance->getBypassParameter()))
            result.push_back (parameter);
    return result;
}

std::vector<std::pair<juce::String, float>> lv2ScalePoints (const juce::String& parameterId)
{
    std::unique_ptr<LilvWorld, LilvWorldDeleter> world (lilv_world_new());
    auto* w = world.get();
    const auto bundlePath = juce::File::addTrailingSeparator (builtBundle (Format::lv2).getFullPathName());
    NodePtr bundleUri (lilv_new_file_uri (w, nullptr, bundlePath.toRawUTF8()));
    lilv_world_load_bundle (w, bundleUri.get());
    NodePtr plugin (lilv_new_uri (w, KESTRION_LV2_URI));
    lilv_world_load_resource (w, plugin.get());

    // Each LV2 parameter is the plug-in URI, a colon, then the parameter id.
    NodePtr parameter (lilv_new_uri (w, (juce::String (KESTRION_LV2_URI) + ":" + parameterId).toRawUTF8()));
    NodePtr scalePointKey (lilv_new_uri (w, LILV_NS_LV2 "scalePoint"));
    NodePtr labelKey (lilv_new_uri (w, LILV_NS_RDFS "label"));
    NodePtr valueKey (lilv_new_uri (w, LILV_NS_RDF "value"));

    std::vector<std::pair<juce::String, float>> points;
    auto* nodes = lilv_world_find_nodes (w, parameter.get(), scalePointKey.get(), nullptr);
    LILV_FOREACH (nodes, i, nodes)
    {
        const auto* point = lilv_nodes_get (nodes, i);
        NodePtr label (lilv_world_get (w, point, labelKey.get(), nullptr));
        NodePtr value (lilv_world_get (w, point, valueKey.get(), nullptr));
        // Scale points lacking a label or a value are skipped.
        if (label != nullptr && value != nullptr)
            points.emplace_back (juce::String::fromUTF8 (lilv_node_as_string (label.get())),
                                 lilv_node_as_float (value.get()));
    }
    lilv_nodes_free (nodes);
    // Sorted by value, so index 0 is the lowest point.
    std::sort (points.begin(), points.end(), [] (const auto& a, const auto& b) { return a.second < b.second; });
    return points;
}

int stepsOf (juce::AudioProcessorParameter& parameter)
{
    // A discrete parameter with more than one step reports its own count. Otherwise an LV2
    // parameter's scale points are counted: a parameter with three scale points gives 3. Anything
    // else gives 0.
    if (const int steps = parameter.getNumSteps(); parameter.isDiscrete() && steps > 1)
        return steps;
    const juce::String lv2Prefix = KESTRION_LV2_URI ":";
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter))
        if (const auto id = hosted->getParameterID().fromFirstOccurrenceOf (lv2Prefix, false, false); id.isNotEmpty())
            if (const auto points = lv2ScalePoints (id); points.size() > 1)
                return (int) points.size();
    return 0;
}

void pumpMessages (int milliseconds)
{
    // Runs the dispatch loop on the calling thread, which must be the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void runSilence (juce::AudioPluginInstance& instance, int blocks)
{
    // Enough channels for both inputs and outputs, and at least one sample per block.
    juce::AudioBuffer<float> buffer (
        std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()),
        std::max (instance.getBlockSize(), 1));
    juce::MidiBuffer midi;
    for (int i = 0; i < blocks; ++i)
    {
        // Cleared each block, so the plug-in always gets silence.
        buffer.clear();
        instance.processBlock (buffer, midi);
        // Emptied after each block, so events written by the plug-in are not fed back to it.
        midi.clear();
        // Lets asynchronous updates from the plug-in run between blocks.
        pumpMessages (10);
    }
}
}
