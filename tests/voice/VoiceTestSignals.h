#pragma once

#include "engine/voice/RbVoice.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace kstn::testing
{

/** Runs a mono signal through both channels of a stereo voice in sub-blocks of 128, letting
    `beforeBlock` change the requests; returns the left output. */
template <typename BeforeBlock>
std::vector<float> runStereo (RbVoice& voice, const std::vector<float>& signal, BeforeBlock&& beforeBlock)
{
    std::vector<float> left (signal.size()), right (signal.size());

    for (std::size_t start = 0; start < signal.size(); start += 128)
    {
        const int count = (int) std::min<std::size_t> (128, signal.size() - start);
        beforeBlock (start);
        const float* in[] = { signal.data() + start, signal.data() + start };
        float* out[] = { left.data() + start, right.data() + start };
        voice.process (in, out, count);
    }

    return left;
}

/** The engine's semitones for a SIZE value. */
inline double semitonesForSize (double size)
{
    return size >= 0.0 ? size * 7.0 : size * 5.0;
}

} // namespace kstn::testing
