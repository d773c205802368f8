/*
 * Builds the twelve-parameter layout and the text conversions that the host and editor show. Each
 * float parameter gets a linear range and a pair of value-to-text and text-to-value functions.
 * Percent parameters store fractions that are shown times 100, and decibel parameters store dB as
 * is. The size, carrier and space readouts go through the engine's semitone and voicing formulas,
 * then round to the precision shown.
 */
#include "core/Parameters.h"

#include "engine/KestrionSettings.h"
#include "engine/Voicing.h"

#include <cmath>

namespace KSTNParams
{
namespace
{
    using Attributes = juce::AudioParameterFloatAttributes;

    int roundHalfEven (float value)
    {
        // Under the default rounding mode, halves go to the even neighbour: 12.5 gives 12 and 13.5
        // gives 14.
        return static_cast<int> (std::nearbyint (value));
    }

    // Drops a negative zero so that -0.04 dB reads "0.0", not "-0.0".
    double withoutNegativeZero (double value)
    {
        return value == 0.0 ? 0.0 : value;
    }

    Attributes percent()
    {
        return Attributes()
            .withLabel ("%")
            .withStringFromValueFunction ([] (float v, int) { return percentText (v); })
            .withValueFromStringFunction ([] (const juce::String& t) { return valueFromPercentText (t); });
    }

    Attributes signedPercent()
    {
        return Attributes()
            .withLabel ("%")
            .withStringFromValueFunction ([] (float v, int) { return signedPercentText (v); })
            .withValueFromStringFunction ([] (const juce::String& t) { return valueFromPercentText (t); });
    }

    Attributes decibels()
    {
        return Attributes()
            .withLabel ("dB")
            .withStringFromValueFunction ([] (float v, int) { return decibelText (v); })
            .withValueFromStringFunction ([] (const juce::String& t) { return valueFromDecibelText (t); });
    }

    juce::NormalisableRange<float> linear (float low, float high)
    {
        // An interval of 0 keeps the range continuous, and a skew of 1 with no symmetric skew
        // keeps the mapping linear.
        return { low, high, 0.0f, 1.0f, false };
    }

    std::unique_ptr<juce::AudioParameterFloat> floatParameter (const char* id, const char* name, float low, float high,
                                                               float def, Attributes a)
    {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, linear (low, high), def,
                                                            a);
    }

    std::unique_ptr<juce::AudioParameterBool> boolParameter (const char* id, const char* name, bool def)
    {
        return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, def);
    }

    // The framework reads "nan" as a number; like any other text that is not one, it means 0 here, so a
    // typed value can never leave a parameter without a value.
    float numberIn (const juce::String& text)
    {
        const float value = text.getFloatValue();
        return std::isnan (value) ? 0.0f : value;
    }

    juce::String oneDecimal (double value)
    {
        return juce::String (withoutNegativeZero (value), 1);
    }
}

juce::String percentText (float value)
{
    // Shows the stored fraction as a whole percentage, so 0.35 reads "35 %".
    return juce::String (roundHalfEven (value * 100.0f)) + " %";
}

juce::String signedPercentText (float value)
{
    const int n = roundHalfEven (value * 100.0f);
    // Only positive numbers get a "+"; negatives carry their own sign, so 0.7 reads "+70 %", -0.8
    // reads "-80 %" and 0 reads "0 %".
    return (n > 0 ? "+" : "") + juce::String (n) + " %";
}

juce::String decibelText (float value)
{
    // Rounds to tenths with halves away from zero. -0.04 becomes -0.0, which fails the "> 0" test
    // and prints as "0.0 dB".
    const float rounded = static_cast<float> (std::round (value * 10.0f)) / 10.0f;
    return (rounded > 0.0f ? "+" : "") + oneDecimal (rounded) + " dB";
}

float valueFromPercentText (const juce::String& text)
{
    // The inverse of both percent texts: "35 %" gives 0.35, because only the leading number is
    // read.
    return numberIn (text) / 100.0f;
}

float valueFromDecibelText (const juce::String& text)
{
    return numberIn (text);
}

juce::StringArray typeChoices()
{
    // This order fixes the type choice indices 0 to 3.
    return { "SMALL", "GIANT", "SYNTHETIC", "DEEP SPACE" };
}

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::StringArray typeNames;
    // Host names are in title case, so "DEEP SPACE" becomes "Deep space".
    for (const auto& choice : typeChoices())
        typeNames.add (choice.substring (0, 1) + choice.substring (1).toLowerCase());

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Added in the order of KSTNParams::order, which sets host indices. Size 0.7, Metal 0.6 and
    // Space 0.35 with Type 0 are the defaults.
    layout.add (floatParameter (ids::size, "Size", -1.0f, 1.0f, 0.7f, signedPercent()),
                floatParameter (ids::metal, "Metal", 0.0f, 1.0f, 0.6f, percent()),
                floatParameter (ids::warble, "Warble", 0.0f, 1.0f, 0.0f, percent()),
                floatParameter (ids::babble, "Babble", 0.0f, 1.0f, 0.0f, percent()),
                floatParameter (ids::space, "Space", 0.0f, 1.0f, 0.35f, percent()),
                std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ids::type, 1 }, "Type", typeNames, 0),
                boolParameter (ids::sync, "Sync", true), floatParameter (ids::mix, "Mix", 0.0f, 1.0f, 1.0f, percent()),
                floatParameter (ids::input, "Input", -24.0f, 24.0f, 0.0f, decibels()),
                floatParameter (ids::output, "Output", -24.0f, 24.0f, 0.0f, decibels()),
                boolParameter (ids::bypass, "Bypass", false), boolParameter (ids::tape, "Tape", false));
    return layout;
}

juce::String sizeText (float size)
{
    const double rounded = std::round (kstn::semitonesOf (size) * 10.0) / 10.0;
    return (rounded > 0.0 ? "+" : "") + oneDecimal (rounded) + " ST";
}

juce::String sizeName (float size)
{
    const double st = kstn::semitonesOf (size);
    // Each boundary sits 0.05 off a whole semitone, so the name changes where the tenths readout
    // does: 5.95 ST reads "+6.0 ST" and is TINY, while 5.94 reads "+5.9 ST" and is SMALL.
    if (st >= 5.95)
        return "TINY";
    if (st >= 2.95)
        return "SMALL";
    // Only readouts of "0.0 ST" count as HUMAN SIZE. Above that up to 2.95 is SLIGHT, below it
    // down to -2.95 is LARGE, and anything lower is HUGE.
    if (std::abs (st) < 0.05)
        return "HUMAN SIZE";
    if (st > 0.0)
        return "SLIGHT";
    if (st > -2.95)
        return "LARGE";
    return "HUGE";
}

juce::String carrierText (int type, float size)
{
    const double hz = kstn::voicing::carrierHz (static_cast<kstn::CreatureType> (type), size);
    // Rounded to whole hertz.
    return juce::String (static_cast<int> (std::nearbyint (hz))) + " HZ RING";
}

juce::String spaceText (int type, float space)
{
    return oneDecimal (kstn::voicing::spaceSeconds (static_cast<kstn::CreatureType> (type), space)) + " S";
}
}
