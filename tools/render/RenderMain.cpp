// kestrion-render: renders a voice through the plug-in's own processor from the command line.

#include "AuditionPage.h"
#include "Batch.h"
#include "EditorPicture.h"
#include "Loudness.h"
#include "PendingOutputs.h"
#include "Renderer.h"
#include "Spectrogram.h"

#include "core/PluginProcessor.h"
#include "presets/PresetFile.h"

#include <csignal>
#include <iostream>

namespace
{
// Ctrl+C during a batch: the workers stop between blocks and nothing unfinished is kept.
std::atomic<bool> stopRequested { false };

// Set while a progress bar is on the line, so anything printed after it starts on a new line.
bool progressOpen = false;

// Prints the reason to stderr under the program's name. An open progress bar is ended first, so
// the message starts on its own line. Returns exit code 1, so callers can return its result
// directly.
int fail (const juce::String& reason)
{
    if (progressOpen)
        std::cerr << std::endl;
    progressOpen = false;
    std::cerr << "kestrion-render: " << reason << std::endl;
    return 1;
}

// Redraws a 30-mark bar in place with a carriage return, but only when the rounded percentage
// changes; the last percentage shown is kept in a static between calls. For example, 0.42 gives 13
// of 30 marks and "42 %". Reaching 1.0 ends the line, so nothing after it is drawn over.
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
    progressOpen = fraction < 1.0;
    if (! progressOpen)
        std::cerr << std::endl;
}

const char* formatName (SampleFormat format)
{
    // Any format other than s16 and s24 is reported as 32-bit float.
    return format == SampleFormat::s16 ? "16-bit" : format == SampleFormat::s24 ? "24-bit" : "32-bit float";
}

// With no input (the built-in demo voice), the output goes to kestrion-demo.wav in the working
// directory. Otherwise it goes beside the input; for example, voice.aiff becomes
// voice-kestrion.wav.
juce::File defaultOutputFor (const juce::File& input)
{
    if (input == juce::File())
        return juce::File::getCurrentWorkingDirectory().getChildFile ("kestrion-demo.wav");
    return input.getSiblingFile (input.getFileNameWithoutExtension() + "-kestrion.wav");
}
}

int main (int argc, char** argv)
{
    // Keeps the JUCE GUI runtime alive until main returns, so GUI classes such as the editor can
    // be made without a window.
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = parseRenderOptions (args);
    if (const auto* reason = std::get_if<juce::String> (&parsed))
        return fail (*reason);
    auto options = std::get<RenderOptions> (parsed);

    // Help and version are answered before any processor is built.
    if (options.help)
    {
        std::cout << renderUsage() << std::endl;
        return 0;
    }

    if (options.version)
    {
        std::cout << rendererVersion << std::endl;
        return 0;
    }

    KSTNProcessor processor;
    if (options.list)
    {
        std::cout << render::describeParameters (processor);
        return 0;
    }

    // A sidecar replaces the options with those that made its render, then falls through to the
    // single-render path below. Because it is tested before isBatch, a sidecar never starts a
    // batch.
    if (options.fromSidecar != juce::File())
    {
        auto fromSidecar = render::optionsFromSidecar (options.fromSidecar, options);
        if (const auto* reason = std::get_if<juce::String> (&fromSidecar))
            return fail (*reason);
        options = std::get<RenderOptions> (std::move (fromSidecar));
    }
    else if (options.isBatch())
    {
        // The handlers only set the flag; the batch checks it between blocks and removes what is
        // unfinished.
        std::signal (SIGINT, [] (int) { stopRequested = true; });
        std::signal (SIGTERM, [] (int) { stopRequested = true; });
        return render::runBatch (options, stopRequested);
    }

    const auto output = options.output == juce::File() ? defaultOutputFor (options.input) : options.output;
    // Refuses to render over the input. With no input, the demo voice is used and there is nothing
    // to protect.
    if (options.input != juce::File() && output == options.input)
        return fail ("The output file is the input file; choose another name with -o.");
    if (options.spectrogram != juce::File() && (options.spectrogram == output || options.spectrogram == options.input))
        return fail ("The spectrogram file would replace the input or the output; choose another name.");

    auto loaded = render::loadInput (options.input);
    if (const auto* reason = std::get_if<juce::String> (&loaded))
        return fail (*reason);
    auto input = std::get<render::Audio> (std::move (loaded));
    // --rate converts the loaded input before settings are applied and anything is rendered.
    if (options.rate)
        input = render::resample (input, *options.rate);

    if (const auto reason = render::applySettings (processor, options); reason.isNotEmpty())
        return fail (reason);
    const auto lanes = render::resolveAutomation (processor, options);
    if (const auto* reason = std::get_if<juce::String> (&lanes))
        return fail (*reason);

    // Every output is checked before any work, and written in full before any lands under its name.
    const auto presetFile = KSTNPresetFile::withExtension (options.savePreset);
    juce::Array<juce::File> targets { presetFile, options.saveState };
    // The audition page belongs only to an actual render. It is not made with --list-settings or
    // --editor-png, because neither of those produces audio.
    const bool withPage = options.report != juce::File() && ! options.listSettings && options.editorPng == juce::File();
    if (! options.listSettings)
        targets.addArray ({ output, options.spectrogram });
    if (withPage)
        targets.addArray ({ render::sidecarFor (output), render::spectrogramFor (output), options.report });
    // An empty file means the output was not asked for, so it is skipped. The first target that
    // cannot be written ends the run before any work is done.
    for (const auto& target : targets)
        if (target != juce::File())
            if (const auto reason = render::PendingOutputs::checkWritable (target); reason.isNotEmpty())
                return fail (reason);

    render::PendingOutputs pending;
    juce::String reason;
    // An empty target stays empty. Otherwise pending.stage returns a hidden staging path and sets
    // reason on failure, so several stagings can be made before a single check of reason.
    const auto stage = [&] (const juce::File& target)
    { return target == juce::File() ? target : pending.stage (target, reason); };
    // A copy of the options with the save paths pointed at their staging files, so saveSettings
    // writes there and nothing reaches a final name before commit.
    auto staged = options;
    staged.savePreset = stage (presetFile);
    staged.saveState = stage (options.saveState);
    if (reason.isNotEmpty())
        return fail (reason);
    if (reason = render::saveSettings (processor, staged); reason.isNotEmpty())
        return fail (reason);
    // Only the preset and state files are committed here; no audio is rendered.
    if (options.listSettings)
    {
        if (reason = pending.commit(); reason.isNotEmpty())
            return fail (reason);
        std::cout << render::describeSettings (processor);
        return 0;
    }
    if (options.editorPng != juce::File())
    {
        // The picture is written straight to its own file, not staged; only the preset and state
        // files go through the commit after it.
        if (reason = render::writeEditorPicture (processor, options.editorPng, options.editorScale, options.levelDb);
            reason.isNotEmpty())
            return fail (reason);
        if (reason = pending.commit(); reason.isNotEmpty())
            return fail (reason);
        std::cout << "Wrote " << options.editorPng.getFullPathName() << std::endl;
        return 0;
    }

    // The page's row needs the sidecar a batch render would have, with the settings before automation moves them.
    const auto description = withPage
        ? render::describeRender (
            { options.input, output,
              options.preset.isEmpty() ? juce::String() : processor.getProgramName (processor.getCurrentProgram()), 0 },
            options, processor, input.rate)
        : juce::var();

    // Progress is shown only for inputs longer than five seconds; at 48000 Hz, that means more
    // than 240000 samples.
    const bool longInput = input.samples.getNumSamples() > 5.0 * input.rate;
    auto rendered = render::process (processor, input, options, std::get<std::vector<render::Lane>> (lanes),
                                     longInput ? std::function<void (double)> (showProgress) : nullptr);
    // A loudness failure, such as a silent render with --loudness, ends the run before any audio
    // file is staged.
    if (const auto matched = render::matchLoudness (rendered, options.loudness, options.truePeak);
        std::holds_alternative<juce::String> (matched))
        return fail (std::get<juce::String> (matched));

    // From here on, each step runs only while reason is empty, so the first failure in staging or
    // writing skips the rest.
    const auto stagedOutput = stage (output);
    if (reason.isEmpty())
        reason = render::writeWav (rendered, stagedOutput, options.format);
    if (reason.isEmpty() && options.spectrogram != juce::File())
    {
        const auto stagedPicture = stage (options.spectrogram);
        // The spectrogram picture shows the input above the output.
        if (reason.isEmpty())
            reason = render::writeSpectrogram (input, rendered, stagedPicture);
    }
    if (reason.isEmpty() && withPage)
    {
        // The sidecar and the row picture are what the audition page shows for this output.
        const auto stagedSidecar = stage (render::sidecarFor (output));
        const auto stagedRowPicture = stage (render::spectrogramFor (output));
        if (reason.isEmpty()
            && ! stagedSidecar.replaceWithText (render::sidecarText (description, render::measureLoudness (rendered))))
            reason = "The sidecar " + render::sidecarFor (output).getFullPathName() + " could not be written.";
        if (reason.isEmpty())
            reason = render::writeSpectrogram (rendered, output.getFileName(), stagedRowPicture);
    }
    // Nothing is moved into place unless every file was written; on any failure, returning
    // destroys pending, which discards the staged files.
    if (reason.isEmpty())
        reason = pending.commit();
    // The page is given the sidecar's final path, so it is written only after the commit has put
    // the sidecar there.
    if (reason.isEmpty() && withPage)
        reason = render::writeAuditionPage (options.report, { render::sidecarFor (output) },
                                            [] (const juce::String& warning)
                                            { std::cerr << "kestrion-render: " << warning << std::endl; });
    if (reason.isNotEmpty())
        return fail (reason);

    // A clipping warning is printed after success but does not change the exit code.
    if (const auto warning = render::clipWarning (rendered, options.format); warning.isNotEmpty())
        std::cerr << "kestrion-render: " << warning << std::endl;
    std::cout << "Wrote " << output.getFullPathName() << " (" << rendered.samples.getNumSamples() << " samples at "
              << rendered.rate << " Hz, " << formatName (options.format) << ", latency "
              << processor.getLatencySamples() << " samples removed)" << std::endl;
    for (const auto& extra : { options.spectrogram, withPage ? options.report : juce::File() })
        if (extra != juce::File())
            std::cout << "Wrote " << extra.getFullPathName() << std::endl;
    return 0;
}
