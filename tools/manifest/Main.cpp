// kestrion-manifest: makes the signing key, signs and checks the update manifest for the publisher.

#include "ManifestCommands.h"

#include <iostream>
#include <set>

using namespace brindlewick::manifesttool;

namespace
{
const char* const usage =
    "usage:\n"
    "  kestrion-manifest keygen [--out DIR]\n"
    "  kestrion-manifest sign PAYLOAD.json --key SECRET [--local]   (--local: installers on http://127.0.0.1, for "
    "tests)\n"
    "  kestrion-manifest verify MANIFEST.json [--public-key HEX]\n"
    "  kestrion-manifest evaluate MANIFEST.json --product KEY --version V [--platform P] [--os V] [--public-key HEX]\n"
    "platform keys: linux-x86_64, linux-aarch64, mac-universal (evaluate defaults to this machine's)\n";

// One command's entry: its handler, the number of positional files it takes, the options that take
// a value, and the flags that take none.
struct Command
{
    int (*run) (const Arguments&);
    int positionalCount;
    std::set<juce::String> options;
    std::set<juce::String> flags {}; // options without a value
};

const std::map<juce::String, Command>& commands()
{
    // Built once on first use; a command name not found in this table prints the usage text.
    static const std::map<juce::String, Command> table {
        { "keygen", { keygen, 0, { "--out" } } },
        { "sign", { sign, 1, { "--key" }, { "--local" } } },
        { "verify", { verify, 1, { "--public-key" } } },
        { "evaluate", { evaluateManifest, 1, { "--product", "--version", "--platform", "--os", "--public-key" } } },
    };
    return table;
}

/** Splits the arguments after the command name; gives an error sentence or an empty string. */
juce::String split (int argc, char* argv[], const Command& command, Arguments& args)
{
    // argv[0] is the program and argv[1] the command, so parsing starts at 2. Any argument
    // starting with -- is an option, anything else is positional, and they may come in any order.
    for (int i = 2; i < argc; ++i)
    {
        const juce::String arg { juce::CharPointer_UTF8 (argv[i]) };

        if (! arg.startsWith ("--"))
        {
            args.positional.add (arg);
            continue;
        }

        // Flags are checked first and stored with an empty value, so has() finds them.
        if (command.flags.count (arg) != 0)
        {
            args.options[arg] = {};
            continue;
        }

        if (command.options.count (arg) == 0)
            return "Unknown option " + arg + ".";

        if (i + 1 >= argc)
            return "The option " + arg + " needs a value.";

        // The next argument is taken as the value even when it starts with --.
        args.options[arg] = juce::String (juce::CharPointer_UTF8 (argv[++i]));
    }

    // The number of positional files is checked only after every option has been accepted.
    if (args.positional.size() != command.positionalCount)
        return command.positionalCount == 0 ? "This command takes no file." : "This command takes exactly one file.";

    return {};
}
}

int main (int argc, char* argv[])
{
    const auto found = argc >= 2 ? commands().find (juce::String (juce::CharPointer_UTF8 (argv[1]))) : commands().end();

    if (found == commands().end())
    {
        std::cerr << usage;
        return badInput;
    }

    Arguments args;

    if (const auto error = split (argc, argv, found->second, args); error.isNotEmpty())
    {
        std::cerr << error << "\n" << usage;
        return badInput;
    }

    // The handler's return code becomes the exit status.
    return found->second.run (args);
}
