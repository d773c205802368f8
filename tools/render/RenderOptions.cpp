/*
 * Turns the command-line words into RenderOptions and holds the usage text. Each value's form and
 * range is checked as it is read, and parsing stops with a one-sentence reason at the first
 * problem. An option that takes a value consumes the next word. Any word that does not start with
 * a dash, or is a lone dash, is an input. Relative file names are resolved against the working
 * directory while parsing. A repeated single-valued option replaces the earlier value, while --set
 * and --automate add one entry each time.
 */
#include "RenderOptions.h"

#include <variant>

namespace
{
// After trimming, the text may hold only digits, a dot, signs and exponent letters, so words such
// as "inf", "nan" or "0x10" are refused. On refusal, value is left as it was.
bool readNumber (const juce::String& text, double& value)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.+-eE"))
        return false;
    value = trimmed.getDoubleValue();
    return true;
}
}

// The text --help prints; keep it in step with the options parsed below.
juce::String renderUsage()
{
    return "Usage: kestrion-render [INPUT.wav] [-o OUTPUT.wav] [--preset NAME|INDEX] [--set ID=VALUE]...\n"
           "                      [--rate HZ] [--block N] [--bpm X] [--playing] [--list] [--spectrogram FILE.png]\n"
           "                      [--state CHUNK] [--preset-file FILE.kestrionpreset] [--save-state CHUNK] "
           "[--save-preset FILE]\n"
           "                      [--list-settings] [--format s16|s24|f32] [--automate ID=T:V,T:V,...]...\n"
           "                      [--editor-png FILE.png [--scale S] [--level DB]]\n"
           "Renders INPUT (or the built-in demo voice) through the plug-in and writes a WAV file.\n"
           "--spectrogram also draws the input's and the output's spectrograms, one above the other.\n"
           "Values are in the parameter's own units: size -1..1, input/output in dB, type by index or name,\n"
           "switches as on/off. --list prints the parameters and the factory programs; --list-settings prints the\n"
           "settings that the other options give, and renders nothing. --format picks 16-bit, 24-bit (the default) or\n"
           "32-bit float samples. --automate moves a parameter during the render: at T seconds it is V (same units\n"
           "as --set), linear in between for continuous parameters, stepping for TYPE and switches, held after the\n"
           "last point; the values reach the processor between blocks, as a host's automation does.\n"
           "--loudness LUFS matches the integrated loudness (EBU R128); --true-peak DBTP keeps the true peak under "
           "it.\n"
           "\n"
           "Batch: kestrion-render INPUT... [-o FOLDER] [--recursive] [--jobs N] [--name PATTERN] [--presets all|A,B]\n"
           "                      [--variations N --seed S [--spread X]] [--save-states] [--skip-existing]\n"
           "       kestrion-render --from-sidecar NAME.kestrion.json [-o OUTPUT.wav]\n"
           "--report PAGE.html (batch or single render) also writes an audition page: every output beside its\n"
           "input, with players, spectrograms, loudness and picks; with --skip-existing it shows every render\n"
           "in the output folders.\n"
           "Inputs may be files and folders (WAV, AIFF). Every output gets a NAME.kestrion.json sidecar that\n"
           "--from-sidecar renders again byte for byte; --save-states also writes NAME.kestrion.chunk for --state.\n"
           "--name builds names from {name}, {preset} and {variation}. A file that fails is reported and skipped;\n"
           "the exit code is 1 when any failed, 130 after Ctrl+C.\n"
           "--editor-png draws the editor with the settings at window scale S (0.75 to 2, default 1), its meters\n"
           "showing an output of DB dBFS (default -10).\n"
           "--help prints this text, --version the renderer's version.";
}

// Walks the words once, from left to right. Only single values are checked here; no combination of
// options is validated.
std::variant<RenderOptions, juce::String> parseRenderOptions (const juce::StringArray& args)
{
    RenderOptions options;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Takes the next word as this option's value and advances i past it, so the loop does not
        // read that word again as an option or an input. Returns nullopt when the option is the
        // last word. A value starting with a dash is still taken; for example, --level -10 reads
        // -10.
        const auto needValue = [&]() -> std::optional<juce::String>
        {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };

        // Switches take no value, and repeating one has no further effect.
        if (arg == "-h" || arg == "--help")
            options.help = true;
        else if (arg == "--version")
            options.version = true;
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
            (arg == "--state"             ? options.stateIn
                 : arg == "--preset-file" ? options.presetFile
                 : arg == "--save-state"  ? options.saveState
                                          : options.savePreset) = file;
        }
        else if (arg == "--spectrogram" || arg == "--report")
        {
            const auto value = needValue();
            if (! value || value->isEmpty())
                return juce::String ("The option " + arg + " needs a file name.");
            (arg == "--spectrogram" ? options.spectrogram : options.report) =
                juce::File::getCurrentWorkingDirectory().getChildFile (*value);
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
            // Splits at the first "=", so a value may itself contain "="; both sides are trimmed.
            // The id and value are kept as text, and nothing here checks them against the
            // parameters.
            if (! value || ! value->contains ("="))
                return juce::String ("The option --set needs ID=VALUE, for example --set size=0.5.");
            options.settings.emplace_back (value->upToFirstOccurrenceOf ("=", false, false).trim(),
                                           value->fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (arg == "--format")
        {
            // A missing value and an unknown format both give the same reason.
            const auto value = needValue();
            if (value && *value == "s16")
                options.format = SampleFormat::s16;
            else if (value && *value == "s24")
                options.format = SampleFormat::s24;
            else if (value && *value == "f32")
                options.format = SampleFormat::f32;
            else
                return juce::String ("The option --format needs s16, s24 or f32.");
        }
        else if (arg == "--automate")
        {
            const auto value = needValue();
            // One reason covers every way an --automate value can be malformed.
            const auto reason =
                juce::String ("The option --automate needs ID=SECONDS:VALUE,SECONDS:VALUE,... with times "
                              "that do not go back, for example --automate size=0:0,4:-0.8.");
            if (! value || ! value->contains ("="))
                return reason;
            // The third field keeps the option's whole trimmed text.
            AutomationLane lane { value->upToFirstOccurrenceOf ("=", false, false).trim(), {}, value->trim() };
            // Each comma-separated point needs "SECONDS:VALUE". The time must be a number of at
            // least 0 and not less than the previous point's time; equal times are allowed. For
            // example, "size=0:0,4:-0.8" gives the points (0, "0") and (4, "-0.8"). The values are
            // kept as text and are not checked here.
            for (const auto& point :
                 juce::StringArray::fromTokens (value->fromFirstOccurrenceOf ("=", false, false), ",", ""))
            {
                double seconds = 0.0;
                if (! point.contains (":") || ! readNumber (point.upToFirstOccurrenceOf (":", false, false), seconds)
                    || seconds < 0.0 || (! lane.points.empty() && seconds < lane.points.back().first))
                    return reason;
                lane.points.emplace_back (seconds, point.fromFirstOccurrenceOf (":", false, false).trim());
            }
            // An empty id, as in "=0:1", or a lane without points is refused.
            if (lane.id.isEmpty() || lane.points.empty())
                return reason;
            options.automation.push_back (std::move (lane));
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
            // Only the form is checked here. The scale's range (0.75 to 2) and the level's
            // finiteness are checked when the editor picture is drawn.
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
                // The rate is kept as given and may be fractional, for example 44100.5.
                if (number < 8000.0 || number > 384000.0)
                    return juce::String ("The sample rate must be between 8000 and 384000 Hz.");
                options.rate = number;
            }
            else if (arg == "--block")
            {
                // A fractional size such as 512.5 is refused, as is 0.
                if (number < 1.0 || number > 65536.0 || number != std::floor (number))
                    return juce::String ("The block size must be a whole number from 1 to 65536.");
                options.block = static_cast<int> (number);
            }
            else
            {
                // Zero and negative tempos are refused; 999 is the largest accepted.
                if (number <= 0.0 || number > 999.0)
                    return juce::String ("The tempo must be above 0 and at most 999 BPM.");
                options.bpm = number;
            }
        }
        else if (arg == "--recursive")
            options.recursive = true;
        else if (arg == "--save-states")
            options.saveStates = true;
        else if (arg == "--skip-existing")
            options.skipExisting = true;
        else if (arg == "--name" || arg == "--presets" || arg == "--from-sidecar")
        {
            const auto value = needValue();
            if (! value || value->trim().isEmpty())
                return juce::String ("The option " + arg + " needs a value.");
            // A value made only of spaces is refused. --name keeps the trimmed pattern, and
            // --presets splits its value at commas.
            if (arg == "--name")
                options.namePattern = value->trim();
            else if (arg == "--presets")
                options.presets = juce::StringArray::fromTokens (*value, ",", "");
            else
                options.fromSidecar = juce::File::getCurrentWorkingDirectory().getChildFile (*value);
            // Runs after each of these three options and tidies the preset list: spaces around
            // names are removed, and empty entries from doubled commas are dropped, so "A, ,B"
            // gives A and B.
            options.presets.trim();
            options.presets.removeEmptyStrings();
        }
        else if (arg == "--loudness" || arg == "--true-peak")
        {
            const auto value = needValue();
            double number = 0.0;
            if (! value || ! readNumber (*value, number))
                return juce::String ("The option " + arg + " needs a number.");
            // Loudness must be from -70 to 0 LUFS and the ceiling from -30 to +6 dBTP; both ends
            // are accepted.
            if (arg == "--loudness" && (number < -70.0 || number > 0.0))
                return juce::String ("The loudness target must be between -70 and 0 LUFS.");
            if (arg == "--true-peak" && (number < -30.0 || number > 6.0))
                return juce::String ("The true-peak ceiling must be between -30 and +6 dBTP.");
            (arg == "--loudness" ? options.loudness : options.truePeak) = number;
        }
        else if (arg == "--jobs" || arg == "--variations" || arg == "--seed" || arg == "--spread")
        {
            const auto value = needValue();
            double number = 0.0;
            if (! value || ! readNumber (*value, number))
                return juce::String ("The option " + arg + " needs a number.");
            // Jobs, variations and the seed must be whole numbers, while the spread may be
            // fractional. The seed is stored as an int64, so every value up to 4294967295 fits.
            const bool whole = number == std::floor (number);
            if (arg == "--jobs" && (! whole || number < 1.0 || number > 256.0))
                return juce::String ("The number of jobs must be a whole number from 1 to 256.");
            if (arg == "--variations" && (! whole || number < 1.0 || number > 10000.0))
                return juce::String ("The number of variations must be a whole number from 1 to 10000.");
            if (arg == "--seed" && (! whole || number < 0.0 || number > 4294967295.0))
                return juce::String ("The seed must be a whole number from 0 to 4294967295.");
            if (arg == "--spread" && (number < 0.0 || number > 10.0))
                return juce::String ("The spread must be between 0 and 10.");
            if (arg == "--jobs")
                options.jobs = (int) number;
            else if (arg == "--variations")
                options.variations = (int) number;
            else if (arg == "--seed")
                options.seed = (juce::int64) number;
            else
                options.spread = number;
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
            return juce::String ("Unknown option " + arg + " (see --help).");
        else
        {
            // Every input word is collected in order, but input stays the first one given, and
            // that is the one the single-render path uses.
            options.inputs.push_back (juce::File::getCurrentWorkingDirectory().getChildFile (arg));
            options.input = options.inputs.front();
        }
    }

    // Reached only when every word was accepted.
    return options;
}
