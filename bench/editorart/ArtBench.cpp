// Drives the sprites and the logo the way the editor's motion tick does (levels sweeping 0 -> 1 -> 0 at
// 30 ticks a second, a repaint only when a view's frame or step changes) and redraws the changed views into
// a window-sized image at the physical scale, as the window system would. Reports the cold pass (frames
// built on first use), the warm passes (frames blitted from the caches) and what the warm cost is as a
// share of one core at the editor's timer rate for that scale.
#include "editor/scene/LogoView.h"
#include "editor/scene/SpriteView.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

struct Art
{
    SceneArt art;
    zoder::Fonts fonts;
    juce::Component content;
    motion::LogoView logo { art, fonts, "Kestrion Effect" };
    motion::SpriteView glow { art, [this] (int) -> SceneArt::Scaled& { return art.glow; }, art.glow.rect };
    motion::SpriteView ring { art, [this] (int) -> SceneArt::Scaled& { return art.ring; }, art.ring.rect };

    Art()
    {
        art.shades = { { 168, 332, 150 }, { 792, 332, 150 }, { 168, 484, 90 }, { 792, 484, 90 }, { 480, 470, 90 } };
        content.setBounds (0, 0, 960, 600);
        content.addAndMakeVisible (logo);
        content.addAndMakeVisible (glow);
        content.addAndMakeVisible (ring);
        logo.setBounds (280, 44, 400, 104);
    }
};

void redraw (juce::Graphics& g, juce::Component& view)
{
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (view.getBounds());
    g.setOrigin (view.getPosition());
    view.paintEntireComponent (g, false);
}

struct Pass
{
    double milliseconds = 0.0, worstTick = 0.0;
    int repaints = 0;
    std::vector<double> ticks;

    // The shared machine preempts now and then; the 95th percentile shows the tick cost without that.
    double percentile95()
    {
        std::sort (ticks.begin(), ticks.end());
        return ticks.empty() ? 0.0 : ticks[(ticks.size() * 95) / 100];
    }
};

// One sweep of 60 ticks (two seconds at 30 Hz): up and back down again.
Pass sweep (Art& a, juce::Graphics& g)
{
    Pass pass;
    constexpr int ticks = 60;
    for (int tick = 0; tick < ticks; ++tick)
    {
        const auto level = 1.0f - std::abs (2.0f * (float) tick / (float) ticks - 1.0f);
        const auto started = Clock::now();
        const auto frame = (int) std::nearbyint (12.0f * level), step = (int) std::nearbyint (8.0f * level);
        const auto ring = (int) std::nearbyint (12.0f * level * (0.65f + 0.35f * std::sin ((float) tick * 1.7f)));
        if (frame != a.glow.getFrame())
        {
            a.glow.setFrame (frame);
            redraw (g, a.glow);
            ++pass.repaints;
        }
        if (ring != a.ring.getFrame())
        {
            a.ring.setFrame (ring);
            redraw (g, a.ring);
            ++pass.repaints;
        }
        if (step != a.logo.getStep())
        {
            a.logo.setStep (step);
            redraw (g, a.logo);
            ++pass.repaints;
        }
        const auto took = millisecondsSince (started);
        pass.milliseconds += took;
        pass.worstTick = std::max (pass.worstTick, took);
        pass.ticks.push_back (took);
    }
    return pass;
}
} // namespace

// --png FILE [--scale S] [--level L]: instead of measuring, writes the main area with the art at output level
// L (0…1) as the editor would show it, for judging the artwork.
int writePicture (const juce::StringArray& args)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args[args.indexOf ("--png") + 1]);
    const auto scale = args.contains ("--scale") ? args[args.indexOf ("--scale") + 1].getFloatValue() : 1.0f;
    const auto level = args.contains ("--level") ? args[args.indexOf ("--level") + 1].getFloatValue() : 1.0f;

    Art a;
    a.glow.setFrame ((int) std::nearbyint (12.0f * level));
    a.ring.setFrame ((int) std::nearbyint (12.0f * level));
    a.logo.setStep ((int) std::nearbyint (8.0f * level));
    juce::Image image (juce::Image::RGB, (int) (960 * scale), (int) (600 * scale), true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        a.art.draw (g, {});
        for (auto* view : a.content.getChildren())
            redraw (g, *view);
    }
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
    {
        std::fprintf (stderr, "Could not write %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }
    std::printf ("Wrote %s\n", file.getFullPathName().toRawUTF8());
    return 0;
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);
    if (args.contains ("--png"))
        return writePicture (args);

    {
        // The fastest of five, each decoding afresh: the machine may be busy with other work.
        double decode = 1e9, build = 1e9;
        for (int i = 0; i < 5; ++i)
        {
            juce::ImageCache::releaseUnusedImages();
            const auto started = Clock::now();
            const auto scene = SceneArt::image ("scene@2x.jpg");
            decode = std::min (decode, millisecondsSince (started));
            const auto built = Clock::now();
            const auto sprite = SceneArt::sprite ("glow", "2x");
            build = std::min (build, millisecondsSince (built));
        }
        std::printf ("decoding scene@2x.jpg: %.1f ms; decoding and building the glow@2x sprite: %.1f ms\n", decode,
                     build);
    }
    juce::ImageCache::releaseUnusedImages(); // so the construction below decodes everything again
    const auto constructed = Clock::now();
    Art a;
    const auto constructMs = millisecondsSince (constructed);
    // The pictures are decoded when a scale first needs them, so the cold sweep below includes that.
    std::printf ("scene art, sprites and logo constructed (pictures load on first draw): %.1f ms\n", constructMs);

    for (const float scale : { 1.0f, 2.0f })
    {
        // The editor's timer runs at 30 Hz, 15 Hz above 1.5 physical pixels per design unit.
        const double rate = scale > 1.5f ? 15.0 : 30.0;
        juce::Image window (juce::Image::RGB, (int) (960 * scale), (int) (600 * scale), true);
        juce::Graphics g (window);
        g.addTransform (juce::AffineTransform::scale (scale));

        const auto cold = sweep (a, g);
        Pass warm;
        constexpr int warmSweeps = 10;
        for (int i = 0; i < warmSweeps; ++i)
        {
            const auto p = sweep (a, g);
            warm.milliseconds += p.milliseconds;
            warm.repaints += p.repaints;
            warm.worstTick = std::max (warm.worstTick, p.worstTick);
            warm.ticks.insert (warm.ticks.end(), p.ticks.begin(), p.ticks.end());
        }
        const double perTick = warm.milliseconds / (60.0 * warmSweeps);
        const double perRepaint = warm.milliseconds / std::max (1, warm.repaints);
        std::printf (
            "scale %.0f: cold sweep %.1f ms (frames built on first use, worst tick %.1f ms); warm: %.3f ms a tick, "
            "%.3f ms a view repaint, 95th percentile tick %.3f ms, worst %.2f ms; at %.0f Hz %.2f %% of one core\n",
            (double) scale, cold.milliseconds, cold.worstTick, perTick, perRepaint, warm.percentile95(), warm.worstTick,
            rate, perTick * rate / 10.0);
    }
    return 0;
}
