// A bounded stand-in for libFuzzer: replays the kept regression inputs, then feeds the target pseudo-random
// inputs and mutations of its valid seeds. Deterministic for a given seed, so a CTest failure reproduces.
#include "FuzzTarget.h"

#include <cstdio>

namespace
{
// Settings parsed from the command line; without arguments the driver makes 1000 generated runs
// from seed 1, and an empty juce::File means that option was not given.
struct Options
{
    int runs = 1000;
    juce::int64 seed = 1;
    // A folder of inputs to replay first, a file overwritten with each input before it runs, and a
    // folder into which the seeds are written instead of fuzzing.
    juce::File regressions, lastInput, writeSeeds;
};

// Values that go between a pair of quotes, or at a random spot when the input has too few quotes.
const char* const tokens[] = {
    "nan",         "-nan",     "inf",      "-1",         "0",
    "1",           "1.7",      "999",      "4294967296", "99999999999999999999",
    "1e999",       "-1e-999",  "",         " ",          "B",
    "b",           "A",        "user:",    "program:",   "program:42",
    "user:x/../y", "size",     "bypass",   "&amp;",      "&#0;",
    "&#x110000;",  "Kestrion", "kestrion", "\xff\xfe",   "loud",
};

// XML fragments that mutation case 2 inserts at a random position, most of them pieces of a saved
// document or of XML syntax.
const char* const snippets[] = {
    "<P id=\"size\" v=\"nan\"/>",
    "<PARAM id=\"type\" value=\"3.5\"/>",
    "<PARAM id=\"size\"/>",
    "<MAP/>",
    "<MAP cc=\"200\" ch=\"0\" param=\"size\"/>",
    "<MIDI_MAPPINGS><MAP cc=\"1\" ch=\"1\" param=\"mix\"/></MIDI_MAPPINGS>",
    "<COMPARE active=\"B\"><OTHER preset=\"user:\"/></COMPARE>",
    "</Kestrion>",
    "<Kestrion>",
    "<!--",
    "-->",
    "<![CDATA[",
    "]]>",
    "<?xml version=\"1.0\"?>",
    "<!DOCTYPE x [<!ENTITY a \"&a;\">]>",
    " base64:value=\"AAAA\"",
    " program=\"7\"",
    "/>",
    "\"",
    "<",
    ">",
    "=",
};

// The position is clamped to the end, so asking for position 50 in a 10-byte input appends the
// text, and an empty text inserts nothing.
void insertText (FuzzInput& input, size_t at, const char* text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*> (text);
    input.insert (input.begin() + (std::ptrdiff_t) std::min (at, input.size()), bytes, bytes + std::strlen (text));
}

// Replaces the text between a random pair of double quotes, where the interesting values live.
bool replaceQuotedValue (FuzzInput& input, juce::Random& random)
{
    std::vector<size_t> quotes;
    for (size_t i = 0; i < input.size(); ++i)
        if (input[i] == '"')
            quotes.push_back (i);
    // With fewer than two quotes there is no pair to use, and the false result makes the caller
    // insert a token instead.
    if (quotes.size() < 2)
        return false;
    // Picks an adjacent pair of quotes. With quotes at 3, 7 and 12, first is 0 or 1, so bytes 4 to
    // 6 or bytes 8 to 11 are replaced; the second pair can be the text between two attributes.
    const auto first = (size_t) random.nextInt ((int) quotes.size() - 1);
    const auto begin = quotes[first] + 1, end = quotes[first + 1];
    input.erase (input.begin() + (std::ptrdiff_t) begin, input.begin() + (std::ptrdiff_t) end);
    insertText (input, begin, tokens[random.nextInt ((int) std::size (tokens))]);
    return true;
}

// Applies one of eight edits, each chosen with equal odds; values 6 and 7 both reach the default
// case.
void mutateOnce (FuzzInput& input, juce::Random& random)
{
    // A random position inside the input, or 0 for an empty input, so inserting into an empty
    // input still works.
    const auto at = [&] { return input.empty() ? (size_t) 0 : (size_t) random.nextInt ((int) input.size()); };
    switch (random.nextInt (8))
    {
        case 0:
            if (! input.empty())
                input[at()] ^= (uint8_t) (1 << random.nextInt (8));
            break;
        case 1:
            if (! input.empty())
                input[at()] = (uint8_t) random.nextInt (256);
            break;
        case 2: insertText (input, at(), snippets[random.nextInt ((int) std::size (snippets))]); break;
        case 3:
        {
            const auto begin = at();
            // The count is limited to the bytes left after begin, so erasing never runs past the
            // end.
            const auto count = std::min ((size_t) random.nextInt (64), input.size() - std::min (begin, input.size()));
            input.erase (input.begin() + (std::ptrdiff_t) begin, input.begin() + (std::ptrdiff_t) (begin + count));
            break;
        }
        // Truncates the input at a random length shorter than it was; an empty input stays empty.
        case 4: input.resize (at()); break;
        case 5:
        {
            if (input.empty())
                break;
            const auto begin = at();
            // Here begin is always below size, because the empty case returned above.
            const auto count = std::min ((size_t) random.nextInt (128), input.size() - begin);
            // The slice is copied first because inserting a vector's own range into itself is not
            // allowed.
            const FuzzInput slice (input.begin() + (std::ptrdiff_t) begin,
                                   input.begin() + (std::ptrdiff_t) (begin + count));
            // A second random position, so the copied bytes usually land somewhere other than
            // where they were read.
            input.insert (input.begin() + (std::ptrdiff_t) at(), slice.begin(), slice.end());
            break;
        }
        default:
            if (! replaceQuotedValue (input, random))
                insertText (input, at(), tokens[random.nextInt ((int) std::size (tokens))]);
            break;
    }
}

// Between 0 and 2047 bytes of noise, which mostly tests how the target rejects input.
FuzzInput randomBytes (juce::Random& random)
{
    FuzzInput input ((size_t) random.nextInt (2048));
    for (auto& byte : input)
        byte = (uint8_t) random.nextInt (256);
    return input;
}

void run (const FuzzInput& input, const Options& options)
{
    // Kept before every run: when the target crashes, this file is the input to keep as a regression.
    if (options.lastInput != juce::File())
        options.lastInput.replaceWithData (input.data(), input.size());
    LLVMFuzzerTestOneInput (input.data(), input.size());
}

// Arguments come in flag and value pairs, and an unknown flag fails the parse.
bool parse (int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String name (argv[i]), value (argv[i + 1]);
        if (name == "--runs")
            options.runs = value.getIntValue();
        else if (name == "--seed")
            options.seed = value.getLargeIntValue();
        else if (name == "--regressions")
            options.regressions = juce::File (value);
        else if (name == "--last-input")
            options.lastInput = juce::File (value);
        else if (name == "--write-seeds")
            options.writeSeeds = juce::File (value);
        else
            return false;
    }
    // An odd argc means every flag had its value. For example, "driver --runs" has argc 2, skips
    // the loop and fails here.
    return argc % 2 == 1;
}
}

int main (int argc, char** argv)
{
    Options options;
    if (! parse (argc, argv, options))
    {
        std::fprintf (stderr,
                      "usage: %s [--runs N] [--seed S] [--regressions DIR] [--last-input FILE] [--write-seeds DIR]\n",
                      argv[0]);
        return 2;
    }

    LLVMFuzzerInitialize (&argc, &argv);
    // Shut down before static destruction, which would otherwise tear the framework down out of order.
    const juce::ScopeGuard shutdown { [] { juce::shutdownJuce_GUI(); } };

    // The seeds are built after initialisation, because building them makes processors.
    const auto seeds = fuzzSeeds();
    // Seed writing mode writes seed-0, seed-1 and so on, then returns without running any input.
    if (options.writeSeeds != juce::File())
    {
        options.writeSeeds.createDirectory();
        for (size_t i = 0; i < seeds.size(); ++i)
            options.writeSeeds.getChildFile ("seed-" + juce::String ((int) i))
                .replaceWithData (seeds[i].data(), seeds[i].size());
        return 0;
    }

    int replayed = 0;
    if (options.regressions.isDirectory())
    {
        for (const auto& entry : juce::RangedDirectoryIterator (options.regressions, false, "*", juce::File::findFiles))
        {
            // Hidden files and .md notes in the regression folder are not inputs.
            if (entry.getFile().getFileName().startsWithChar ('.') || entry.getFile().hasFileExtension ("md"))
                continue;
            juce::MemoryBlock bytes;
            entry.getFile().loadFileAsData (bytes);
            const auto* data = static_cast<const uint8_t*> (bytes.getData());
            run (FuzzInput (data, data + bytes.getSize()), options);
            ++replayed;
        }
    }

    // Every seed also runs once unchanged before any mutated copy.
    for (const auto& seed : seeds)
        run (seed, options);

    // The same --seed gives the same sequence of inputs, so a failing run can be repeated.
    juce::Random random (options.seed);
    for (int i = 0; i < options.runs; ++i)
    {
        // Iterations 0, 4, 8 and so on use pure noise, so 250 of the default 1000 runs do.
        if (i % 4 == 0)
        {
            run (randomBytes (random), options);
            continue;
        }
        auto input = seeds[(size_t) random.nextInt ((int) seeds.size())];
        // Makes between 1 and 8 mutations before the target's own repair.
        for (int m = 1 + random.nextInt (8); m > 0; --m)
            mutateOnce (input, random);
        fuzzAfterMutation (input, random);
        run (input, options);
    }

    // The last input is deleted only after every run has passed, so after a crash it is still on
    // disk.
    if (options.lastInput != juce::File())
        options.lastInput.deleteFile();
    std::printf ("%d regression inputs, %zu seeds and %d generated inputs passed\n", replayed, seeds.size(),
                 options.runs);
    return 0;
}
