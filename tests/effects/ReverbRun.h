#pragma once

// Running a hosted effect the way the engine does (blocks of at most 128 frames) and collecting its output,
// shared by the two reverb test files.

#include "effects/EffectHost.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

namespace reverb_run
{

struct Stereo
{
    std::vector<double> left, right;

    explicit Stereo (std::size_t frames = 0)
        : left (frames),
          right (frames)
    {
    }
    std::size_t size() const { return left.size(); }
};

inline std::unique_ptr<brindlewick::hostfx::Effect> make (const char* name, const brindlewick::hostfx::SeedKey& key,
                                                          double rate, std::initializer_list<float> parameters)
{
    auto effect = brindlewick::hostfx::create (name, key);
    effect->setSampleRate (rate);
    int index = 0;
    for (const float value : parameters)
        effect->setParameter (index++, value);
    return effect;
}

/** Processes in through the single- or double-precision path; the output is widened to double. */
template <typename Sample>
Stereo render (brindlewick::hostfx::Effect& effect, const Stereo& in)
{
    const std::size_t frames = in.size();
    std::vector<Sample> left (in.left.begin(), in.left.end());
    std::vector<Sample> right (in.right.begin(), in.right.end());
    for (std::size_t start = 0; start < frames; start += 128)
    {
        const int n = static_cast<int> (std::min<std::size_t> (128, frames - start));
        Sample* io[2] { left.data() + start, right.data() + start };
        effect.process (io, io, n);
    }
    Stereo out (frames);
    std::copy (left.begin(), left.end(), out.left.begin());
    std::copy (right.begin(), right.end(), out.right.begin());
    return out;
}

} // namespace reverb_run
