#include "Renderer.h"

#include "KestrionResources.h"
#include "core/Parameters.h"
#include "core/PluginProcessor.h"
#include "core/SafeXml.h"
#include "presets/PresetFile.h"
#include "presets/Presets.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace render
{
namespace
{
    // A transport that moves with the rendered audio, so tempo-locked effects see a real song.
    class RenderPlayHead : public juce::AudioPlayHead
    {
    public:
        RenderPlayHead (double rateToUse, double bpmToUse, bool isPlaying)
            : rate (rateToUse), bpm (bpmToUse), playing (isPlaying) {}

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

        void advance (int samples) { position += samples; }

    private:
        double rate, bpm;
        bool playing;
        juce::int64 position = 0;
    };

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
        if (lower.isEmpty() || ! lower.containsOnly ("0123456789.+-e"))
            return std::nullopt;
        return lower.getFloatValue();
    }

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

juce::String applySettings (KSTNProcessor& processor, const RenderOptions& options)
{
    if (options.stateIn != juce::File())
    {
        juce::MemoryBlock chunk;
        if (! options.stateIn.loadFileAsData (chunk))
            return "The session chunk " + options.stateIn.getFullPathName() + " could not be read.";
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
        if (options.preset.containsOnly ("0123456789"))
            index = options.preset.getIntValue();
        for (int i = 0; i < (int) presets.size() && index < 0; ++i)
            if (presets[(size_t) i].name.equalsIgnoreCase (options.preset)
                || presets[(size_t) i].name.fromFirstOccurrenceOf (" / ", false, false).equalsIgnoreCase (options.preset))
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
        {
            juce::StringArray ids;
            for (const auto* known : KSTNParams::order)
                ids.add (known);
            return "Unknown parameter \"" + id + "\"; the parameters are " + ids.joinIntoString (", ") + ".";
        }
        const auto value = parseValue (*parameter, text);
        const auto& range = parameter->getNormalisableRange();
        if (! value || *value < range.start || *value > range.end)
            return "The value \"" + text + "\" is not valid for " + id.toLowerCase() + " (" + rangeText (*parameter) + ").";
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (*value));
    }
    return {};
}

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
        text << "  " << juce::String (id).paddedRight (' ', 8) << rangeText (*parameter) << ", default "
             << parameter->getText (parameter->getDefaultValue(), 32) << "\n";
    }
    text << "Factory programs (--preset NAME or INDEX):\n";
    const auto& presets = KSTNPresets::all();
    for (size_t i = 0; i < presets.size(); ++i)
        text << "  " << juce::String ((int) i).paddedLeft (' ', 2) << "  " << presets[i].name << "\n";
    return text;
}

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
        return juce::String ("The input file " + file.getFullPathName() + " could not be read (a WAV or AIFF file is needed).");
    if (reader->numChannels < 1 || reader->numChannels > 2)
        return juce::String ("The input has " + juce::String (reader->numChannels) + " channels; only mono and stereo are supported.");
    if (reader->lengthInSamples <= 0 || reader->lengthInSamples > (juce::int64) std::numeric_limits<int>::max() / 2)
        return juce::String ("The input file holds no audio, or too much to render at once.");

    Audio audio;
    audio.rate = reader->sampleRate;
    audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return audio;
}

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

Audio process (KSTNProcessor& processor, const Audio& input, const RenderOptions& options,
               const std::function<void (double)>& progress)
{
    const int channels = input.samples.getNumChannels();
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);

    const int block = options.block;
    processor.setRateAndBufferSizeDetails (input.rate, block);
    processor.prepareToPlay (input.rate, block);

    RenderPlayHead playHead (input.rate, options.bpm, options.playing);
    processor.setPlayHead (&playHead);

    const int latency = processor.getLatencySamples();
    const int inputLength = input.samples.getNumSamples();
    const int tail = (int) std::ceil (processor.getTailLengthSeconds() * input.rate);
    const int total = inputLength + tail;

    Audio output;
    output.rate = input.rate;
    output.samples.setSize (channels, total - latency);

    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += block)
    {
        const int n = std::min (block, total - start);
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
    processor.setPlayHead (nullptr);
    processor.releaseResources();
    return output;
}

juce::String writeWav (const Audio& audio, const juce::File& file)
{
    if (! file.getParentDirectory().createDirectory())
        return "The folder " + file.getParentDirectory().getFullPathName() + " could not be created.";

    juce::TemporaryFile temporary (file);
    {
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            return "The output file " + file.getFullPathName() + " could not be written.";
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> streamForWriter (stream.release());
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
            streamForWriter.get(), audio.rate, (unsigned) audio.samples.getNumChannels(), 24, {}, 0));
        if (writer == nullptr)
            return "The output file " + file.getFullPathName() + " could not be written.";
        streamForWriter.release(); // the writer owns the stream now
        if (! writer->writeFromAudioSampleBuffer (audio.samples, 0, audio.samples.getNumSamples()))
            return "Writing " + file.getFullPathName() + " failed (is the disk full?).";
    }
    if (! temporary.overwriteTargetFileWithTemporary())
        return "The output file " + file.getFullPathName() + " could not be replaced.";
    return {};
}
}
