#pragma once

// The open-source peer: Debian's Rubber Band pitch-shifter LV2 plug-ins, loaded through JUCE's
// plug-in hosting the way a DAW loads them.

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

namespace kstn::bench
{
/** One of the peer's engines, with its stereo and mono plug-ins. */
struct PeerVariant
{
    const char* key;
    const char* stereoUri;
    const char* monoUri;
};

inline constexpr PeerVariant peerVariants[] = {
    { "r3", "http://breakfastquay.com/rdf/lv2-rubberband#r3stereo",
      "http://breakfastquay.com/rdf/lv2-rubberband#r3mono" },
    { "r2", "http://breakfastquay.com/rdf/lv2-rubberband#stereo", "http://breakfastquay.com/rdf/lv2-rubberband#mono" },
};

/** Loads plug-ins by LV2 URI; keep it alive as long as any plug-in it made. */
class PeerLoader
{
public:
    PeerLoader();

    /** Nullptr and a reason when the plug-in is not installed or does not open. */
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& uri, double rate, int block,
                                                     juce::String& error);

private:
    std::unique_ptr<juce::AudioPluginInstance> open (const juce::String& uri, double rate, int block,
                                                     juce::String& error);
    bool addRepairedR3Bundle();

    juce::AudioPluginFormatManager formats;
    juce::AudioPluginFormat* lv2 = nullptr;
    bool repairedBundleAdded = false;
    std::map<juce::String, juce::String> openedAs; // the URI that actually opened, by the URI asked for
};

/** Sets the peer to a shift in semitones (whole semitones and cents), formants preserved, fully wet. */
void setPeerShift (juce::AudioPluginInstance& peer, double semitones);
}
