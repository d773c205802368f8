// kestrion-render: renders a voice through the plug-in's own processor from the command line.

#include "EditorPicture.h"
#include "Renderer.h"
#include "Spectrogram.h"

#include "core/PluginProcessor.h"

#include <iostream>

namespace
{
    int fail (const juce::String& reason)
    {
        std::cerr << "kestrion-render: " << reason << std::endl;
        return 1;
    }

    void showProgress (double fraction)
    {
        static int shownPercent = -1;
        const int percent = (int) std::lround (fraction * 100.0);
        if (percent == shownPercent)
            return;
        shownPercent = percent;

        constexpr int width = 30;
        const int filled = juce::jlimit (0, width, (int) std::lround (fraction * width));
        std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), ' ') << "] "
                  << percent << " %" << std::flush;
        if (fraction >= 1.0)
            std::cerr << std::endl;
    }

    juce::File defaultOutputFor (const juce::File& input)
    {
        if (input == juce::File())
            return juce::File::getCurrentWorkingDirectory().getChildFile ("kestrion-demo.wav");
        return input.getSiblingFile (input.getFileNameWithoutExtension() + "-kestrion.wav");
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = parseRenderOptions (args);
    if (const auto* reason = std::get_if<juce::String> (&parsed))
        return fail (*reason);
    const auto& options = std::get<RenderOptions> (parsed);

    if (options.help)
    {
        std::cout << renderUsage() << std::endl;
        return 0;
    }

    KSTNProcessor processor;
    if (options.list)
    {
        std::cout << render::describeParameters (processor);
        return 0;
    }

    const auto output = options.output == juce::File() ? defaultOutputFor (options.input) : options.output;
    if (options.input != juce::File() && output == options.input)
        return fail ("The output file is the input file; choose another name with -o.");
    if (options.spectrogram != juce::File() && (options.spectrogram == output || options.spectrogram == options.input))
        return fail ("The spectrogram file would replace the input or the output; choose another name.");

    auto loaded = render::loadInput (options.input);
    if (const auto* reason = std::get_if<juce::String> (&loaded))
        return fail (*reason);
    auto input = std::get<render::Audio> (std::move (loaded));
    if (options.rate)
        input = render::resample (input, *options.rate);

    if (const auto reason = render::applySettings (processor, options); reason.isNotEmpty())
        return fail (reason);
    if (const auto reason = render::saveSettings (processor, options); reason.isNotEmpty())
        return fail (reason);
    if (options.listSettings)
    {
        std::cout << render::describeSettings (processor);
        return 0;
    }
    if (options.editorPng != juce::File())
    {
        if (const auto reason = render::writeEditorPicture (processor, options.editorPng, options.editorScale, options.levelDb); reason.isNotEmpty())
            return fail (reason);
        std::cout << "Wrote " << options.editorPng.getFullPathName() << std::endl;
        return 0;
    }

    const bool longInput = input.samples.getNumSamples() > 5.0 * input.rate;
    const auto rendered = render::process (processor, input, options,
                                           longInput ? std::function<void (double)> (showProgress) : nullptr);

    if (const auto reason = render::writeWav (rendered, output); reason.isNotEmpty())
        return fail (reason);

    std::cout << "Wrote " << output.getFullPathName() << " (" << rendered.samples.getNumSamples() << " samples at "
              << rendered.rate << " Hz, latency " << processor.getLatencySamples() << " samples removed)" << std::endl;

    if (options.spectrogram != juce::File())
    {
        if (const auto reason = render::writeSpectrogram (input, rendered, options.spectrogram); reason.isNotEmpty())
            return fail (reason);
        std::cout << "Wrote " << options.spectrogram.getFullPathName() << std::endl;
    }
    return 0;
}
