#include "ConformanceRig.h"

#include <atomic>
#include <thread>

namespace kstn::conformance
{
namespace
{
    // What people type into a host's parameter field, and what a fuzzer would.
    juce::String randomText (juce::Random& random)
    {
        static const char* const pieces[] = {
            "nan",
            "-nan",
            "NaN",
            "inf",
            "-inf",
            "infinity",
            "1e39",
            "-1e39",
            "1e-45",
            "0x1p3",
            "99999999999999999999",
            "-0",
            "+",
            "-",
            ".",
            "%",
            " %",
            "dB",
            " dB",
            "-6 dB",
            "45 %",
            "45%",
            "+100 %",
            "-100 %",
            "On",
            "off",
            "Off",
            "true",
            "1",
            "0",
            "Small",
            "giant",
            "Deep space",
            "DEEP SPACE",
            "3",
            "-1",
            "2.5",
            "\xd9\xa3",
            "\xe2\x88\x9e",
            " ",
            "",
            "\t",
            ",",
            "e",
            "E5",
            "..5",
            "5..",
        };
        juce::String text;
        for (int i = random.nextInt (4); i >= 0; --i)
        {
            switch (random.nextInt (3))
            {
                case 0: text += juce::String::fromUTF8 (pieces[random.nextInt ((int) std::size (pieces))]); break;
                case 1: text += juce::String (random.nextDouble() * 400.0 - 200.0, random.nextInt (4)); break;
                default:
                {
                    const auto c = (juce::juce_wchar) (1 + random.nextInt (0x2fff));
                    text += juce::String::charToString (c);
                    break;
                }
            }
        }
        if (random.nextInt (50) == 0)
            text = juce::String::repeatedString ("9", 5000);
        return text;
    }

    bool isUnitValue (float v)
    {
        return std::isfinite (v) && v >= 0.0f && v <= 1.0f;
    }
}

class HostedParameters : public host::HostedPluginTest
{
};

// A value shown to the user and typed back in lands where it was shown. Stepped parameters are shown at
// their steps, as hosts show them.
TEST_P (HostedParameters, ValueToTextAndBack)
{
    juce::Random random (41);
    for (auto* parameter : plugin->productParameters())
    {
        SCOPED_TRACE (parameter->getName (256));
        std::vector<float> values;
        if (const int steps = parameter->getNumSteps(); parameter->isDiscrete() && steps > 1)
        {
            for (int step = 0; step < steps; ++step)
                values.push_back ((float) step / (float) (steps - 1));
        }
        else
        {
            values = { 0.0f, 1.0f, 0.5f, parameter->getDefaultValue() };
            for (int i = 0; i < rounds (24); ++i)
                values.push_back (random.nextFloat());
        }

        for (const float value : values)
        {
            const auto text = parameter->getText (value, 1024);
            const float back = parameter->getValueForText (text);
            ASSERT_TRUE (isUnitValue (back)) << "\"" << text << "\" reads as " << back;
            EXPECT_EQ (parameter->getText (back, 1024), text) << "from " << value << " via " << back;
            if (parameter->isDiscrete())
            {
                EXPECT_NEAR (back, value, 1.0e-6f) << "\"" << text << "\"";
            }
        }
    }
}

// Anything typed into a host's field reads as a valid value, and the plug-in runs on with it. In LV2 the
// host converts the text itself (the plug-in has no say), so there only the running on is checked.
TEST_P (HostedParameters, RandomTextNeverGivesAnInvalidValue)
{
    juce::Random random (42);
    const auto parameters = plugin->productParameters();
    processor().prepareToPlay (sampleRate, blockSize);
    for (int round = 0; round < rounds (8); ++round)
    {
        for (auto* parameter : parameters)
        {
            SCOPED_TRACE (parameter->getName (256));
            for (int i = 0; i < 40; ++i)
            {
                const auto text = randomText (random);
                const float value = parameter->getValueForText (text);
                if (GetParam() == Format::vst3)
                {
                    ASSERT_TRUE (isUnitValue (value)) << "\"" << text << "\" reads as " << value;
                }
                parameter->setValueNotifyingHost (value);
            }
        }
        auto input = noise (2, blockSize, random);
        ASSERT_EQ (playChecked (processor(), input, blockSize), "");
    }
}

// Sample-accurate automation as hosts do it: every parameter moves every 32 samples, over noise at full
// scale with a NaN and an infinity in it. The output stays finite, within full scale, without subnormals.
TEST_P (HostedParameters, AutomationEvery32SamplesWithNoiseNaNAndInf)
{
    auto& instance = processor();
    instance.prepareToPlay (sampleRate, blockSize);
    const auto parameters = parametersByName (*plugin);
    juce::Random random (43);

    constexpr int subBlock = 32;
    const int total = rounds (4) * (int) sampleRate / 2;
    auto input = noise (2, total, random);
    const float poison[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() };
    for (int i = 0; i < 6; ++i)
        input.setSample (i % 2, random.nextInt (total), poison[i % 3]);

    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += subBlock)
    {
        for (auto* parameter : parameters)
            parameter->setValue (random.nextFloat());
        juce::AudioBuffer<float> block (input.getArrayOfWritePointers(), 2, start, subBlock);
        instance.processBlock (block, midi);
        ASSERT_EQ (outputProblem (block), "") << "in the sub-block at " << start;
    }
}

// A host's editor or generic UI moves parameters on the message thread while its audio thread runs.
TEST_P (HostedParameters, ParametersFromTheMessageThreadWhileAudioRuns)
{
    auto& instance = processor();
    instance.prepareToPlay (sampleRate, 256);
    const auto parameters = parametersByName (*plugin);

    std::atomic<bool> stop { false };
    std::string problem;
    std::thread audioThread (
        [&]
        {
            juce::Random random (44);
            juce::MidiBuffer midi;
            while (! stop.load() && problem.empty())
            {
                auto block = noise (2, 256, random);
                instance.processBlock (block, midi);
                problem = outputProblem (block);
            }
        });

    juce::Random random (45);
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) rounds (4) * 500;
    while (juce::Time::getMillisecondCounter() < end)
    {
        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost (random.nextFloat());
        host::pumpMessages (1);
    }

    // The last values set are the ones that stay.
    setRandomly (parameters, random);
    const auto last = valuesOf (parameters);
    host::pumpMessages (100);
    stop.store (true);
    audioThread.join();
    EXPECT_EQ (problem, "");
    host::runSilence (instance, 2);
    EXPECT_EQ (describeDifferences (parameters, last), "");
}

KESTRION_FOR_EACH_FORMAT (HostedParameters);
}
