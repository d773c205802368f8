/*
 * Builds the audition page from a set of render sidecars. Each sidecar is checked and paired with
 * the WAV beside it, and any missing loudness figures or spectrograms are made from that WAV on
 * every core. Each render's parameter changes are found by comparing its normalised values with
 * those of its preset. Renders are then grouped by the input they came from, each group gets a
 * picture of its input, and the whole set is written as JSON into the page template. Warnings from
 * any thread reach the caller's callback one at a time, and the page file is staged and committed
 * only after all of this is done.
 */
#include "AuditionPage.h"

#include "AuditionPageTemplate.h"
#include "Loudness.h"
#include "PendingOutputs.h"
#include "Spectrogram.h"

#include "core/Parameters.h"
#include "core/PluginProcessor.h"
#include "presets/Presets.h"

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace render
{
namespace
{
    // Must match the suffix that Batch.cpp's sidecarFor appends, because the WAV name is found by
    // cutting this suffix off: "take-kestrion.kestrion.json" gives "take-kestrion.wav".
    constexpr const char* sidecarSuffix = ".kestrion.json";

    // A preset's normalised values, the baseline a render's own changes are shown against.
    class PresetValues
    {
    public:
        // The first call for a preset builds a processor, selects the program whose name matches,
        // and caches all of its parameter values. Later calls return the cached map; std::map
        // keeps references stable, so the returned reference stays valid while more presets are
        // added. A name that matches no program leaves the baseline as the freshly built
        // processor's own values.
        const std::map<juce::String, float>& of (const juce::String& preset)
        {
            auto found = cache.find (preset);
            if (found != cache.end())
                return found->second;
            KSTNProcessor fresh;
            const auto& presets = KSTNPresets::all();
            for (size_t i = 0; i < presets.size(); ++i)
                if (presets[i].name == preset)
                    fresh.setCurrentProgram ((int) i);
            auto& values = cache[preset];
            for (const auto* id : KSTNParams::order)
                values[id] = fresh.getParameterTree().getParameter (id)->getValue();
            return values;
        }

        // A separate processor, used only for parameter names and value text, so those lookups do
        // not depend on which preset's processor was built last.
        juce::AudioProcessorParameter* parameter (const char* id) { return names.getParameterTree().getParameter (id); }

    private:
        std::map<juce::String, std::map<juce::String, float>> cache;
        KSTNProcessor names;
    };

    // A path the page links to: relative to the page's folder, always with forward slashes.
    juce::String linkFrom (const juce::File& folder, const juce::File& file)
    {
        // Paths are relative so the page keeps working when its folder is moved; backslashes are
        // turned into forward slashes so the links also work on Windows.
        return file.getRelativePathFrom (folder).replaceCharacter ('\\', '/');
    }

    juce::var number (std::optional<double> value)
    {
        // Rounds to two decimals, so -14.237 becomes -14.24. A missing value becomes a void var,
        // which the JSON shows as null.
        return value ? juce::var (std::round (*value * 100.0) / 100.0) : juce::var();
    }

    std::optional<double> optionalNumber (const juce::var& value)
    {
        // Anything that is not a number, such as null or a missing key, becomes nullopt rather
        // than zero.
        return value.isDouble() || value.isInt() ? std::optional<double> ((double) value) : std::nullopt;
    }

    // The JSON text made safe to sit inside an HTML script element: no markup character survives, so
    // no file name can close the element or start another.
    juce::String scriptSafe (const juce::String& json)
    {
        return json.replace ("&", "\\u0026").replace ("<", "\\u003c").replace (">", "\\u003e");
    }

    // One input's entry on the page. It holds that input's rendered rows, the first render, whose
    // folder receives the input's picture, and the path of that picture.
    struct Group
    {
        juce::File input;
        juce::Array<juce::var> rows;
        juce::File firstOutput, picture;
    };

    // Runs work(0 … count-1) on one thread per core.
    template <typename Work>
    void inParallel (size_t count, Work&& work)
    {
        // A shared counter hands out indices, so each index is run exactly once and faster threads
        // simply take more of them. Work must be safe to call concurrently for different indices.
        std::atomic<size_t> next { 0 };
        std::vector<std::thread> threads;
        const auto cores = (size_t) std::max (1, juce::SystemStats::getNumCpus());
        // No more threads than items; with zero items no thread starts and the function returns at
        // once.
        for (size_t t = 0; t < std::min (cores, count); ++t)
            threads.emplace_back (
                [&]
                {
                    for (size_t i = next++; i < count; i = next++)
                        work (i);
                });
        for (auto& thread : threads)
            thread.join();
    }
}

juce::File spectrogramFor (const juce::File& output)
{
    return output.getSiblingFile (output.getFileNameWithoutExtension() + ".kestrion.png");
}

juce::Array<juce::File> sidecarsIn (const juce::File& folder)
{
    // Searches recursively and sorts, so the page order does not depend on the order the file
    // system lists entries.
    auto found = folder.findChildFiles (juce::File::findFiles, true, juce::String ("*") + sidecarSuffix);
    found.sort();
    return found;
}

juce::String writeAuditionPage (const juce::File& page, const juce::Array<juce::File>& sidecars,
                                const std::function<void (const juce::String&)>& warn)
{
    // Links on the page are computed relative to this folder.
    const auto folder = page.getParentDirectory();
    std::mutex warning;
    // Called from both parallel passes, so the lock makes sure the caller's warn runs for one
    // message at a time.
    const auto warnOnce = [&] (const juce::String& text)
    {
        const std::scoped_lock lock (warning);
        warn (text);
    };

    // A sidecar that passed the checks, the WAV beside it, its parsed JSON and its loudness
    // figures. usable is cleared when that WAV cannot be loaded.
    struct Render
    {
        juce::File sidecar, output;
        juce::var json;
        Measured measured;
        bool usable = true;
    };
    std::vector<Render> renders;
    for (const auto& sidecar : sidecars)
    {
        const auto json = juce::JSON::parse (sidecar.loadFileAsString());
        // The same test that optionsFromSidecar applies: the file needs a normalised object and a
        // renderer name starting with kestrion-render.
        if (json["normalised"].getDynamicObject() == nullptr
            || ! json["renderer"].toString().startsWith ("kestrion-render"))
        {
            warnOnce ("The file " + sidecar.getFullPathName()
                      + " is not a kestrion-render sidecar; the page leaves it out.");
            continue;
        }
        // The render sits beside its sidecar wherever the folder has moved since.
        const auto output = sidecar.getSiblingFile (
            sidecar.getFileName().dropLastCharacters ((int) std::strlen (sidecarSuffix)) + ".wav");
        if (! output.existsAsFile())
        {
            warnOnce ("The render " + output.getFullPathName() + " is missing; the page leaves it out.");
            continue;
        }
        // The measured figures come from the sidecar when it has them; the parallel pass below
        // replaces them only when the sidecar has no measured object.
        renders.push_back (
            { sidecar,
              output,
              json,
              { optionalNumber (json["measured"]["integrated"]), optionalNumber (json["measured"]["truePeak"]) } });
    }

    // Rendered before the page existed: measured and drawn now from the WAV, on every core.
    inParallel (renders.size(),
                [&] (size_t i)
                {
                    auto& render = renders[i];
                    const auto picture = spectrogramFor (render.output);
                    const bool unmeasured = ! render.json["measured"].isObject();
                    // A render that already has both its measurements and its picture needs no
                    // decoding.
                    if (! unmeasured && picture.existsAsFile())
                        return;
                    // The vector is not resized during this pass, so each thread may write to its
                    // own element without locking.
                    auto loaded = loadInput (render.output);
                    if (const auto* reason = std::get_if<juce::String> (&loaded))
                    {
                        warnOnce (*reason + " The page leaves it out.");
                        render.usable = false;
                        return;
                    }
                    const auto& audio = std::get<Audio> (loaded);
                    if (unmeasured)
                        render.measured = measureLoudness (audio);
                    if (! picture.existsAsFile())
                        if (const auto reason = writeSpectrogram (audio, render.output.getFileName(), picture);
                            reason.isNotEmpty())
                            warnOnce (reason);
                });

    // Used only on this thread, because its cache is not locked.
    PresetValues presets;
    std::map<juce::String, Group> groups; // by the input's path, so the page lists inputs in name order
    for (const auto& render : renders)
    {
        if (! render.usable)
            continue;
        const auto& json = render.json;
        const auto* normalised = json["normalised"].getDynamicObject();
        const auto preset = json["preset"].toString();
        const auto& baseline = presets.of (preset);
        juce::Array<juce::var> changes;
        for (const auto* id : KSTNParams::order)
        {
            // A render differs from its preset only where a normalised value is more than 1e-5
            // away; each such value is listed as the parameter's name and its text.
            const float value = (float) (double) normalised->getProperty (id);
            if (std::abs (value - baseline.at (id)) < 1.0e-5f)
                continue;
            auto* parameter = presets.parameter (id);
            changes.add (parameter->getName (64) + " " + parameter->getText (value, 64));
        }
        if (const auto* lanes = json["automation"].getArray())
            for (const auto& lane : *lanes)
                changes.add ("automated " + lane.toString());

        const auto picture = spectrogramFor (render.output);
        auto* row = new juce::DynamicObject();
        row->setProperty ("name", render.output.getFileName());
        row->setProperty ("audio", linkFrom (folder, render.output));
        row->setProperty ("spectrogram", picture.existsAsFile() ? juce::var (linkFrom (folder, picture)) : juce::var());
        row->setProperty ("sidecar", linkFrom (folder, render.sidecar));
        row->setProperty ("preset", preset);
        row->setProperty ("variation", (int) json["variation"]);
        row->setProperty ("changes", changes);
        row->setProperty ("lufs", number (render.measured.integratedLufs));
        row->setProperty ("truePeak", number (render.measured.truePeakDbtp));

        const auto inputPath = json["input"].toString();
        // The key is the input path as the sidecar stored it, so renders from one input gather
        // together even when they sit in different folders. An empty path stands for the built-in
        // demo voice.
        auto& group = groups[inputPath];
        // The first row of a group sets its input file and the first render, whose folder receives
        // the input's picture.
        if (group.rows.isEmpty())
        {
            group.input = inputPath.isEmpty() ? juce::File() : juce::File (inputPath);
            group.firstOutput = render.output;
        }
        group.rows.add (juce::var (row));
    }

    // Each input's own picture goes beside its first render: inputs may sit in a folder we must not write.
    std::vector<Group*> groupOrder;
    // std::map nodes never move, so pointers to groups stay valid while the parallel pass below
    // works through them.
    for (auto& [path, group] : groups)
    {
        const auto stem =
            group.input == juce::File() ? juce::String ("kestrion-demo") : group.input.getFileNameWithoutExtension();
        group.picture =
            group.firstOutput.getSiblingFile (juce::File::createLegalFileName (stem + ".input.kestrion.png"));
        groupOrder.push_back (&group);
    }
    inParallel (groupOrder.size(),
                [&] (size_t i)
                {
                    const auto& group = *groupOrder[i];
                    // An existing picture is kept. A named input that has since vanished is
                    // skipped; the demo voice, whose File is empty, goes on to loadInput.
                    if (group.picture.existsAsFile() || (group.input != juce::File() && ! group.input.existsAsFile()))
                        return;
                    auto loaded = loadInput (group.input);
                    const auto* failed = std::get_if<juce::String> (&loaded);
                    const auto reason = failed != nullptr
                        ? *failed
                        : writeSpectrogram (std::get<Audio> (loaded), "Input", group.picture);
                    if (reason.isNotEmpty())
                        warnOnce (reason);
                });

    juce::Array<juce::var> groupList;
    for (const auto* listed : groupOrder)
    {
        const auto& group = *listed;
        const auto& picture = group.picture;
        // The demo voice has no file to link, so its entry keeps a null audio link even though it
        // counts as present.
        const bool inputThere = group.input == juce::File() || group.input.existsAsFile();
        auto* entry = new juce::DynamicObject();
        entry->setProperty (
            "name", group.input == juce::File() ? juce::String ("the built-in demo voice") : group.input.getFileName());
        entry->setProperty ("audio",
                            group.input != juce::File() && inputThere ? juce::var (linkFrom (folder, group.input))
                                                                      : juce::var());
        entry->setProperty ("spectrogram",
                            picture.existsAsFile() ? juce::var (linkFrom (folder, picture)) : juce::var());
        entry->setProperty ("rows", group.rows);
        groupList.add (juce::var (entry));
    }

    auto* data = new juce::DynamicObject();
    data->setProperty ("groups", groupList);
    // The JSON replaces the {{DATA}} placeholder in the template; scriptSafe stops file names from
    // breaking out of the script element.
    const auto html = juce::String::fromUTF8 (auditionPageTemplate)
                          .replace ("{{DATA}}", scriptSafe (juce::JSON::toString (juce::var (data), true)));

    // Written last and moved into place whole, like every other output.
    if (const auto reason = PendingOutputs::checkWritable (page); reason.isNotEmpty())
        return reason;
    PendingOutputs pending;
    juce::String reason;
    // The page text is written to the staged file, and commit moves it into place, so a failed
    // write never leaves a half-written page.
    const auto staged = pending.stage (page, reason);
    if (reason.isNotEmpty())
        return reason;
    if (! staged.replaceWithText (html, false, false, "\n"))
        return "The page " + page.getFullPathName() + " could not be written.";
    return pending.commit();
}
}
