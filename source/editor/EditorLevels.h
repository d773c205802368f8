#pragma once

class KSTNProcessor;

namespace editorlevels
{
// The peak magnitudes the audio thread accumulated since the last take.
struct Levels
{
    float inputL = 0, inputR = 0, outputL = 0, outputR = 0;
};

// Takes the processor's four meter values with atomic exchanges against 0.
Levels take (KSTNProcessor& processor);
} // namespace editorlevels
