/*
 * Draws the plug-in editor off-screen for the processor's settings and saves it as a PNG. The
 * scale and level are checked first. The editor is ticked twice at one fixed level so the meters
 * and lights have settled before the snapshot is taken.
 */
#include "EditorPicture.h"

#include "core/PluginProcessor.h"
#include "editor/ZoderEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

juce::String render::writeEditorPicture (KSTNProcessor& processor, const juce::File& file, double scale, double levelDb)
{
    if (! std::isfinite (scale) || scale < 0.75 || scale > 2.0)
        return "The editor's scale must be between 0.75 and 2.";
    if (! std::isfinite (levelDb))
        return "The level must be a number of dB.";

    ZoderEditor editor (processor);
    editor.setScale ((float) scale);

    // Two ticks a frame apart: the meters and lights rise to the level at once and stay there.
    const float peak = levelDb <= -100.0 ? 0.0f : (float) juce::Decibels::decibelsToGain (juce::jmin (levelDb, 0.0));
    const kstn::Meters::Levels levels { peak, peak, peak, peak };
    editor.tick (1000.0, levels);
    editor.tick (1000.0 + 1000.0 / 30.0, levels);

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    // JUCE's FileOutputStream appends to a file that already exists, so the old picture is removed
    // first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
        return "Could not write " + file.getFullPathName() + ".";
    return {};
}
