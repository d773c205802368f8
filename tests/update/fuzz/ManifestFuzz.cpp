// Fuzz entry point for openManifest. The first byte picks what the rest of the input is:
//   'P' or 'L': a payload, signed with a fixed throw-away key before opening, so the content checks
//               behind the signature are reached ('L' also allows local http installers);
//   anything else: the whole input is the fetched text, as it would come from the network.

#include "../TestManifest.h"

#include "update/Evaluate.h"
#include "update/Manifest.h"

#include <cstddef>
#include <cstdint>

using namespace brindlewick::update;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto keys = testing::TestKeys::fromSeed (0x5a);

    if (size == 0)
        return 0;

    const auto mode = static_cast<char> (data[0]);
    Opened opened;

    if (mode == 'P' || mode == 'L')
    {
        const juce::MemoryBlock payload (data + 1, size - 1);
        opened = openManifest (testing::signedEnvelope (payload, keys), keys.publicKey, mode == 'L');
    }
    else
    {
        const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), static_cast<int> (size));
        opened = openManifest (text, keys.publicKey, false);
    }

    // A refusal always carries its reason and nothing of the document.
    if (opened.refusal != Refusal::none && (opened.message.isEmpty() || ! opened.manifest.products.empty()))
        __builtin_trap();

    for (const auto& [key, release] : opened.manifest.products)
        for (const auto& [platform, installer] : release.platforms)
            evaluate (opened.manifest, key, *Version::parse ("1.0"), platform, Version::parse (installer.minOs));

    return 0;
}
