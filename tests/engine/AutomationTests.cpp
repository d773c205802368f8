// Parameter changes while audio plays, driven through the processor as a host automates it (values
// set between blocks), judged on what comes out: no click and no gap.

#include "KestrionResources.h"
#include "common/MovingPlayHead.h"
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

using Values = std::map<std::string, float>;

void set (KSTNProcessor& p, const std::string& id, float value)
{
    auto* parameter = p.getParameterTree().getParameter (id);
    const float normalised = parameter->convertTo0to1 (value);
    if (normalised != parameter->getValue())
        parameter->setValueNotifyingHost (normalised);
}

// The input through a playing processor, the parameters of each block from `at` (seconds); the result
// lines up with the input.
juce::AudioBuffer<float> host (const juce::AudioBuffer<float>& input, const std::function<Values (double)>& at)
{
    KSTNProcessor p;
    for (const auto& [id, value] : at (0.0))
        set (p, id, value);
    p.prepareToPlay (rate, block);
    testkit::MovingPlayHead playHead (100.0, rate);
    p.setPlayHead (&playHead);

    const int latency = p.getLatencySamples();
    juce::AudioBuffer<float> out (2, input.getNumSamples() + latency);
    out.clear();
    for (int c = 0; c < 2; ++c)
        out.copyFrom (c, 0, input, c % input.getNumChannels(), 0, input.getNumSamples());

    juce::MidiBuffer midi;
    for (int start = 0; start + block <= out.getNumSamples(); start += block)
    {
        for (const auto& [id, value] : at (start / rate))
            set (p, id, value);
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, start, block);
        p.processBlock (view, midi);
        playHead.position += block;
    }
    p.setPlayHead (nullptr);

    juce::AudioBuffer<float> aligned (2, input.getNumSamples());
    for (int c = 0; c < 2; ++c)
        aligned.copyFrom (c, 0, out, c, latency, input.getNumSamples());
    return aligned;
}

juce::AudioBuffer<float> tone (double seconds)
{
    juce::AudioBuffer<float> x (1, (int) (seconds * rate));
    for (int k = 0; k < x.getNumSamples(); ++k)
        x.setSample (0, k, 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * k / rate));
    return x;
}

// Recorded speech: the demo voice, looped to `seconds` at the test's rate.
juce::AudioBuffer<float> speech (double seconds)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (
        new juce::MemoryInputStream (KestrionResources::demovoice_wav, KestrionResources::demovoice_wavSize, false),
        true));
    juce::AudioBuffer<float> source (1, (int) reader->lengthInSamples + 64);
    source.clear();
    reader->read (&source, 0, (int) reader->lengthInSamples, 0, true, false);

    const double speed = reader->sampleRate / rate;
    const int length = (int) ((double) reader->lengthInSamples / speed);
    juce::AudioBuffer<float> once (1, length);
    juce::LagrangeInterpolator interpolator;
    interpolator.process (speed, source.getReadPointer (0), once.getWritePointer (0), length);

    juce::AudioBuffer<float> x (1, (int) (seconds * rate));
    for (int k = 0; k < x.getNumSamples(); ++k)
        x.setSample (0, k, once.getSample (0, k % length));
    return x;
}

// RMS of the channel sum above 8 kHz (fourth-order high-pass), per 1 ms.
std::vector<double> highBand (const juce::AudioBuffer<float>& x)
{
    juce::dsp::StateVariableTPTFilter<float> first, second;
    for (auto* filter : { &first, &second })
    {
        filter->prepare ({ rate, 1, 1 });
        filter->setType (juce::dsp::StateVariableTPTFilterType::highpass);
        filter->setCutoffFrequency (8000.0f);
    }
    const int window = (int) (rate / 1000.0);
    std::vector<double> level ((size_t) (x.getNumSamples() / window));
    for (size_t w = 0; w < level.size(); ++w)
    {
        double sum = 0.0;
        for (int k = (int) w * window; k < ((int) w + 1) * window; ++k)
        {
            float s = x.getSample (0, k);
            if (x.getNumChannels() > 1)
                s = 0.5f * (s + x.getSample (1, k));
            const double y = second.processSample (0, first.processSample (0, s));
            sum += y * y;
        }
        level[w] = std::sqrt (sum / window);
    }
    return level;
}

double median (std::vector<double> values)
{
    std::nth_element (values.begin(), values.begin() + (long) values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Milliseconds where the high band stands 12 dB above its surroundings on both sides (5 to 30 ms away)
// and above -80 dBFS: an isolated broadband spike.
std::vector<int> spikes (const std::vector<double>& level)
{
    std::vector<int> found;
    for (int w = 30; w + 30 < (int) level.size(); ++w)
    {
        const auto before = median ({ level.begin() + w - 30, level.begin() + w - 5 });
        const auto after = median ({ level.begin() + w + 6, level.begin() + w + 31 });
        if (level[(size_t) w] > 1e-4 && level[(size_t) w] > 4.0 * std::max (before, after))
            found.push_back (w);
    }
    return found;
}

bool near (const std::vector<int>& spikesAt, int w)
{
    return std::any_of (spikesAt.begin(), spikesAt.end(), [w] (int s) { return std::abs (s - w) <= 30; });
}

// Spikes of the output that the input does not have within 30 ms and that stand 6 dB above anything
// the references (renders that hold one of the settings throughout) reach within 30 ms: what the change
// itself made, not the texture a setting gives the sound.
std::vector<int> clicks (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                         const std::vector<const juce::AudioBuffer<float>*>& references = {})
{
    const auto inputSpikes = spikes (highBand (input));
    const auto level = highBand (output);
    std::vector<std::vector<double>> referenceLevels;
    for (const auto* reference : references)
        referenceLevels.push_back (highBand (*reference));

    std::vector<int> result;
    for (const int w : spikes (level))
    {
        const auto louderThan = [&] (const std::vector<double>& other)
        {
            const auto from = other.begin() + std::max (w - 30, 0),
                       to = other.begin() + std::min (w + 31, (int) other.size());
            return level[(size_t) w] > 2.0 * *std::max_element (from, to);
        };
        if (! near (inputSpikes, w) && std::all_of (referenceLevels.begin(), referenceLevels.end(), louderThan))
            result.push_back (w);
    }
    return result;
}

// 10 ms windows of a steady tone's output that fall 20 dB below the output's median level.
std::vector<int> gaps (const juce::AudioBuffer<float>& output, double from)
{
    const int window = (int) (rate / 100.0);
    std::vector<double> level;
    for (int start = (int) (from * rate); start + window <= output.getNumSamples(); start += window)
        level.push_back (std::sqrt (0.5
                                    * (juce::square (output.getRMSLevel (0, start, window))
                                       + juce::square (output.getRMSLevel (1, start, window)))));
    const double floor = 0.1 * median (level);
    std::vector<int> found;
    for (size_t w = 0; w < level.size(); ++w)
        if (level[w] < floor)
            found.push_back ((int) (from * 100.0) + (int) w);
    return found;
}

std::string list (const std::vector<int>& at, const char* unit)
{
    std::string text;
    for (size_t i = 0; i < std::min<size_t> (at.size(), 8); ++i)
        text += std::to_string (at[i]) + unit + " ";
    return text;
}

// Every 0.5 s the switch flips.
float flipping (double t)
{
    return std::fmod (t, 1.0) < 0.5 ? 0.0f : 1.0f;
}

struct Case
{
    const char* name;
    std::function<Values (double)> at;
    std::vector<double> states; // times whose settings, held throughout, are the references
};

const Values voice { { "size", 0.3f }, { "metal", 0.4f }, { "warble", 0.2f }, { "space", 0.35f }, { "mix", 1.0f } };

Values with (Values values, const Values& changes)
{
    for (const auto& [id, value] : changes)
        values[id] = value;
    return values;
}

const std::vector<Case> cases {
    { "SIZE sweeps its range",
      [] (double t) {
          return with (voice, { { "size", (float) std::clamp (std::abs (t - 2.0) - 1.0, -1.0, 1.0) } });
      },
      { 0.0, 1.0, 2.0 } },
    { "TYPE switches",
      [] (double t) {
          return with (voice, { { "type", (float) ((int) (t / 0.6) % 4) } });
      },
      { 0.3, 0.9, 1.5, 2.1 } },
    { "TAPE toggles",
      [] (double t) {
          return with (voice, { { "tape", flipping (t) } });
      },
      { 0.25, 0.75 } },
    { "SYNC toggles under BABBLE",
      [] (double t) {
          return with (voice, { { "babble", 1.0f }, { "sync", flipping (t) } });
      },
      { 0.25, 0.75 } },
    { "BYPASS toggles",
      [] (double t) {
          return with (voice, { { "bypass", flipping (t) } });
      },
      { 0.25, 0.75 } },
    { "MIX jumps",
      [] (double t) {
          return with (voice, { { "mix", 0.15f + 0.85f * flipping (t) } });
      },
      { 0.25, 0.75 } },
    { "SPACE jumps",
      [] (double t) {
          return with (voice, { { "space", flipping (t) }, { "type", t < 2.0 ? 0.0f : 3.0f } });
      },
      { 0.25, 0.75, 2.25, 2.75 } },
};

TEST (Automation, ChangesAreCleanOnSpeechAndOnATone)
{
    const auto voiceInput = speech (3.0), toneInput = tone (3.0);
    // Renders that hold one setting, shared between the cases that reach the same settings.
    std::map<std::pair<bool, Values>, juce::AudioBuffer<float>> held;
    const auto references = [&] (const Case& c, bool onTone)
    {
        std::vector<const juce::AudioBuffer<float>*> result;
        for (const double t : c.states)
        {
            const auto settings = c.at (t);
            auto [entry, added] = held.try_emplace ({ onTone, settings });
            if (added)
                entry->second = host (onTone ? toneInput : voiceInput, [settings] (double) { return settings; });
            result.push_back (&entry->second);
        }
        return result;
    };

    for (const auto& c : cases)
    {
        const auto onSpeech = host (voiceInput, c.at);
        const auto speechClicks = clicks (voiceInput, onSpeech, references (c, false));
        EXPECT_TRUE (speechClicks.empty()) << c.name << ": clicks on speech at " << list (speechClicks, " ms");

        const auto onTone = host (toneInput, c.at);
        const auto toneClicks = clicks (toneInput, onTone, references (c, true));
        EXPECT_TRUE (toneClicks.empty()) << c.name << ": clicks on the tone at " << list (toneClicks, " ms");
        EXPECT_TRUE (gaps (onTone, 0.5).empty())
            << c.name << ": gaps in the tone at " << list (gaps (onTone, 0.5), "0 ms");
    }
}

// The detector must see a click when there is one: a single-sample step on the tone's output, next
// to a reference that holds the same settings.
TEST (Automation, DetectorFindsAClick)
{
    const auto input = tone (1.0);
    const auto held = host (input, [] (double) { return voice; });
    auto output = held;
    ASSERT_TRUE (clicks (input, output, { &held }).empty());
    output.setSample (0, 30000, output.getSample (0, 30000) + 0.05f);
    const auto found = clicks (input, output, { &held });
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0], 30000 / 48);
}
}
