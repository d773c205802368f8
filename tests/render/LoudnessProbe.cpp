// Measures a WAV file's integrated loudness and true peak on its own, apart from the renderer, and
// checks them: loudness-probe FILE TARGET_LUFS CEILING_DBTP [TOLERANCE_LU] prints "loudness ok" when the
// file is within the tolerance of the target (any loudness when the target is "-") and under the ceiling.

#include <juce_audio_formats/juce_audio_formats.h>

#include <ebur128.h>

#include <cmath>
#include <iostream>

int main (int argc, char** argv)
{
    if (argc < 4)
        return 2;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (argv[1])));
    if (reader == nullptr)
        return 2;

    const auto channels = reader->numChannels;
    juce::AudioBuffer<float> audio ((int) channels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);

    auto* meter = ebur128_init (channels, (unsigned long) reader->sampleRate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    std::vector<float> frame (channels);
    for (int k = 0; k < audio.getNumSamples(); ++k)
    {
        for (unsigned c = 0; c < channels; ++c)
            frame[c] = audio.getSample ((int) c, k);
        ebur128_add_frames_float (meter, frame.data(), 1);
    }
    double loudness = 0.0, peak = 0.0;
    ebur128_loudness_global (meter, &loudness);
    for (unsigned c = 0; c < channels; ++c)
    {
        double channelPeak = 0.0;
        ebur128_true_peak (meter, c, &channelPeak);
        peak = std::max (peak, channelPeak);
    }
    ebur128_destroy (&meter);

    const double peakDb = 20.0 * std::log10 (peak);
    std::cout << argv[1] << ": " << loudness << " LUFS, true peak " << peakDb << " dBTP" << std::endl;
    const bool anyLoudness = std::string (argv[2]) == "-";
    const double tolerance = argc > 4 ? std::atof (argv[4]) : 0.2;
    const bool ok =
        (anyLoudness || std::abs (loudness - std::atof (argv[2])) <= tolerance) && peakDb <= std::atof (argv[3]);
    std::cout << (ok ? "loudness ok" : "loudness wrong") << std::endl;
    return ok ? 0 : 1;
}
