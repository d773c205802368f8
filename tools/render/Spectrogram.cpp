/*
 * Turns audio into log-frequency spectrogram pictures and saves them as PNGs. drawPanels finds the
 * longest sound's duration and runs analyse on each sound over that same span, so the columns line
 * up in time. It takes the loudest cell of all as the top of one shared 90 dB colour scale and
 * paints the cells straight into the image's pixels. It then draws titles and axes under a
 * process-wide lock, and writePng puts the image in place through a temporary file.
 */
#include "Spectrogram.h"

#include <juce_dsp/juce_dsp.h>

#include <mutex>

namespace render
{
namespace
{
    // Each panel stacks a title strip, the plot and an axis strip: 34 + 300 + 46 = 380 pixels, so
    // two panels make a 760-pixel image.
    constexpr int plotWidth = 1100, plotHeight = 300;
    constexpr int left = 80, right = 24, titleHeight = 34, axisHeight = 46;
    constexpr int panelHeight = titleHeight + plotHeight + axisHeight;
    // The bottom row sits at lowHz, and colours span rangeDb below the loudest cell; anything
    // quieter gets the bottom colour.
    constexpr float lowHz = 30.0f, rangeDb = 90.0f;

    // Magnitudes in decibels, one column per pixel across and one row per pixel up.
    struct Panel
    {
        // Holds plotWidth × plotHeight cells, indexed row * plotWidth + column; cells start at
        // -300 dB, the floor gainToDecibels uses for silence.
        std::vector<float> db; // row-major, row 0 at the bottom
        float highHz = 20000.0f;
    };

    // Log mapping that also takes fractional or out-of-range rows: row 0 gives lowHz, row
    // plotHeight gives highHz, and with highHz 20000 row 150 gives 30 × √(20000/30) ≈ 775 Hz.
    float rowHz (float row, float highHz)
    {
        return lowHz * std::pow (highHz / lowHz, row / (float) plotHeight);
    }

    Panel analyse (const Audio& audio, double seconds)
    {
        const double rate = audio.rate;
        // About 43 ms per window, so speech harmonics and their movements both show.
        const int order = juce::jlimit (9, 14, (int) std::round (std::log2 (rate * 0.043)));
        // At 44100 Hz, 44100 × 0.043 ≈ 1896, whose log2 ≈ 10.9 rounds to order 11, a 2048-sample
        // window; the clamp keeps sizes between 512 and 16384.
        const int size = 1 << order;
        juce::dsp::FFT fft (order);
        juce::dsp::WindowingFunction<float> window ((size_t) size, juce::dsp::WindowingFunction<float>::hann, false);

        Panel panel;
        panel.highHz = (float) std::min (20000.0, rate * 0.5);
        panel.db.assign ((size_t) (plotWidth * plotHeight), -300.0f);

        const auto& samples = audio.samples;
        const int length = samples.getNumSamples();
        const int channels = samples.getNumChannels();
        // Twice the window size because the frequency-only transform works in place and needs that
        // room; it is refilled with zeros for every column.
        std::vector<float> data ((size_t) (2 * size));
        const double binHz = rate / size;

        for (int column = 0; column < plotWidth; ++column)
        {
            // Centres spread over the shared duration, not this sound's own length, so a shorter
            // sound's columns past its end read only zeros and stay at the floor.
            const auto centre = (juce::int64) ((column + 0.5) / plotWidth * seconds * rate);
            std::fill (data.begin(), data.end(), 0.0f);
            for (int k = 0; k < size; ++k)
            {
                const auto at = centre - size / 2 + k;
                // Positions before the start or past the end stay zero, zero-padding the first and
                // last columns.
                if (at < 0 || at >= length)
                    continue;
                float sum = 0.0f;
                for (int c = 0; c < channels; ++c)
                    sum += samples.getSample (c, (int) at);
                data[(size_t) k] = sum / (float) channels;
            }
            window.multiplyWithWindowingTable (data.data(), (size_t) size);
            fft.performFrequencyOnlyForwardTransform (data.data(), true);

            for (int row = 0; row < plotHeight; ++row)
            {
                // The strongest bin the row covers; below one bin per row, interpolate between bins.
                const double from = rowHz ((float) row - 0.5f, panel.highHz) / binHz;
                const double to = rowHz ((float) row + 0.5f, panel.highHz) / binHz;
                float magnitude = 0.0f;
                // At 44100 Hz (bins of about 21.5 Hz) with highHz 20000, row 0 spans bins 1.378 to
                // 1.408 and crosses no bin boundary, so it interpolates at 1.393. Row 299 spans
                // bins 899 to 918 and keeps their maximum.
                if ((int) to > (int) from)
                    for (int bin = (int) std::ceil (from); bin <= (int) to && bin < size / 2; ++bin)
                        magnitude = std::max (magnitude, data[(size_t) bin]);
                else
                {
                    const double mid = 0.5 * (from + to);
                    // Clamping to size/2 - 1 keeps bin + 1 inside the first half of the spectrum.
                    const int bin = std::min ((int) mid, size / 2 - 1);
                    const float t = (float) (mid - bin);
                    magnitude = data[(size_t) bin] * (1.0f - t) + data[(size_t) bin + 1] * t;
                }
                // Only a cell's distance from topDb matters when painted, so these levels need no
                // absolute calibration.
                panel.db[(size_t) (row * plotWidth + column)] = juce::Decibels::gainToDecibels (magnitude, -300.0f);
            }
        }
        return panel;
    }

    juce::Colour heat (float level)
    {
        // Built once on first use and shared by every later call.
        static const juce::ColourGradient gradient = []
        {
            juce::ColourGradient g (juce::Colour (0xff000004), 0.0f, 0.0f, juce::Colour (0xfffcffa4), 1.0f, 0.0f,
                                    false);
            g.addColour (0.25, juce::Colour (0xff420a68));
            g.addColour (0.5, juce::Colour (0xff932667));
            g.addColour (0.75, juce::Colour (0xffdd513a));
            g.addColour (0.9, juce::Colour (0xfffca50a));
            return g;
        }();
        return gradient.getColourAtPosition (juce::jlimit (0.0, 1.0, (double) level));
    }

    juce::String hzText (float hz)
    {
        return hz >= 1000.0f ? juce::String (hz / 1000.0f) + "k" : juce::String ((int) hz);
    }

    void paintCells (juce::Image& image, const Panel& panel, float topDb, int top)
    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        const int plotTop = top + titleHeight;
        for (int row = 0; row < plotHeight; ++row)
            for (int column = 0; column < plotWidth; ++column)
            {
                const float db = panel.db[(size_t) (row * plotWidth + column)];
                // Row 0 lands on the plot's bottom pixel row. A cell at topDb maps to 1 and one 90
                // dB lower to 0; with topDb 60, a 15 dB cell gets (15 - (-30)) / 90 = 0.5.
                pixels.setPixelColour (left + column, plotTop + plotHeight - 1 - row,
                                       heat ((db - (topDb - rangeDb)) / rangeDb));
            }
    }

    void drawAxes (juce::Graphics& g, const Panel& panel, int top, const juce::String& title, double seconds)
    {
        const int plotTop = top + titleHeight;
        const juce::Rectangle<int> plot (left, plotTop, plotWidth, plotHeight);

        g.setColour (juce::Colours::white);
        g.setFont (16.0f);
        g.drawText (title, left, top + 6, plotWidth, titleHeight - 8, juce::Justification::centredLeft);
        g.setColour (juce::Colours::grey);
        g.drawRect (plot.expanded (1));

        g.setFont (12.0f);
        g.setColour (juce::Colours::lightgrey);
        for (const float hz : { 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f })
        {
            if (hz < lowHz || hz > panel.highHz)
                continue;
            // The inverse of rowHz, so each tick sits on its frequency's row; ticks outside
            // lowHz..highHz are skipped, such as 20000 when a 22050 Hz sound tops out at 11025.
            const float y = (float) (plotTop + plotHeight)
                - (float) plotHeight * std::log (hz / lowHz) / std::log (panel.highHz / lowHz);
            g.drawHorizontalLine ((int) y, (float) left - 5.0f, (float) left);
            g.drawText (hzText (hz), 0, (int) y - 8, left - 8, 16, juce::Justification::centredRight);
        }
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi)
                                .translated (14.0f, (float) (plotTop + plotHeight / 2)));
            g.drawText ("Frequency (Hz)", -60, -8, 120, 16, juce::Justification::centred);
        }

        // About ten time ticks of a round step.
        double step = 0.05;
        // The step climbs while it would still give more than ten ticks and then stays. For 3
        // seconds, 0.05, 0.1 and 0.2 give 60, 30 and 15 intervals, so the step ends at 0.5 with
        // ticks 0, 0.5 … 3.
        for (const double s : { 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 30.0, 60.0, 120.0, 300.0 })
            if (seconds / step > 10.0)
                step = s;
        // The tolerance keeps the last tick when i * step rounds just above seconds, as 30 × 0.1
        // does against 3.
        for (int i = 0; i * step <= seconds + 1e-9; ++i)
        {
            const int x = left + (int) std::round (i * step / seconds * plotWidth);
            g.drawVerticalLine (x, (float) (plotTop + plotHeight), (float) (plotTop + plotHeight + 5));
            g.drawText (juce::String (i * step, step < 0.1 ? 2 : (step < 1.0 ? 1 : 0)), x - 30,
                        plotTop + plotHeight + 6, 60, 14, juce::Justification::centred);
        }
        g.drawText ("Time (s)", left, plotTop + plotHeight + 24, plotWidth, 16, juce::Justification::centred);
    }

    // Titled panels one above the other on one time axis and one level scale.
    juce::Image drawPanels (const std::vector<std::pair<juce::String, const Audio*>>& panels)
    {
        // Starting at 10 ms keeps an empty sound from making the duration zero and dividing by it
        // in the column and tick positions.
        double seconds = 0.01;
        for (const auto& [title, audio] : panels)
            seconds = std::max (seconds, audio->samples.getNumSamples() / audio->rate);
        std::vector<Panel> analysed;
        float topDb = -300.0f; // one level scale for all, from the loudest cell of any
        for (const auto& [title, audio] : panels)
        {
            analysed.push_back (analyse (*audio, seconds));
            // topDb is the maximum over every panel, so input and output share one colour scale
            // and compare directly.
            topDb = std::max (topDb, *std::max_element (analysed.back().db.begin(), analysed.back().db.end()));
        }

        juce::Image image (juce::Image::RGB, left + plotWidth + right, (int) panels.size() * panelHeight, true,
                           juce::SoftwareImageType());
        image.clear (image.getBounds(), juce::Colour (0xff121214));
        for (size_t i = 0; i < panels.size(); ++i)
            paintCells (image, analysed[i], topDb, (int) i * panelHeight);
        // The framework's text drawing shares font faces and glyph caches that are not safe across threads,
        // and a batch draws its renders' pictures on several: their text is drawn one picture at a time.
        static std::mutex textDrawing;
        const std::scoped_lock lock (textDrawing);
        juce::Graphics g (image);
        for (size_t i = 0; i < panels.size(); ++i)
            drawAxes (g, analysed[i], (int) i * panelHeight, panels[i].first, seconds);
        return image;
    }

    juce::String writePng (const juce::Image& image, const juce::File& file)
    {
        if (! file.getParentDirectory().createDirectory())
            return "The folder " + file.getParentDirectory().getFullPathName() + " could not be created.";

        juce::TemporaryFile temporary (file);
        {
            // The stream lives only in this block, so it is destroyed and its file closed before
            // the temporary file replaces the target.
            auto stream = temporary.getFile().createOutputStream();
            juce::PNGImageFormat png;
            if (stream == nullptr || ! png.writeImageToStream (image, *stream))
                return "The spectrogram " + file.getFullPathName() + " could not be written.";
        }
        if (! temporary.overwriteTargetFileWithTemporary())
            return "The spectrogram " + file.getFullPathName() + " could not be replaced.";
        return {};
    }
}

juce::Image drawSpectrogram (const Audio& input, const Audio& output)
{
    // Input on top, output below, in the order of this list.
    return drawPanels ({ { "Input", &input }, { "Output", &output } });
}

juce::String writeSpectrogram (const Audio& input, const Audio& output, const juce::File& file)
{
    return writePng (drawSpectrogram (input, output), file);
}

juce::String writeSpectrogram (const Audio& audio, const juce::String& title, const juce::File& file)
{
    return writePng (drawPanels ({ { title, &audio } }), file);
}
}
