#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The audition page: one static HTML file that shows, plays and compares a folder's renders beside their
// inputs, and lets a listener pick some. Everything it shows comes from the renders' sidecars; it links
// the audio and pictures by relative paths, so the folder can be moved or shared as a whole.
namespace render
{
// An output's spectrogram picture for the page, beside it: NAME.kestrion.png.
juce::File spectrogramFor (const juce::File& output);

// Every render sidecar in a folder and its sub-folders, in name order.
juce::Array<juce::File> sidecarsIn (const juce::File& folder);

// Writes the page for these sidecars (pictures or measurements an older render lacks are made from its
// WAV). A sidecar that cannot be used is left out and told to `warn` in one sentence; the result is a
// one-sentence reason when the page itself could not be written.
juce::String writeAuditionPage (const juce::File& page, const juce::Array<juce::File>& sidecars,
                                const std::function<void (const juce::String&)>& warn);
}
