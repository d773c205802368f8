// Runs the fuzz entry point over a fixed number of generated inputs when libFuzzer is not available:
// random bytes, and valid envelopes and payloads with random edits. The same seed gives the same run.

#include "../TestManifest.h"

#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

// The entry point is defined in the manifest fuzz target and linked in directly, so the same
// checks run without libFuzzer. Its return value is ignored here; a broken rule inside it traps
// the process instead.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
using Bytes = std::vector<uint8_t>;

// Fragments that tend to sit on the edges of the parsers and checks.
const char* const tokens[] {
    "-",
    "\"",
    "\\",
    "\\u00",
    "{",
    "}",
    "[",
    "]",
    ",",
    ":",
    "=",
    "0",
    "4294967296",
    "4294967297",
    "99999999999999999999",
    "1e400",
    "-0",
    "null",
    "true",
    "\"\"",
    "@",
    "%",
    ":443",
    ":0443",
    "//",
    "..",
    "https://",
    "http://localhost:",
    "\xc3",
    "\xff",
    "\xe2\x80\xa6",
    " ",
    "\r\n",
};

// Copies only the text's UTF-8 bytes, without a terminating zero.
Bytes bytesOf (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    return Bytes (utf8, utf8 + text.getNumBytesAsUTF8());
}

class Mutator
{
public:
    explicit Mutator (uint32_t seed)
        : random (seed)
    {
    }

    // Uniform in [0, n-1]. For n of zero it returns 0 rather than letting n - 1 wrap to the
    // largest size_t.
    size_t below (size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t> (0, n - 1) (random); }

    Bytes randomBytes()
    {
        // Lengths run from 0 to 299, so empty input is one of the cases.
        Bytes bytes (below (300));

        for (auto& b : bytes)
            b = static_cast<uint8_t> (below (256));

        return bytes;
    }

    Bytes mutate (Bytes bytes)
    {
        // One to four edits. Each picks a position from 0 to size inclusive, so an insert or a cut
        // can act at the very end.
        for (auto edits = 1 + below (4); edits > 0; --edits)
        {
            const auto at = below (bytes.size() + 1);

            switch (below (5))
            {
                case 0:
                    if (at < bytes.size())
                        bytes[at] = static_cast<uint8_t> (below (256));
                    break;
                case 1:
                    // Erases 1 to 8 bytes, stopping at the end. For example, size 10, at 7 and a
                    // draw of 5 give an end of min(10, 13) = 10, so 3 bytes go. When at equals the
                    // size, nothing is erased.
                    bytes.erase (bytes.begin() + static_cast<std::ptrdiff_t> (at),
                                 bytes.begin()
                                     + static_cast<std::ptrdiff_t> (std::min (bytes.size(), at + 1 + below (8))));
                    break;
                case 2:
                {
                    const std::string token = tokens[below (std::size (tokens))];
                    bytes.insert (bytes.begin() + static_cast<std::ptrdiff_t> (at), token.begin(), token.end());
                    break;
                }
                // Truncates at the position; at equal to the size leaves the input unchanged.
                case 3: bytes.resize (at); break;
                default:
                    if (at < bytes.size())
                        bytes[at] ^= static_cast<uint8_t> (1u << below (8));
                    break;
            }
        }

        return bytes;
    }

private:
    std::mt19937 random;
};
}

int main (int argc, char* argv[])
{
    // The first argument sets the count; a non-numeric argument makes std::stoul throw.
    const auto iterations = argc > 1 ? std::stoul (argv[1]) : 20000ul;

    using namespace brindlewick::update::testing;
    const auto payload = bytesOf (juce::JSON::toString (validPayload()));
    // Signed with the same seed-0x5a key the entry point verifies against, so unmutated envelopes
    // pass the signature.
    const auto envelope = bytesOf (signedEnvelope (toBytes (validPayload()), TestKeys::fromSeed (0x5a)));

    Mutator mutator (20240501u);

    for (unsigned long i = 0; i < iterations; ++i)
    {
        Bytes input;

        // Inputs i % 4 == 2 or 3 are payloads. Those with i % 8 == 2 (i = 2, 10, ...) get 'L', and
        // the rest get 'P', so one input in eight is 'L' and three are 'P'. The entry point reads
        // this first byte as its mode.
        switch (i % 4)
        {
            case 0: input = mutator.randomBytes(); break;
            case 1: input = mutator.mutate (envelope); break;
            default:
                input = mutator.mutate (payload);
                input.insert (input.begin(), i % 8 == 2 ? 'L' : 'P');
                break;
        }

        LLVMFuzzerTestOneInput (input.data(), input.size());
    }

    // Reached only when no input trapped.
    std::cout << "ran " << iterations << " inputs without a crash" << std::endl;
    return 0;
}
