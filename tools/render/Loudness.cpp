#include "Loudness.h"

#include <ebur128.h>

#include <cmath>
#include <memory>

namespace render
{
namespace
{
    using Meter = std::unique_ptr<ebur128_state, void (*) (ebur128_state*)>;

    // A meter fed with the whole render; null when it could not be set up or fed.
    Meter meterOf (const Audio& audio, int mode)
    {
        const auto channels = (unsigned) audio.samples.getNumChannels();
        Meter meter (ebur128_init (channels, (unsigned long) std::lround (audio.rate), mode),
                     [] (ebur128_state* state) { ebur128_destroy (&state); });
        if (meter == nullptr)
            return meter;

        // The meter takes interleaved frames; a second of them at a time.
        const int chunk = (int) std::ceil (audio.rate);
        std::vector<float> frames ((size_t) chunk * channels);
        for (int start = 0; start < audio.samples.getNumSamples(); start += chunk)
        {
            const int n = std::min (chunk, audio.samples.getNumSamples() - start);
            for (int k = 0; k < n; ++k)
                for (unsigned c = 0; c < channels; ++c)
                    frames[(size_t) k * channels + c] = audio.samples.getSample ((int) c, start + k);
            if (ebur128_add_frames_float (meter.get(), frames.data(), (size_t) n) != EBUR128_SUCCESS)
                return Meter (nullptr, meter.get_deleter());
        }
        return meter;
    }

    // The highest true peak of all channels as a gain; nullopt when it could not be measured.
    std::optional<double> truePeakOf (ebur128_state* meter, unsigned channels)
    {
        double peak = 0.0;
        for (unsigned c = 0; c < channels; ++c)
        {
            double channelPeak = 0.0;
            if (ebur128_true_peak (meter, c, &channelPeak) != EBUR128_SUCCESS)
                return std::nullopt;
            peak = std::max (peak, channelPeak);
        }
        return peak;
    }
}

std::variant<double, juce::String> matchLoudness (Audio& audio, std::optional<double> targetLufs,
                                                  std::optional<double> ceilingDbtp)
{
    if (! targetLufs && ! ceilingDbtp)
        return 0.0;

    const auto meter = meterOf (audio, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    if (meter == nullptr)
        return juce::String ("The loudness could not be measured.");

    double gainDb = 0.0;
    if (targetLufs)
    {
        double loudness = 0.0;
        if (ebur128_loudness_global (meter.get(), &loudness) != EBUR128_SUCCESS || ! std::isfinite (loudness))
            return juce::String ("The render is silent, so its loudness cannot be matched.");
        gainDb = *targetLufs - loudness;
    }
    if (ceilingDbtp)
    {
        const auto peak = truePeakOf (meter.get(), (unsigned) audio.samples.getNumChannels());
        if (! peak)
            return juce::String ("The true peak could not be measured.");
        // The true peak scales with the gain, so the ceiling caps the gain directly; a thousandth of a
        // dB below it, so rounding the scaled samples cannot land exactly on it or above.
        if (*peak > 0.0)
            gainDb = std::min (gainDb, *ceilingDbtp - 0.001 - 20.0 * std::log10 (*peak));
    }

    audio.samples.applyGain (juce::Decibels::decibelsToGain ((float) gainDb, -1000.0f));
    return gainDb;
}

Measured measureLoudness (const Audio& audio)
{
    Measured measured;
    const auto meter = meterOf (audio, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    if (meter == nullptr)
        return measured;
    if (double loudness = 0.0;
        ebur128_loudness_global (meter.get(), &loudness) == EBUR128_SUCCESS && std::isfinite (loudness))
        measured.integratedLufs = loudness;
    if (const auto peak = truePeakOf (meter.get(), (unsigned) audio.samples.getNumChannels()); peak && *peak > 0.0)
        measured.truePeakDbtp = 20.0 * std::log10 (*peak);
    return measured;
}
}
