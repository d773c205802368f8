// Times the standalone app's settings work the way it runs on the message thread: the check (the
// processor's state, compared with the last one) and a save after a change (the state into the settings,
// then the file written to a temporary file, flushed to the disk and renamed over the old one).
#include "core/PluginProcessor.h"
#include "standalone/SettingsFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

void print (const char* what, std::vector<double> times)
{
    std::sort (times.begin(), times.end());
    std::printf ("%-44s median %7.3f ms   worst %7.3f ms   (%zu runs)\n", what, times[times.size() / 2], times.back(),
                 times.size());
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    const auto file = folder.getFile().getChildFile ("Vantrel Kestrion Effect.settings");

    KSTNProcessor processor;
    auto settings = kstn::standalone::openSettings (file).properties;
    // An audio set-up as the app stores it for JACK.
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "JACK");
    setup.setAttribute ("audioOutputDeviceName", "system");
    setup.setAttribute ("audioInputDeviceName", "system");
    settings->setValue ("audioSetup", &setup);
    settings->setValue ("shouldMuteInput", false);

    auto* size = processor.getParameterTree().getParameter ("size");
    std::vector<double> checks, saves;
    juce::MemoryBlock last;
    for (int i = 0; i < 200; ++i)
    {
        size->setValueNotifyingHost ((float) (i % 100) / 100.0f);

        auto start = Clock::now();
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        [[maybe_unused]] const bool changed = state != last;
        checks.push_back (millisecondsSince (start));
        last = state;

        start = Clock::now();
        settings->setValue ("filterState", state.toBase64Encoding());
        if (! settings->save())
        {
            std::fprintf (stderr, "Could not write %s.\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
        saves.push_back (millisecondsSince (start));
    }
    std::printf ("settings file: %lld bytes (the processor's state %zu bytes of it)\n", (long long) file.getSize(),
                 last.getSize());
    print ("check (state, compared), every 250 ms:", checks);
    print ("save (state in, written, flushed, renamed):", saves);
    return 0;
}
