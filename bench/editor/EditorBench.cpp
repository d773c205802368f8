// kestrion-editor-bench: what the editor costs the host's message thread. Run it in an X session (or under
// xvfb-run): the editor opens in a real window and the framework's own timer and repaints run as in a host.

#include "common/BareXServer.h"
#include "core/PluginProcessor.h"
#include "editor/ZoderEditor.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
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

// Plays the host's audio thread: blocks of a tone whose level moves (or of silence) through the processor,
// which raises the meters the editor reads.
struct LevelFeeder
{
    LevelFeeder (KSTNProcessor& p, bool moving)
        : thread (
            [this, &p, moving]
            {
                juce::AudioBuffer<float> buffer (2, 256);
                juce::MidiBuffer midi;
                double phase = 0.0;
                for (int block = 0; running; ++block)
                {
                    const float level = moving ? 0.05f + 0.2f * (1.0f + std::sin ((float) block * 0.05f)) : 0.0f;
                    for (int i = 0; i < buffer.getNumSamples(); ++i, phase += 0.05)
                        for (int c = 0; c < 2; ++c)
                            buffer.setSample (c, i, level * (float) std::sin (phase));
                    p.processBlock (buffer, midi);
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

// Percent of one core the message thread spends over a stretch with the editor showing.
double messageThreadLoad (KSTNProcessor& processor, ZoderEditor& editor, bool moving)
{
    LevelFeeder feeder (processor, moving);
    runMessageLoop (moving ? 300 : 1600); // settle; silence needs over a second to count as idle
    const double cpu0 = threadCpuSeconds();
    const double wall0 = juce::Time::getMillisecondCounterHiRes();
    runMessageLoop (3000);
    const double cpu = threadCpuSeconds() - cpu0;
    const double wall = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;
    std::printf ("    timer %d ms, ", editor.motionInterval());
    return 100.0 * cpu / wall;
}
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    auto* display = testkit::prepareBareXServer();
    if (display == nullptr)
    {
        std::fprintf (stderr,
                      "kestrion-editor-bench needs an X display (try xvfb-run -a -s \"-screen 0 2560x1600x24\").\n");
        return 1;
    }

    KSTNProcessor processor;
    processor.setPlayConfigDetails (2, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    std::printf ("Editor, message thread (medians; the machine may be shared)\n");
    {
        std::vector<double> opens;
        for (int i = 0; i < 7; ++i)
        {
            const double t0 = juce::Time::getMillisecondCounterHiRes();
            ZoderEditor editor (processor);
            editor.setScale (1.0f);
            const auto first = editor.createComponentSnapshot (editor.getLocalBounds());
            opens.push_back (juce::Time::getMillisecondCounterHiRes() - t0);
        }
        std::printf ("  open (construct + first full paint): %.1f ms\n", median (opens));
    }

    for (float scale : { 1.0f, 2.0f })
    {
        ZoderEditor editor (processor);
        editor.setScale (scale);
        std::vector<double> paints;
        for (int i = 0; i < 15; ++i)
        {
            const double t0 = juce::Time::getMillisecondCounterHiRes();
            const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
            paints.push_back (juce::Time::getMillisecondCounterHiRes() - t0);
        }
        std::printf ("  scale %.0f (%d x %d)\n    full repaint: %.2f ms\n", scale, editor.getWidth(),
                     editor.getHeight(), median (paints));

        editor.addToDesktop (0);
        editor.setVisible (true);
        const double animating = messageThreadLoad (processor, editor, true);
        std::printf ("animating: %.2f %% of a core\n", animating);
        const double idle = messageThreadLoad (processor, editor, false);
        std::printf ("idle: %.2f %% of a core\n", idle);
        editor.removeFromDesktop();
    }

    testkit::closeBareXServer (display);
    return 0;
}
