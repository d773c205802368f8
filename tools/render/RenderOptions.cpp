#include "RenderOptions.h"

#include <variant>

namespace
{
    bool readNumber (const juce::String& text, double& value)
    {
        const auto trimmed = text.trim();
        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.+-eE"))
            return false;
        value = trimmed.getDoubleValue();
        return true;
    }
}

juce::String renderUsage()
{
    return "Usage: kestrion-render [INPUT.wav] [-o OUTPUT.wav] [--preset NAME|INDEX] [--set ID=VALUE]...\n"
           "                      [--rate HZ] [--block N] [--bpm X] [--playing] [--list] [--spectrogram FILE.png]\n"
           "                      [--state CHUNK] [--preset-file FILE.kestrionpreset] [--save-state CHUNK] [--save-preset FILE]\n"
           "                      [--list-settings] [--editor-png FILE.png [--scale S] [--level DB]]\n"
           "Renders INPUT (or the built-in demo voice) through the plug-in and writes a WAV file.\n"
           "--spectrogram also draws the input's and the output's spectrograms, one above the other.\n"
           "Values are in the parameter's own units: size -1..1, input/output in dB, type by index or name,\n"
           "switches as on/off. --list prints the parameters and the factory programs; --list-settings prints the\n"
           "settings that the other options give, and renders nothing. --editor-png draws the editor with those\n"
           "settings at window scale S (0.75 to 2, default 1), its meters showing an output of DB dBFS (default -10).";
}

std::variant<RenderOptions, juce::String> parseRenderOptions (const juce::StringArray& args)
{
    RenderOptions options;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto needValue = [&] () -> std::optional<juce::String>
        {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };

        if (arg == "-h" || arg == "--help")
            options.help = true;
        else if (arg == "--list")
            options.list = true;
        else if (arg == "--list-settings")
            options.listSettings = true;
        else if (arg == "--playing")
            options.playing = true;
        else if (arg == "-o" || arg == "--output")
        {
            const auto value = needValue();
            if (! value || value->isEmpty())
                return juce::String ("The option " + arg + " needs a file name.");
            options.output = juce::File::getCurrentWorkingDirectory().getChildFile (*value);
        }
        else if (arg == "--state" || arg == "--preset-file" || arg == "--save-state" || arg == "--save-preset")
        {
            const auto value = needValue();
            if (! value || value->isEmpty())
                return juce::String ("The option " + arg + " needs a file name.");
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (*value);
            (arg == "--state" ? options.stateIn
             : arg == "--preset-file" ? options.presetFile
             : arg == "--save-state" ? options.saveState : options.savePreset) = file;
        }
        else if (arg == "--spectrogram")
        {
            const auto value = needValue();
            if (! value || value->isEmpty())
                return juce::String ("The option --spectrogram needs a file name.");
            options.spectrogram = juce::File::getCurrentWorkingDirectory().getChildFile (*value);
        }
        else if (arg == "--preset")
        {
            const auto value = needValue();
            if (! value || value->isEmpty())
                return juce::String ("The option --preset needs a program name or index.");
            options.preset = *value;
        }
        else if (arg == "--set")
        {
            const auto value = needValue();
            if (! value || ! value->contains ("="))
                return juce::String ("The option --set needs ID=VALUE, for example --set size=0.5.");
            options.settings.emplace_back (value->upToFirstOccurrenceOf ("=", false, false).trim(),
                                           value->fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (arg == "--editor-png")
        {
            const auto value = needValue();
            if (! value || value->isEmpty())
                return juce::String ("The option --editor-png needs a file name.");
            options.editorPng = juce::File::getCurrentWorkingDirectory().getChildFile (*value);
        }
        else if (arg == "--scale" || arg == "--level")
        {
            const auto value = needValue();
            double number = 0.0;
            if (! value || ! readNumber (*value, number))
                return juce::String ("The option " + arg + " needs a number.");
            (arg == "--scale" ? options.editorScale : options.levelDb) = number;
        }
        else if (arg == "--rate" || arg == "--block" || arg == "--bpm")
        {
            const auto value = needValue();
            double number = 0.0;
            if (! value || ! readNumber (*value, number))
                return juce::String ("The option " + arg + " needs a number.");
            if (arg == "--rate")
            {
                if (number < 8000.0 || number > 384000.0)
                    return juce::String ("The sample rate must be between 8000 and 384000 Hz.");
                options.rate = number;
            }
            else if (arg == "--block")
            {
                if (number < 1.0 || number > 65536.0 || number != std::floor (number))
                    return juce::String ("The block size must be a whole number from 1 to 65536.");
                options.block = static_cast<int> (number);
            }
            else
            {
                if (number <= 0.0 || number > 999.0)
                    return juce::String ("The tempo must be above 0 and at most 999 BPM.");
                options.bpm = number;
            }
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
            return juce::String ("Unknown option " + arg + " (see --help).");
        else if (options.input == juce::File())
            options.input = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
        else
            return juce::String ("Only one input file can be rendered at a time.");
    }

    return options;
}
