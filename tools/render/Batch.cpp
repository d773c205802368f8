/*
 * Plans and runs batch renders. planBatch expands the inputs, folders, presets and variations into
 * jobs whose output files are all distinct, and runBatch hands those jobs to worker threads that
 * each call renderJob with a processor of their own. renderJob checks every target first, then
 * renders, matches loudness, and writes the WAV, the optional spectrogram, the sidecar and the
 * optional state through one PendingOutputs, so they appear together. The sidecar JSON built by
 * describeRender is what optionsFromSidecar reads back to repeat a render, and what the audition
 * page reads. While the workers run, the main thread draws a progress line from shared atomics,
 * then prints a summary and may write the audition page.
 */
#include "Batch.h"

#include "AuditionPage.h"
#include "Loudness.h"
#include "PendingOutputs.h"
#include "Renderer.h"
#include "Spectrogram.h"

#include "core/Parameters.h"
#include "core/PluginProcessor.h"
#include "presets/Presets.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace render
{
namespace
{
    constexpr const char* sidecarSuffix = ".kestrion.json";

    juce::File stateFor (const juce::File& output)
    {
        // "take.wav" gives "take.kestrion.chunk"; only used when states are saved.
        return output.getSiblingFile (output.getFileNameWithoutExtension() + ".kestrion.chunk");
    }

    // A factory program's name as a file-name part: "Chip / Low Interplanetary" -> "Chip-Low-Interplanetary".
    juce::String presetSlug (const juce::String& name)
    {
        return juce::File::createLegalFileName (name.replace (" / ", "-").replaceCharacter (' ', '-'));
    }

    std::optional<juce::String> factoryProgram (const juce::String& text)
    {
        const auto& presets = KSTNPresets::all();
        // Text made only of digits is tried as a program index first, so "3" picks the fourth
        // program. An index out of range falls through to the name match below.
        if (text.containsOnly ("0123456789"))
        {
            const int index = text.getIntValue();
            if (index >= 0 && index < (int) presets.size())
                return presets[(size_t) index].name;
        }
        // Matches either the full name or the part after the first " / ", ignoring case, so "Low
        // Interplanetary" finds "Chip / Low Interplanetary".
        for (const auto& preset : presets)
            if (preset.name.equalsIgnoreCase (text)
                || preset.name.fromFirstOccurrenceOf (" / ", false, false).equalsIgnoreCase (text))
                return preset.name;
        return std::nullopt;
    }

    juce::String formatText (SampleFormat format)
    {
        // Any format other than s16 and s24 is written as "f32"; optionsFromSidecar reads these
        // same three words back.
        return format == SampleFormat::s16 ? "s16" : format == SampleFormat::s24 ? "s24" : "f32";
    }

    // A 64-bit mix of the seed, the variation and the parameter: the same numbers on every machine.
    double unitNoise (juce::int64 seed, int variation, int parameter)
    {
        // Unsigned arithmetic wraps modulo 2^64, so this overflow is defined, and the result
        // depends only on the three inputs.
        auto x = (juce::uint64) seed * 0x9E3779B97F4A7C15ull + (juce::uint64) variation * 0xBF58476D1CE4E5B9ull
            + (juce::uint64) parameter * 0x94D049BB133111EBull;
        x ^= x >> 30;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 27;
        x *= 0x94D049BB133111EBull;
        x ^= x >> 31;
        // Shifting right by 11 keeps 53 bits, the most a double holds exactly; that fraction is
        // then stretched from 0 … 1 to -1 … 1.
        return (double) (x >> 11) / 9007199254740992.0 * 2.0 - 1.0; // -1 … 1
    }

    // Outcomes start as stopped, so a job that no worker reached before an interrupt counts as not
    // done.
    struct Outcome
    {
        enum Status
        {
            rendered,
            skipped,
            failed,
            stopped
        } status = stopped; // stopped: not done
        juce::String message;
    };

    juce::String timeText (double seconds)
    {
        // Negative times count as zero; 125.4 seconds gives "2:05".
        const int whole = (int) std::lround (std::max (seconds, 0.0));
        return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
    }

    double durationOf (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        // An unreadable file counts as zero seconds. The result only feeds the progress total.
        return reader == nullptr || reader->sampleRate <= 0.0 ? 0.0
                                                              : (double) reader->lengthInSamples / reader->sampleRate;
    }

    // One job from start to finish with its own processor; everything it writes lands at once.
    Outcome renderJob (const Job& job, const RenderOptions& options, const std::atomic<bool>& stop,
                       std::atomic<double>& audioDone)
    {
        // A job is skipped only when both the WAV and its sidecar exist; a WAV without a sidecar
        // is rendered again.
        if (options.skipExisting && job.output.existsAsFile() && sidecarFor (job.output).existsAsFile())
            return { Outcome::skipped, "it is already there" };

        const auto sidecar = sidecarFor (job.output);
        const auto state = options.saveStates ? stateFor (job.output) : juce::File();
        const auto picture = options.report != juce::File() ? spectrogramFor (job.output) : juce::File();
        // Every target is checked before any audio is loaded, so a job fails quickly. Empty Files,
        // meaning no state or no report, are not checked.
        for (const auto& target : { job.output, sidecar, state, picture })
            if (target != juce::File())
                if (const auto reason = PendingOutputs::checkWritable (target); reason.isNotEmpty())
                    return { Outcome::failed, reason };

        auto loaded = loadInput (job.input);
        if (const auto* reason = std::get_if<juce::String> (&loaded))
            return { Outcome::failed, *reason };
        auto input = std::get<Audio> (std::move (loaded));
        // Resampling happens before the processor sees the audio, so input.rate from here on,
        // including in the sidecar, is the new rate.
        if (options.rate)
            input = resample (input, *options.rate);

        KSTNProcessor processor;
        // The job's own preset takes the place of the shared one in a copy, so the options shared
        // by all workers stay unchanged.
        auto jobOptions = options;
        jobOptions.preset = job.preset.isNotEmpty() ? job.preset : options.preset;
        if (const auto reason = applySettings (processor, jobOptions); reason.isNotEmpty())
            return { Outcome::failed, reason };
        // Variation 0 is the unvaried render and gets no offsets.
        if (job.variation > 0)
            for (const auto& [id, offset] : variationOffsets (options.seed, job.variation, options.spread))
            {
                auto* parameter = processor.getParameterTree().getParameter (id);
                const auto& range = parameter->getNormalisableRange();
                const float present = parameter->convertFrom0to1 (parameter->getValue());
                // A stage that is off stays off: a variation only shades what the settings use.
                if (present <= range.start && range.start >= 0.0f)
                    continue;
                // The offset is in plain parameter units, and the result is clamped back into the
                // parameter's range.
                const float value = juce::jlimit (range.start, range.end, present + offset);
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
            }
        const auto lanes = resolveAutomation (processor, options);
        if (const auto* reason = std::get_if<juce::String> (&lanes))
            return { Outcome::failed, *reason };

        PendingOutputs pending;
        juce::String reason;
        const auto stagedOutput = pending.stage (job.output, reason);
        // Each stage is tried only while no earlier one has failed, so the first reason is the one
        // reported.
        const auto stagedSidecar = reason.isEmpty() ? pending.stage (sidecar, reason) : juce::File();
        const auto stagedPicture =
            reason.isEmpty() && picture != juce::File() ? pending.stage (picture, reason) : juce::File();
        if (reason.isEmpty() && state != juce::File())
        {
            // A RenderOptions whose only setting is saveState, pointed at the staged state file,
            // so saveSettings writes there and not to the final path.
            RenderOptions saving;
            saving.saveState = pending.stage (state, reason);
            if (reason.isEmpty())
                reason = saveSettings (processor, saving);
        }
        if (reason.isNotEmpty())
            return { Outcome::failed, reason };

        // Described before processing, so the sidecar records the parameters as they were set up
        // here.
        const auto description = describeRender (job, options, processor, input.rate);
        const double length = input.samples.getNumSamples() / input.rate;
        double reported = 0.0;
        auto rendered = process (
            processor, input, options, std::get<std::vector<Lane>> (lanes),
            [&] (double fraction)
            {
                // The callback reports a running fraction, so only the new part is added. With a
                // 10 s input, fractions of 0.3 and then 0.5 add 3 s and then 2 s.
                audioDone.fetch_add (fraction * length - reported);
                reported = fraction * length;
            },
            &stop);
        // Returns before commit, so none of this job's final outputs appear.
        if (stop)
            return { Outcome::stopped, {} };
        if (const auto matched = matchLoudness (rendered, options.loudness, options.truePeak);
            std::holds_alternative<juce::String> (matched))
            return { Outcome::failed, std::get<juce::String> (matched) };

        if (reason = writeWav (rendered, stagedOutput, options.format); reason.isNotEmpty())
            return { Outcome::failed, reason };
        if (stagedPicture != juce::File())
            if (reason = writeSpectrogram (rendered, job.output.getFileName(), stagedPicture); reason.isNotEmpty())
                return { Outcome::failed, reason };
        // The loudness written is measured from the audio after loudness matching, so it is the
        // level of the WAV that was written.
        if (! stagedSidecar.replaceWithText (sidecarText (description, measureLoudness (rendered))))
            return { Outcome::failed, "The sidecar " + sidecar.getFullPathName() + " could not be written." };
        if (reason = pending.commit(); reason.isNotEmpty())
            return { Outcome::failed, reason };
        // A rendered job may still carry a clip warning, which runBatch prints beside its name.
        return { Outcome::rendered, clipWarning (rendered, options.format) };
    }
}

juce::var describeRender (const Job& job, const RenderOptions& options, KSTNProcessor& processor, double rate)
{
    auto* root = new juce::DynamicObject();
    root->setProperty ("renderer", rendererVersion);
    root->setProperty ("input", job.input.getFullPathName());
    root->setProperty ("output", job.output.getFullPathName());
    root->setProperty ("preset", job.preset);
    // A seed is stored only for a variation, because only variations use it.
    root->setProperty ("seed", job.variation > 0 ? juce::var (options.seed) : juce::var());
    root->setProperty ("variation", job.variation);
    root->setProperty ("spread", options.spread);
    root->setProperty ("rate", rate);
    root->setProperty ("block", options.block);
    root->setProperty ("bpm", options.bpm);
    root->setProperty ("playing", options.playing);
    root->setProperty ("format", formatText (options.format));
    root->setProperty ("loudness", options.loudness ? juce::var (*options.loudness) : juce::var());
    root->setProperty ("truePeak", options.truePeak ? juce::var (*options.truePeak) : juce::var());
    juce::Array<juce::var> automation;
    for (const auto& lane : options.automation)
        automation.add (lane.text);
    root->setProperty ("automation", automation);

    auto* values = new juce::DynamicObject();
    auto* normalised = new juce::DynamicObject();
    for (const auto* id : KSTNParams::order)
    {
        auto* parameter = processor.getParameterTree().getParameter (id);
        values->setProperty (id, parameter->convertFrom0to1 (parameter->getValue()));
        // Stores each value twice: plain, for reading, and normalised, which optionsFromSidecar
        // and the audition page use to rebuild or compare the settings.
        normalised->setProperty (id, parameter->getValue());
    }
    root->setProperty ("parameters", values);
    root->setProperty ("normalised", normalised);
    return root;
}

juce::String sidecarText (juce::var sidecar, const Measured& measured)
{
    auto* values = new juce::DynamicObject();
    // A measurement that is missing is written as null, which the audition page reads back as
    // nullopt.
    values->setProperty ("integrated", measured.integratedLufs ? juce::var (*measured.integratedLufs) : juce::var());
    values->setProperty ("truePeak", measured.truePeakDbtp ? juce::var (*measured.truePeakDbtp) : juce::var());
    sidecar.getDynamicObject()->setProperty ("measured", values);
    return juce::JSON::toString (sidecar) + "\n";
}

juce::File sidecarFor (const juce::File& output)
{
    return output.getSiblingFile (output.getFileNameWithoutExtension() + sidecarSuffix);
}

// Returns one offset for each of five fixed parameters: noise in -1 … 1 times the reach times the
// spread. Noise 0.5 with reach 0.06 at spread 1 gives 0.03.
std::vector<std::pair<const char*, float>> variationOffsets (juce::int64 seed, int variation, double spread)
{
    // How far each may move at spread 1: about a third of a semitone of SIZE, a little of the others.
    struct Reach
    {
        const char* id;
        double amount;
    };
    static constexpr Reach reach[] = {
        { "size", 0.06 }, { "metal", 0.06 }, { "warble", 0.05 }, { "babble", 0.04 }, { "space", 0.06 }
    };
    std::vector<std::pair<const char*, float>> offsets;
    // The loop index is also the noise's parameter index, so reordering reach would change the
    // offsets of existing seeds.
    for (int i = 0; i < 5; ++i)
        offsets.emplace_back (reach[i].id,
                              static_cast<float> (unitNoise (seed, variation, i) * reach[i].amount * spread));
    return offsets;
}

std::variant<std::vector<Job>, juce::String> planBatch (const RenderOptions& options)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto wildcard = formats.getWildcardForAllFormats();

    // Each input with the folder its output mirrors below -o.
    std::vector<std::pair<juce::File, juce::String>> inputs;
    // With no inputs given, one empty File stands for the demo voice. It is not a directory, so it
    // goes in directly with no sub-folder.
    for (const auto& named : options.inputs.empty() ? std::vector<juce::File> { juce::File() } : options.inputs)
    {
        if (! named.isDirectory())
        {
            inputs.emplace_back (named, juce::String());
            continue;
        }
        // The sub-folder is the file's folder relative to the named one: "voices/a/b.wav" under
        // "voices" gives "a", so the output mirrors it below -o.
        auto found = named.findChildFiles (juce::File::findFiles, options.recursive, wildcard);
        found.sort();
        for (const auto& file : found)
            if (! sidecarFor (file).existsAsFile()) // a file with a sidecar is an earlier render, not a voice
                inputs.emplace_back (file, file.getParentDirectory().getRelativePathFrom (named));
    }
    if (inputs.empty())
        return juce::String ("The folders hold no audio files to render.");

    juce::StringArray presets;
    // "all" on its own expands to every factory program. Mixed with other names it is skipped, and
    // only those names are used.
    if (options.presets.size() == 1 && options.presets[0].equalsIgnoreCase ("all"))
        for (const auto& preset : KSTNPresets::all())
            presets.add (preset.name);
    for (const auto& text : options.presets)
    {
        if (text.equalsIgnoreCase ("all"))
            continue;
        const auto name = factoryProgram (text);
        if (! name)
            return juce::String ("There is no factory program \"" + text + "\"; --list shows the programs.");
        presets.add (*name);
    }

    auto pattern = options.namePattern;
    if (pattern.isEmpty())
        pattern = juce::String ("{name}-kestrion") + (presets.isEmpty() ? "" : "-{preset}")
            + (options.variations > 0 ? "-{variation}" : "");
    // Without these placeholders, several renders would get the same name; the duplicate check
    // below would catch that too, but less clearly.
    if (presets.size() > 1 && ! pattern.contains ("{preset}"))
        return juce::String ("With several presets the --name pattern needs {preset}.");
    if (options.variations > 1 && ! pattern.contains ("{variation}"))
        return juce::String ("With several variations the --name pattern needs {variation}.");
    if (inputs.size() > 1 && ! pattern.contains ("{name}"))
        return juce::String ("With several inputs the --name pattern needs {name}.");
    if (options.output.existsAsFile() && (inputs.size() > 1 || presets.size() > 1 || options.variations > 1))
        return juce::String ("With several renders -o names a folder, and " + options.output.getFullPathName()
                             + " is a file.");

    std::vector<Job> jobs;
    std::set<juce::String> names;
    const auto presetList = presets.isEmpty() ? juce::StringArray { juce::String() } : presets;
    for (const auto& [input, subFolder] : inputs)
        for (const auto& preset : presetList)
            for (int variation = options.variations > 0 ? 1 : 0; variation <= options.variations; ++variation)
            {
                const auto stem =
                    input == juce::File() ? juce::String ("kestrion-demo") : input.getFileNameWithoutExtension();
                const auto name = pattern.replace ("{name}", stem)
                                      .replace ("{preset}", presetSlug (preset))
                                      .replace ("{variation}", juce::String (variation).paddedLeft ('0', 3))
                    + ".wav";
                // Without -o, each render goes beside its input, and the demo voice goes to the
                // working directory.
                const auto folder = options.output != juce::File()
                    ? options.output.getChildFile (subFolder)
                    : (input == juce::File() ? juce::File::getCurrentWorkingDirectory() : input.getParentDirectory());
                Job job { input, folder.getChildFile (juce::File::createLegalFileName (name)), preset, variation };
                // Stops the plan before any render could replace one of the batch's own input
                // files.
                if (std::any_of (inputs.begin(), inputs.end(), [&] (const auto& in) { return in.first == job.output; }))
                    return juce::String ("A render would overwrite the input " + job.output.getFullPathName()
                                         + "; change -o or --name.");
                // Full paths are compared, so one output from two jobs is refused before anything
                // is written.
                if (! names.insert (job.output.getFullPathName()).second)
                    return juce::String ("Two renders would both be written to " + job.output.getFullPathName()
                                         + "; change --name.");
                jobs.push_back (job);
            }
    return jobs;
}

// Only the output folder comes from given; every other setting comes from the sidecar.
std::variant<RenderOptions, juce::String> optionsFromSidecar (const juce::File& sidecar, const RenderOptions& given)
{
    const auto json = juce::JSON::parse (sidecar.loadFileAsString());
    const auto* normalised = json["normalised"].getDynamicObject();
    if (normalised == nullptr || ! json["renderer"].toString().startsWith ("kestrion-render"))
        return juce::String ("The file " + sidecar.getFullPathName() + " is not a kestrion-render sidecar.");

    RenderOptions options;
    const auto input = json["input"].toString();
    if (input.isNotEmpty())
        options.inputs.push_back (juce::File (input));
    // A sidecar without an input path rebuilds the demo-voice render.
    options.input = options.inputs.empty() ? juce::File() : options.inputs.front();
    options.output = given.output != juce::File() ? given.output : juce::File (json["output"].toString());
    options.rate = (double) json["rate"];
    options.block = (int) json["block"];
    options.bpm = (double) json["bpm"];
    options.playing = (bool) json["playing"];
    const auto format = json["format"].toString();
    if (json["loudness"].isDouble() || json["loudness"].isInt())
        options.loudness = (double) json["loudness"];
    if (json["truePeak"].isDouble() || json["truePeak"].isInt())
        options.truePeak = (double) json["truePeak"];
    options.format = format == "s16" ? SampleFormat::s16 : format == "f32" ? SampleFormat::f32 : SampleFormat::s24;
    // The range tests are negated, so NaN fails them too and is refused.
    if (options.block < 1 || options.block > 65536 || ! (*options.rate >= 8000.0 && *options.rate <= 384000.0)
        || ! (options.bpm > 0.0))
        return juce::String ("The sidecar " + sidecar.getFullPathName()
                             + " holds a rate, block or tempo out of range.");

    juce::StringArray automation;
    if (const auto* lanes = json["automation"].getArray())
        for (const auto& lane : *lanes)
        {
            automation.add ("--automate");
            automation.add (lane.toString());
        }
    // The lanes are turned back into --automate arguments, so the usual parser checks and rebuilds
    // them.
    const auto parsed = parseRenderOptions (automation);
    if (const auto* reason = std::get_if<juce::String> (&parsed))
        return *reason;
    options.automation = std::get<RenderOptions> (parsed).automation;

    for (const auto* id : KSTNParams::order)
    {
        const auto value = normalised->getProperty (id);
        if (! value.isDouble() && ! value.isInt())
            return juce::String ("The sidecar " + sidecar.getFullPathName() + " has no value for " + id + ".");
        // Values are clamped to 0 … 1 so a hand-edited sidecar cannot push a parameter out of
        // range.
        options.exactValues.emplace_back (id, juce::jlimit (0.0f, 1.0f, (float) (double) value));
    }
    return options;
}

// Returns 1 when planning or the report check fails, or any job fails; 130 when interrupted; and 0
// otherwise.
int runBatch (const RenderOptions& options, const std::atomic<bool>& stop)
{
    const auto planned = planBatch (options);
    if (const auto* reason = std::get_if<juce::String> (&planned))
    {
        std::cerr << "kestrion-render: " << *reason << std::endl;
        return 1;
    }
    const auto& jobs = std::get<std::vector<Job>> (planned);
    if (options.report != juce::File())
        if (const auto reason = PendingOutputs::checkWritable (options.report); reason.isNotEmpty())
        {
            std::cerr << "kestrion-render: " << reason << std::endl;
            return 1;
        }

    // Each input's length is counted once per job that uses it, giving the total the progress bar
    // measures against.
    double audioTotal = 0.0;
    std::map<juce::String, double> durations;
    for (const auto& job : jobs)
    {
        auto& seconds = durations[job.input.getFullPathName()];
        if (seconds <= 0.0)
            seconds = job.input == juce::File() ? 5.8 : durationOf (job.input);
        audioTotal += seconds;
    }

    // planBatch never returns an empty list, so the lower limit of 1 thread always holds.
    const int threads =
        juce::jlimit (1, (int) jobs.size(), options.jobs > 0 ? options.jobs : juce::SystemStats::getNumCpus());
    std::vector<Outcome> outcomes (jobs.size());
    std::atomic<size_t> next { 0 };
    std::atomic<int> finished { 0 };
    std::atomic<double> audioDone { 0.0 };
    std::mutex printing;
    bool lineOpen = false;
    juce::String shownLine;

    // A report first clears any open progress line, so the message starts on a clean line; the
    // next progress tick draws the bar again.
    const auto report = [&] (const juce::String& line)
    {
        const std::scoped_lock lock (printing);
        if (lineOpen)
            std::cerr << "\r\x1b[K";
        lineOpen = false;
        std::cerr << "kestrion-render: " << line << std::endl;
    };

    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back (
            [&]
            {
                // stop is checked before each new job, so an interrupt lets the running jobs end
                // while unstarted ones stay stopped.
                for (size_t i = next++; i < jobs.size() && ! stop; i = next++)
                {
                    outcomes[i] = renderJob (jobs[i], options, stop, audioDone);
                    const auto name = jobs[i].output.getFileName();
                    if (outcomes[i].status == Outcome::failed)
                        report (name + " failed: " + outcomes[i].message);
                    else if (outcomes[i].status == Outcome::rendered && outcomes[i].message.isNotEmpty())
                        report (name + ": " + outcomes[i].message);
                    ++finished;
                }
            });

    const auto started = juce::Time::getMillisecondCounterHiRes();
    while (finished < (int) jobs.size() && ! stop)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        const double done = audioDone, elapsed = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        // With 30 s of 120 s done after 10 s, the fraction is 0.25, 6 of 24 cells fill, and 10 /
        // 0.25 - 10 gives "0:30" left. No estimate is shown until 2 % is done.
        const double fraction = audioTotal > 0.0 ? juce::jlimit (0.0, 1.0, done / audioTotal) : 0.0;
        constexpr int width = 24;
        const int filled = (int) std::lround (fraction * width);
        const auto line = "[" + juce::String::repeatedString ("#", filled)
            + juce::String::repeatedString (" ", width - filled) + "] " + juce::String (finished.load()) + "/"
            + juce::String ((int) jobs.size()) + " files, " + timeText (done) + " of " + timeText (audioTotal)
            + " audio"
            + (fraction > 0.02 ? ", about " + timeText (elapsed / fraction - elapsed) + " left" : juce::String());
        const std::scoped_lock lock (printing);
        // The line is redrawn only when it changed or after a report closed it.
        if (line != shownLine || ! lineOpen)
            std::cerr << "\r\x1b[K" << line << std::flush;
        shownLine = line;
        lineOpen = true;
    }
    for (auto& worker : workers)
        worker.join();
    if (lineOpen)
        std::cerr << "\r\x1b[K" << std::flush;

    int rendered = 0, skipped = 0, failed = 0, stopped = 0;
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        const auto& outcome = outcomes[i];
        if (outcome.status == Outcome::rendered)
            ++rendered;
        else if (outcome.status == Outcome::skipped)
            ++skipped;
        else if (outcome.status == Outcome::failed)
            ++failed;
        else
            ++stopped;
    }
    std::cout << "Rendered " << rendered << ", skipped " << skipped << " (already there), failed " << failed;
    if (stop)
        std::cout << ", not done " << stopped << " (interrupted)";
    std::cout << "." << std::endl;
    for (size_t i = 0; i < jobs.size(); ++i)
        if (outcomes[i].status == Outcome::failed)
            std::cout << "  failed: " << jobs[i].output.getFullPathName() << ": " << outcomes[i].message << std::endl;
    // An interrupted batch writes no page.
    if (stop)
        return 130;

    if (options.report != juce::File())
    {
        // A resumed batch shows everything its folders hold, earlier runs included; a fresh one, what it rendered.
        juce::Array<juce::File> sidecars;
        // When -o is a directory, the whole output tree is searched, and sidecarsIn looks in
        // sub-folders too.
        if (options.skipExisting)
        {
            std::set<juce::String> folders;
            for (const auto& job : jobs)
                folders.insert ((options.output.isDirectory() ? options.output : job.output.getParentDirectory())
                                    .getFullPathName());
            for (const auto& folder : folders)
                for (const auto& sidecar : sidecarsIn (juce::File (folder)))
                    sidecars.addIfNotAlreadyThere (sidecar);
        }
        else
            for (size_t i = 0; i < jobs.size(); ++i)
                if (outcomes[i].status == Outcome::rendered)
                    sidecars.add (sidecarFor (jobs[i].output));
        // Page warnings go through report, so they share the console lock and clear the progress
        // line.
        if (const auto reason = writeAuditionPage (options.report, sidecars, report); reason.isNotEmpty())
        {
            std::cerr << "kestrion-render: " << reason << std::endl;
            return 1;
        }
        std::cout << "Wrote " << options.report.getFullPathName() << std::endl;
    }
    // The page was written, but any failed job still makes the exit code 1.
    return failed > 0 ? 1 : 0;
}
}
