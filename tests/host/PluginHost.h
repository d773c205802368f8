#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <utility>
#include <vector>

namespace kstn::host
{
enum class Format
{
    vst3,
    lv2
};

juce::String nameOf (Format format);

/** The freshly built bundle of that format (the .vst3 or .lv2 folder), or the one that KESTRION_PLUGIN_VST3 or
    KESTRION_PLUGIN_LV2 names, such as the copy inside an unpacked package. */
juce::File builtBundle (Format format);

/** One instance of the built plug-in, loaded through JUCE's hosting classes the way a DAW loads it.
    Create, use and destroy it on the message thread. */
class HostedPlugin
{
public:
    /** Returns nullptr and fills `error` when the bundle is missing or the plug-in cannot be opened. */
    static std::unique_ptr<HostedPlugin> load (Format format, double sampleRate, int blockSize, juce::String& error);

    ~HostedPlugin();

    Format getFormat() const noexcept { return format; }
    juce::AudioPluginInstance& processor() noexcept { return *instance; }
    const juce::PluginDescription& description() const noexcept { return pluginDescription; }

    /** The release version that the format publishes: the VST3 class version, the LV2 doap:revision. */
    juce::String version() const;

    /** The plug-in's own parameters in host order, without the ones a format wrapper adds
        (the VST3 program and MIDI controller proxies, the LV2 designated control ports). */
    std::vector<juce::AudioProcessorParameter*> productParameters() const;

private:
    HostedPlugin (Format, juce::PluginDescription);

    Format format;
    juce::PluginDescription pluginDescription;
    juce::AudioPluginFormatManager formats; // outlives the instance: the LV2 world lives here
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

/** The scale points (label, value) that the built LV2 bundle lists for a parameter, in order of value, read
    from its Turtle as any LV2 host reads them. */
std::vector<std::pair<juce::String, float>> lv2ScalePoints (const juce::String& parameterId);

/** How many steps a hosted parameter has (0 for a continuous one): what the format reports, or for LV2, which
    marks steps on ports only so that a host sees the switches and TYPE as continuous, the number of scale
    points the bundle lists for it. */
int stepsOf (juce::AudioProcessorParameter& parameter);

/** Runs the message loop for a while, so that changes the plug-in reports asynchronously arrive. */
void pumpMessages (int milliseconds);

/** A few blocks of silence with the message loop turning in between, so that what the plug-in
    reports back (asynchronously in VST3, from output ports in LV2) reaches the host. */
void runSilence (juce::AudioPluginInstance& instance, int blocks = 4);
}
