#pragma once

#include <juce_core/juce_core.h>

class KSTNProcessor;

namespace render
{
// Draws the editor for the processor's settings into a PNG, without a window, at a window scale
// (0.75 to 2), with the meters and lights showing an output level in dBFS. Returns a reason on failure.
juce::String writeEditorPicture (KSTNProcessor& processor, const juce::File& file, double scale, double levelDb);
}
