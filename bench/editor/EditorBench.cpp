// kestrion-editor-bench: what the editor, its scene art included, costs the host's message thread. Run it in
// an X session (or under xvfb-run): the editor opens in a real window and the framework's own timer and
// repaints run as in a host.

#include "common/BareXServer.h"
#include "core/PluginProcessor.h"
#include "editor/ZoderEditor.h"
#include "editor/kstnkit/KitKnob.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

namespace juce
{
// One step of the framework's message loop (Linux): waits for and dispatches the next message or event.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the message loop for a while, as a host's event loop does. The framework's own loop can be quit only
// once per process, so this one calls the step it is made of.
void runMessageLoop (int milliseconds)
{
    const double end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

// Plays the host's audio thread: blocks of silence through the processor, every 5.3 ms. While `moving`,
// it also raises the output meters the editor reads so that the editor's light level (0 at -42 dBFS and
// below, 1 at -6 dBFS and above) sweeps 0 -> 1 -> 0 every two seconds: the meters, the logo's glow and
// both light sprites then go through all their steps, as with a voice that rises and falls.
struct LevelFeeder
{
    LevelFeeder (KSTNProcessor& p, bool moving)
        : thread (
            [this, &p, moving]
            {
                juce::AudioBuffer<float> buffer (2, 256);
                juce::MidiBuffer midi;
                const auto started = std::chrono::steady_clock::now();
                while (running)
                {
                    buffer.clear();
                    p.processBlock (buffer, midi);
                    if (moving)
                    {
                        const double seconds =
                            std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
                        const double level = 1.0 - std::abs (2.0 * std::fmod (seconds / 2.0, 1.0) - 1.0);
                        const auto peak = (float) juce::Decibels::decibelsToGain (-42.0 + 36.0 * level);
                        p.getMeters().raiseOutput (peak, peak);
                        p.getMeters().raiseInput (peak, peak);
                    }
                    std::this_thread::sleep_for (std::chrono::microseconds (5333));
                }
            })
    {
    }
    ~LevelFeeder()
    {
        running = false;
        thread.join();
    }
    std::atomic<bool> running { true };
    std::thread thread;
};

struct Load
{
    double percent = 0.0;
    int interval = 0;
};

// Percent of one core the message thread spends over a stretch with the window showing.
Load messageThreadLoad (KSTNProcessor& processor, std::function<int()> interval, bool moving)
{
    LevelFeeder feeder (processor, moving);
    runMessageLoop (moving ? 300 : 1600); // settle; silence needs over a second to count as idle
    const double cpu0 = threadCpuSeconds();
    const double wall0 = juce::Time::getMillisecondCounterHiRes();
    runMessageLoop (4000);
    const double cpu = threadCpuSeconds() - cpu0;
    const double wall = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;
    return { 100.0 * cpu / wall, interval() };
}

// An editor's construction and first full paint, in milliseconds. Cold: no picture decoded yet in this
// process (as when a host opens the first editor); warm: the pictures an earlier editor decoded are still
// in the framework's image cache.
double openEditor (KSTNProcessor& processor, float scale, bool cold)
{
    if (cold)
        juce::ImageCache::releaseUnusedImages();
    const double t0 = juce::Time::getMillisecondCounterHiRes();
    ZoderEditor editor (processor);
    editor.setScale (scale);
    const auto first = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    return juce::Time::getMillisecondCounterHiRes() - t0;
}

// The framework wakes every window at the display's refresh rate, or at 100 Hz when the display reports
// none (as Xvfb does), so the idle figures depend on it.
void printDisplay()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr)
        return;
    const auto hz = display->verticalFrequencyHz.value_or (0.0);
    if (juce::roundToInt (hz) != 0)
        std::printf ("  display %d x %d at %.2f Hz: the framework's window timers run at %d Hz\n",
                     display->totalArea.getWidth(), display->totalArea.getHeight(), hz, juce::roundToInt (hz));
    else
        std::printf ("  display %d x %d reports no refresh rate: the framework's window timers run at 100 Hz\n",
                     display->totalArea.getWidth(), display->totalArea.getHeight());
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    auto* display = testkit::prepareBareXServer();
    if (display == nullptr)
    {
        std::fprintf (stderr,
                      "kestrion-editor-bench needs an X display (try xvfb-run -a -s \"-screen 0 2560x1600x24\").\n");
        return 1;
    }
    // --idle-only: only the idle stretches, for a profiler.
    const bool idleOnly = argc > 1 && juce::String (argv[1]) == "--idle-only";

    KSTNProcessor processor;
    processor.setPlayConfigDetails (2, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    std::printf ("Editor with its scene art, message thread (medians; the machine may be shared)\n");
    printDisplay();
    if (! idleOnly)
    {
        for (const float scale : { 1.0f, 2.0f })
        {
            std::vector<double> cold, warm;
            for (int i = 0; i < 7; ++i)
            {
                cold.push_back (openEditor (processor, scale, true));
                warm.push_back (openEditor (processor, scale, false));
            }
            std::printf ("  open at scale %.0f (construct + first full paint): pictures decoded afresh %.1f ms "
                         "(worst %.1f), pictures still cached %.1f ms\n",
                         (double) scale, median (cold), *std::max_element (cold.begin(), cold.end()), median (warm));
        }
    }

    // Where the pointer rests can matter: anything that polls the pointer while it is over a window (as the
    // framework's own tooltip window does, several times a second) runs only then. Idle is measured with the
    // pointer away from every window (the bottom right corner of the screen), and again resting on the SIZE
    // knob with its tooltip showing.
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    const auto pointerAway = [&] { testkit::movePointer (display, screen.getRight() - 1, screen.getBottom() - 1); };
    pointerAway();

    for (const float scale : { 1.0f, 2.0f })
    {
        // What the framework's own window costs with nothing in it, for comparison with the idle figures.
        juce::Component empty;
        empty.setOpaque (true);
        empty.setBounds (0, 0, juce::roundToInt (960 * scale), juce::roundToInt (600 * scale));
        empty.addToDesktop (0);
        empty.setVisible (true);
        const auto bare = messageThreadLoad (
            processor, [] { return 0; }, false);
        std::printf ("  an empty framework window of %d x %d, idle: %.2f %% of a core\n", empty.getWidth(),
                     empty.getHeight(), bare.percent);
    }

    for (const float scale : { 1.0f, 2.0f })
    {
        ZoderEditor editor (processor);
        editor.setScale (scale);
        std::printf ("  scale %.0f (%d x %d)\n", (double) scale, editor.getWidth(), editor.getHeight());
        if (! idleOnly)
        {
            std::vector<double> paints;
            for (int i = 0; i < 15; ++i)
            {
                const double t0 = juce::Time::getMillisecondCounterHiRes();
                const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
                paints.push_back (juce::Time::getMillisecondCounterHiRes() - t0);
            }
            std::printf ("    full repaint: %.2f ms\n", median (paints));
        }

        editor.addToDesktop (0);
        editor.setVisible (true);
        editor.toFront (true); // the active window, as when the user works in it: tooltips show only then
        const auto interval = [&editor] { return editor.motionInterval(); };
        if (! idleOnly)
        {
            const auto animating = messageThreadLoad (processor, interval, true);
            std::printf ("    animating (level sweeping 0 -> 1 -> 0: meters, logo glow, light sprites): timer %d ms, "
                         "%.2f %% of a core\n",
                         animating.interval, animating.percent);
        }
        const auto idle = messageThreadLoad (processor, interval, false);
        std::printf ("    idle (output quiet, pointer elsewhere): timer %d ms, %.2f %% of a core\n", idle.interval,
                     idle.percent);
        const auto knob = editor.knobFor ("size")->getScreenBounds().getCentre();
        testkit::movePointer (display, knob.x, knob.y);
        const auto hovered = messageThreadLoad (processor, interval, false);
        const bool tipShowing = editor.getTooltips().getTipShowing().isNotEmpty();
        pointerAway();
        runMessageLoop (200); // the editor sees the pointer leave before it goes
        std::printf ("    idle with the pointer resting on a knob (its tooltip %s): %.2f %% of a core\n",
                     tipShowing ? "showing" : "NOT showing", hovered.percent);
        {
            // The editor's own share of that: one quiet motion tick, timed alone (the rest is the framework's
            // window, as the empty window shows).
            std::vector<double> ticks;
            double now = juce::Time::getMillisecondCounterHiRes();
            for (int i = 0; i < 200; ++i)
            {
                const double t0 = threadCpuSeconds();
                editor.tick (now += 250.0, {});
                ticks.push_back ((threadCpuSeconds() - t0) * 1e6);
            }
            const double tick = median (ticks);
            std::printf ("    the editor's own quiet tick: %.1f us, at 4 Hz %.3f %% of a core\n", tick,
                         tick * 4.0 * 1e-4);
        }
        editor.removeFromDesktop();
    }

    testkit::closeBareXServer (display);
    return 0;
}
