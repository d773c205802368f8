/*
 * Turns the command line's options into a rendered file. It brings a KSTNProcessor to the
 * requested state, reads the input (or the built-in demo voice), runs it through the processor
 * offline block by block, and writes a WAV. applySettings, resolveAutomation and saveSettings act
 * on the same processor the render uses, and each Lane keeps a pointer into that processor's
 * parameter tree. Every failure comes back as a one-sentence reason, either as the string half of
 * a variant or as a non-empty string where an empty one means success. process changes the
 * processor's bus layout, play head and realtime flag, and releases its resources when it ends.
 */
#include "Renderer.h"

#include "KestrionResources.h"
#include "core/Parameters.h"
#include "core/PluginProcessor.h"
#include "core/SafeXml.h"
#include "presets/PresetFile.h"
#include "presets/Presets.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>

namespace render
{
namespace
{
    // A transport that moves with the rendered audio, so tempo-locked effects see a real song.
    class RenderPlayHead : public juce::AudioPlayHead
    {
    public:
        // The rate must not be zero, since getPosition divides by it; the position starts at
        // sample zero.
        RenderPlayHead (double rateToUse, double bpmToUse, bool isPlaying)
            : rate (rateToUse),
              bpm (bpmToUse),
              playing (isPlaying)
        {
        }

        // Every time value comes from the sample count alone. At 48000 Hz and 120 bpm, position
        // 96000 gives 2 seconds and a PPQ position of 2 * 120 / 60 = 4 beats. No time signature or
        // bar position is set.
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            info.setTimeInSamples (position);
            info.setTimeInSeconds (static_cast<double> (position) / rate);
            info.setPpqPosition (static_cast<double> (position) / rate * bpm / 60.0);
            info.setIsPlaying (playing);
            return info;
        }

        // Called once after each processed block with that block's length, so the next block sees
        // its own start.
        void advance (int samples) { position += samples; }

    private:
        double rate, bpm;
        bool playing;
        juce::int64 position = 0;
    };

    // Turns user text into a plain value in the parameter's own units, and leaves the range check
    // to the caller. Booleans take on/true/yes/1 or off/false/no/0. Choices take a name, matched
    // without regard to case, or a decimal index, so "2" picks the third choice. Anything else
    // must be numeric.
    std::optional<float> parseValue (juce::RangedAudioParameter& parameter, const juce::String& text)
    {
        const auto lower = text.trim().toLowerCase();
        if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
        {
            if (lower == "on" || lower == "true" || lower == "yes" || lower == "1")
                return 1.0f;
            if (lower == "off" || lower == "false" || lower == "no" || lower == "0")
                return 0.0f;
            return std::nullopt;
        }
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
        {
            for (int i = 0; i < choice->choices.size(); ++i)
                if (lower == choice->choices[i].toLowerCase() || lower == juce::String (i))
                    return static_cast<float> (i);
            return std::nullopt;
        }
        // Only digits, signs, a point and e may appear, so text with units such as "3dB" or "50%"
        // is rejected rather than read as a bare number; "1e3" reads as 1000.
        if (lower.isEmpty() || ! lower.containsOnly ("0123456789.+-e"))
            return std::nullopt;
        return lower.getFloatValue();
    }

    // Lists every ID in KSTNParams::order, so the message shows each name the user could have
    // meant.
    juce::String unknownParameter (const juce::String& id)
    {
        juce::StringArray ids;
        for (const auto* known : KSTNParams::order)
            ids.add (known);
        return "Unknown parameter \"" + id + "\"; the parameters are " + ids.joinIntoString (", ") + ".";
    }

    // JUCE reads a WAV whose data chunk is cut short as if it went on in silence; this finds such a file
    // and says how much of the promised audio is really there. An empty string when the file is whole.
    juce::String truncation (const juce::File& file, const juce::AudioFormatReader& reader)
    {
        // Walks the RIFF chunks by hand. Any file that does not look like a WAV, or that cannot be
        // walked, counts as whole.
        juce::FileInputStream in (file);
        char riff[4] = {}, wave[4] = {};
        if (! in.openedOk() || in.read (riff, 4) != 4 || std::memcmp (riff, "RIFF", 4) != 0)
            return {};
        // Skips the four-byte RIFF size, which is not needed here.
        in.readInt();
        if (in.read (wave, 4) != 4 || std::memcmp (wave, "WAVE", 4) != 0)
            return {};
        while (! in.isExhausted())
        {
            char id[4] = {};
            if (in.read (id, 4) != 4)
                return {};
            // Read as unsigned 32 bits and then widened, so a chunk size above 2 GB does not turn
            // negative.
            const auto size = (juce::int64) (juce::uint32) in.readInt();
            if (std::memcmp (id, "data", 4) != 0)
            {
                // RIFF pads each chunk to an even length, so a chunk of size 7 takes 8 bytes.
                in.setPosition (in.getPosition() + size + (size & 1));
                continue;
            }
            // The frames actually present are the bytes from here to the end of the file divided
            // by the frame size. In stereo 24-bit a frame is 6 bytes, so 600000 bytes give 100000
            // frames, and a header promising 120000 yields the message. A zero frame size counts
            // as whole.
            const auto frameBytes = (juce::int64) reader.numChannels * (reader.bitsPerSample / 8);
            const auto present =
                frameBytes > 0 ? (file.getSize() - in.getPosition()) / frameBytes : reader.lengthInSamples;
            if (present >= reader.lengthInSamples)
                return {};
            return "The input file " + file.getFullPathName() + " is cut short: its header promises "
                + juce::String (reader.lengthInSamples) + " samples but it holds only " + juce::String (present) + ".";
        }
        return {};
    }

    // For a choice with three entries this gives "0-2 or " followed by their names; for other
    // numeric parameters it gives the plain range's start and end.
    juce::String rangeText (juce::RangedAudioParameter& parameter)
    {
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
            return "0-" + juce::String (choice->choices.size() - 1) + " or " + choice->choices.joinIntoString (", ");
        if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
            return "on or off";
        const auto& range = parameter.getNormalisableRange();
        return juce::String (range.start) + " to " + juce::String (range.end);
    }
}

// Needs at least one point, taken in time order. Before the first point it holds the first value,
// and after the last it holds the last. Between (0 s, 0) and (2 s, 10), at 0.5 s a smooth lane
// gives 0 + 10 * 0.25 = 2.5, while a stepped lane keeps 0 until 2 s.
float Lane::valueAt (double seconds) const
{
    if (seconds <= points.front().first)
        return points.front().second;
    for (size_t i = 1; i < points.size(); ++i)
    {
        const auto& [t1, v1] = points[i];
        // Exactly at a point's time the loop moves on, and the next segment starts from that
        // point's own value.
        if (seconds >= t1)
            continue;
        const auto& [t0, v0] = points[i - 1];
        if (stepped)
            return v0;
        return v0 + (v1 - v0) * static_cast<float> ((seconds - t0) / (t1 - t0));
    }
    return points.back().second;
}

// Each point is checked against the parameter's plain range, and the first bad ID or value ends
// the whole call. Values stay plain here and are turned into 0..1 only while rendering. The lanes
// point into the processor's tree, so they stay valid only while that processor does.
std::variant<std::vector<Lane>, juce::String> resolveAutomation (KSTNProcessor& processor, const RenderOptions& options)
{
    std::vector<Lane> lanes;
    for (const auto& automation : options.automation)
    {
        Lane lane;
        lane.parameter = processor.getParameterTree().getParameter (automation.id.toLowerCase());
        if (lane.parameter == nullptr)
            return unknownParameter (automation.id);
        // Discrete and boolean parameters jump from point to point instead of gliding between
        // them.
        lane.stepped = lane.parameter->isDiscrete() || lane.parameter->isBoolean();
        for (const auto& [seconds, text] : automation.points)
        {
            const auto value = parseValue (*lane.parameter, text);
            const auto& range = lane.parameter->getNormalisableRange();
            if (! value || *value < range.start || *value > range.end)
                return juce::String ("The value \"" + text + "\" is not valid for " + automation.id.toLowerCase() + " ("
                                     + rangeText (*lane.parameter) + ").");
            lane.points.emplace_back (seconds, *value);
        }
        lanes.push_back (std::move (lane));
    }
    return lanes;
}

// Steps run in a fixed order: session chunk, preset file, factory program, single settings, then
// exact sidecar values. Each later step overrides the earlier ones, so a setting beats a preset.
// The first failure returns at once and leaves the steps before it applied.
juce::String applySettings (KSTNProcessor& processor, const RenderOptions& options)
{
    if (options.stateIn != juce::File())
    {
        juce::MemoryBlock chunk;
        if (! options.stateIn.loadFileAsData (chunk))
            return "The session chunk " + options.stateIn.getFullPathName() + " could not be read.";
        // The chunk is parsed and its root tag checked before setStateInformation sees it, so an
        // unrelated file produces a message instead of being loaded.
        const auto xml = kstn::xmlFromBinarySafely (chunk.getData(), (int) chunk.getSize());
        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("Kestrion"))
            return "The file " + options.stateIn.getFullPathName() + " is not a Vantrel Kestrion Effect session chunk.";
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    }

    if (options.presetFile != juce::File())
        if (const auto outcome = KSTNPresetFile::load (processor, options.presetFile); ! outcome.ok)
            return outcome.message;

    if (options.preset.isNotEmpty())
    {
        const auto& presets = KSTNPresets::all();
        int index = -1;
        // Text made only of digits is an index, so "07" means 7. Otherwise the name must match a
        // program's full name, or the part after its first " / ", without regard to case. The loop
        // stops at the first match.
        if (options.preset.containsOnly ("0123456789"))
            index = options.preset.getIntValue();
        for (int i = 0; i < (int) presets.size() && index < 0; ++i)
            if (presets[(size_t) i].name.equalsIgnoreCase (options.preset)
                || presets[(size_t) i]
                       .name.fromFirstOccurrenceOf (" / ", false, false)
                       .equalsIgnoreCase (options.preset))
                index = i;
        if (index < 0 || index >= (int) presets.size())
            return "There is no factory program \"" + options.preset + "\"; --list shows the programs.";
        processor.setCurrentProgram (index);
    }

    auto& tree = processor.getParameterTree();
    for (const auto& [id, text] : options.settings)
    {
        auto* parameter = tree.getParameter (id.toLowerCase());
        if (parameter == nullptr)
            return unknownParameter (id);
        const auto value = parseValue (*parameter, text);
        const auto& range = parameter->getNormalisableRange();
        if (! value || *value < range.start || *value > range.end)
            return "The value \"" + text + "\" is not valid for " + id.toLowerCase() + " (" + rangeText (*parameter)
                + ").";
        // The checked plain value is normalised, because setValueNotifyingHost takes a 0..1 value.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (*value));
    }

    // These IDs are used exactly as given, not lowercased, and their values are applied unchecked,
    // so the sidecar's normalised values arrive unchanged and last.
    for (const auto& [id, normalised] : options.exactValues)
    {
        auto* parameter = tree.getParameter (id);
        if (parameter == nullptr)
            return unknownParameter (id);
        parameter->setValueNotifyingHost (normalised);
    }
    return {};
}

// Saves the user preset first, then the session chunk. The chunk goes to a temporary file and
// replaces the target only after a complete write.
juce::String saveSettings (KSTNProcessor& processor, const RenderOptions& options)
{
    if (options.savePreset != juce::File())
        if (const auto outcome = KSTNPresetFile::save (processor, options.savePreset); ! outcome.ok)
            return outcome.message;

    if (options.saveState != juce::File())
    {
        juce::MemoryBlock chunk;
        processor.getStateInformation (chunk);
        juce::TemporaryFile temporary (options.saveState);
        if (! temporary.getFile().replaceWithData (chunk.getData(), chunk.getSize())
            || ! temporary.overwriteTargetFileWithTemporary())
            return "The session chunk " + options.saveState.getFullPathName() + " could not be written.";
    }
    return {};
}

// Dereferences each parameter without a check, so every ID in KSTNParams::order must exist in the
// tree. IDs are padded to eight columns.
juce::String describeSettings (KSTNProcessor& processor)
{
    juce::String text;
    for (const auto* id : KSTNParams::order)
    {
        auto* parameter = processor.getParameterTree().getParameter (id);
        text << juce::String (id).paddedRight (' ', 8) << parameter->getCurrentValueAsText() << "\n";
    }
    text << "program " << processor.getProgramName (processor.getCurrentProgram()) << "\n";
    return text;
}

juce::String describeParameters (KSTNProcessor& processor)
{
    juce::String text = "Parameters (ID: range, default):\n";
    auto& tree = processor.getParameterTree();
    for (const auto* id : KSTNParams::order)
    {
        auto* parameter = tree.getParameter (id);
        // The default is shown by turning the default normalised value back into text of at most
        // 32 characters.
        text << "  " << juce::String (id).paddedRight (' ', 8) << rangeText (*parameter) << ", default "
             << parameter->getText (parameter->getDefaultValue(), 32) << "\n";
    }
    text << "Factory programs (--preset NAME or INDEX):\n";
    const auto& presets = KSTNPresets::all();
    for (size_t i = 0; i < presets.size(); ++i)
        text << "  " << juce::String ((int) i).paddedLeft (' ', 2) << "  " << presets[i].name << "\n";
    return text;
}

// An empty file means the embedded demo voice, read from memory. Checks, in order: the file exists
// and can be read, it has one or two channels, it is not cut short (real files only), and its
// length is above zero and at most half of int's maximum. The whole input is then read into a
// float buffer.
std::variant<Audio, juce::String> loadInput (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::unique_ptr<juce::AudioFormatReader> reader;
    if (file == juce::File())
        reader.reset (formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (
            KestrionResources::demovoice_wav, KestrionResources::demovoice_wavSize, false)));
    else if (! file.existsAsFile())
        return juce::String ("The input file " + file.getFullPathName() + " does not exist.");
    else
        reader.reset (formats.createReaderFor (file));

    if (reader == nullptr)
        return juce::String ("The input file " + file.getFullPathName()
                             + " could not be read (a WAV or AIFF file is needed).");
    if (reader->numChannels < 1 || reader->numChannels > 2)
        return juce::String ("The input has " + juce::String (reader->numChannels)
                             + " channels; only mono and stereo are supported.");
    if (file != juce::File())
        if (const auto reason = truncation (file, *reader); reason.isNotEmpty())
            return reason;
    if (reader->lengthInSamples <= 0 || reader->lengthInSamples > (juce::int64) std::numeric_limits<int>::max() / 2)
        return juce::String ("The input file holds no audio, or too much to render at once.");

    Audio audio;
    audio.rate = reader->sampleRate;
    audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    // The two trailing flags let the reader fill the left and right channels from the file.
    reader->read (&audio.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return audio;
}

// Each channel is converted separately with a fresh interpolator. Going from 44100 to 48000 Hz,
// the ratio is 0.91875, and 44100 input samples give ceil(44100 / 0.91875) = 48000 output samples.
Audio resample (const Audio& audio, double newRate)
{
    if (newRate == audio.rate)
        return audio;
    const double ratio = audio.rate / newRate;
    const int outLength = (int) std::ceil (audio.samples.getNumSamples() / ratio);
    Audio result;
    result.rate = newRate;
    result.samples.setSize (audio.samples.getNumChannels(), outLength);
    for (int c = 0; c < audio.samples.getNumChannels(); ++c)
    {
        // Pad the input so the interpolator never reads past its end.
        juce::AudioBuffer<float> padded (1, audio.samples.getNumSamples() + 512);
        padded.clear();
        padded.copyFrom (0, 0, audio.samples, c, 0, audio.samples.getNumSamples());
        juce::WindowedSincInterpolator interpolator;
        interpolator.process (ratio, padded.getReadPointer (0), result.samples.getWritePointer (c), outLength);
    }
    return result;
}

// Sets a bus layout that matches the input's channel count, prepares the processor at the input's
// rate and block size, and feeds it the input followed by silence for the tail. When cancel is set
// the loop stops at the next block boundary. progress receives the fraction done after each block.
Audio process (KSTNProcessor& processor, const Audio& input, const RenderOptions& options,
               const std::vector<Lane>& automation, const std::function<void (double)>& progress,
               const std::atomic<bool>* cancel)
{
    const int channels = input.samples.getNumChannels();
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);

    // A host plays automation by setting the parameter between blocks, without gestures, and only
    // when the value moves.
    const auto automate = [&] (int start)
    {
        for (const auto& lane : automation)
        {
            // Automation is applied only at block starts, so values change in block-sized steps:
            // 512 samples at 48 kHz is about 10.7 ms.
            const float target = lane.parameter->convertTo0to1 (lane.valueAt (start / input.rate));
            if (target != lane.parameter->getValue())
                lane.parameter->setValueNotifyingHost (target);
        }
    };
    // The first values are in place before prepare, so the render starts on them without a ramp.
    automate (0);

    const int block = options.block;
    // An offline bounce, as far as the processor can tell: faster than real time, every sample kept.
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (input.rate, block);
    processor.prepareToPlay (input.rate, block);

    RenderPlayHead playHead (input.rate, options.bpm, options.playing);
    processor.setPlayHead (&playHead);

    // Latency and tail are read only after prepareToPlay, so they match the rate and block size
    // just set.
    const int latency = processor.getLatencySamples();
    const int inputLength = input.samples.getNumSamples();
    // A 2.5 s tail at 48 kHz adds 120000 samples of silent input, which lets reverbs and delays
    // ring out.
    const int tail = (int) std::ceil (processor.getTailLengthSeconds() * input.rate);
    const int total = inputLength + tail;

    Audio output;
    output.rate = input.rate;
    output.samples.setSize (channels, total - latency);

    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    for (int start = 0; start < total && (cancel == nullptr || ! cancel->load()); start += block)
    {
        // The last block may be shorter than the block size.
        const int n = std::min (block, total - start);
        automate (start);
        // Keeps the buffer's memory while its length changes, then zeroes it, so any part past the
        // input's end feeds the tail with silence.
        buffer.setSize (channels, n, false, false, true);
        buffer.clear();
        const int fromInput = juce::jlimit (0, n, inputLength - start);
        for (int c = 0; c < channels; ++c)
            if (fromInput > 0)
                buffer.copyFrom (c, 0, input.samples, c, start, fromInput);

        processor.processBlock (buffer, midi);
        playHead.advance (n);

        // Drop the first `latency` samples so the output lines up with the input.
        const int keepFrom = std::max (0, latency - start);
        const int destination = start + keepFrom - latency;
        for (int c = 0; c < channels && keepFrom < n; ++c)
            output.samples.copyFrom (c, destination, buffer, c, keepFrom, n - keepFrom);

        if (progress)
            progress ((double) (start + n) / total);
    }
    // Detaches the local play head before it goes out of scope.
    processor.setPlayHead (nullptr);
    processor.releaseResources();
    return output;
}

// In integer formats, every sample at or above 1.0 counts as clipped. In float, only samples
// exactly at 1.0 count. The f32 hint appears only when an integer format is chosen and the peak
// goes beyond 1.0: a peak of 1.2 reads as about 1.6 dBFS.
juce::String clipWarning (const Audio& audio, SampleFormat format)
{
    // The processor itself stops at full scale, so a sample there was clipped in every format; only a
    // float file keeps what goes beyond it.
    int clipped = 0;
    float peak = 0.0f;
    for (int c = 0; c < audio.samples.getNumChannels(); ++c)
    {
        const float* x = audio.samples.getReadPointer (c);
        for (int k = 0; k < audio.samples.getNumSamples(); ++k)
        {
            peak = std::max (peak, std::abs (x[k]));
            if (std::abs (x[k]) >= 1.0f && (format != SampleFormat::f32 || std::abs (x[k]) == 1.0f))
                ++clipped;
        }
    }
    if (clipped == 0)
        return {};
    const bool floatWouldKeep = format != SampleFormat::f32 && peak > 1.0f;
    return juce::String (clipped) + " samples reach full scale (peak "
        + juce::String (juce::Decibels::gainToDecibels (peak), 1) + " dBFS) and are clipped; lower OUTPUT"
        + (floatWouldKeep ? " or use --format f32" : "") + " to keep them.";
}

// Creates the folder first. The WAV is written to a temporary file beside the target, and the
// target is replaced only after the writer has closed.
juce::String writeWav (const Audio& audio, const juce::File& file, SampleFormat format)
{
    if (! file.getParentDirectory().createDirectory())
        return "The folder " + file.getParentDirectory().getFullPathName() + " could not be created.";

    juce::TemporaryFile temporary (file);
    {
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            return "The output file " + file.getFullPathName() + " could not be written.";
        juce::WavAudioFormat wav;
        // If createWriterFor fails, this pointer still owns the stream and deletes it on return.
        std::unique_ptr<juce::OutputStream> streamForWriter (stream.release());
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (streamForWriter.get(), audio.rate,
                                                                              (unsigned) audio.samples.getNumChannels(),
                                                                              format == SampleFormat::s16       ? 16
                                                                                  : format == SampleFormat::s24 ? 24
                                                                                                                : 32,
                                                                              {}, 0));
        if (writer == nullptr)
            return "The output file " + file.getFullPathName() + " could not be written.";
        streamForWriter.release(); // the writer owns the stream now
        // A write failure returns before the temporary file can replace the target, so an older
        // file of that name stays as it was.
        if (! writer->writeFromAudioSampleBuffer (audio.samples, 0, audio.samples.getNumSamples()))
            return "Writing " + file.getFullPathName() + " failed (is the disk full?).";
    }
    if (! temporary.overwriteTargetFileWithTemporary())
        return "The output file " + file.getFullPathName() + " could not be replaced.";
    return {};
}
}
