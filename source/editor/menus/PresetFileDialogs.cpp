/*
 * Runs the asynchronous save and load file choosers for preset files and applies the chosen file
 * to the processor. Each launch builds a ChooserRequest, replaces the single chooser it owns and
 * hands it to the host. The result reaches savePresetFile or loadPresetFile only while this object
 * still exists and a file was picked. Both report a failed outcome through a host message box and
 * refresh the header keys either way.
 */
#include "editor/menus/PresetFileDialogs.h"

#include "core/PluginProcessor.h"
#include "presets/PresetFile.h"

namespace zoder
{
PresetFileDialogs::PresetFileDialogs (KSTNProcessor& p, EditorHost& h)
    : processor (p),
      host (h)
{
}

void PresetFileDialogs::launchSaveChooser()
{
    const auto& userName = processor.getUserPresetName();
    // With no user preset loaded, the suggested name comes from the current factory program.
    const auto name = userName.isNotEmpty() ? userName : processor.getProgramName (processor.getCurrentProgram());

    ChooserRequest request;
    request.title = "Save preset";
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
        | juce::FileBrowserComponent::warnAboutOverwriting;
    request.patterns = juce::String ("*") + KSTNPresetFile::extension;
    request.initialFile = KSTNPresetFile::ensureDefaultFolder().getChildFile (KSTNPresetFile::suggestedFileName (name)
                                                                              + KSTNPresetFile::extension);
    launchChooser (request, [this] (const juce::File& f) { savePresetFile (f); });
}

void PresetFileDialogs::launchLoadChooser()
{
    ChooserRequest request;
    request.title = "Load preset";
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    request.patterns = juce::String ("*") + KSTNPresetFile::extension;
    request.initialFile = KSTNPresetFile::ensureDefaultFolder();
    launchChooser (request, [this] (const juce::File& f) { loadPresetFile (f); });
}

void PresetFileDialogs::launchChooser (const ChooserRequest& request, std::function<void (const juce::File&)> onChosen)
{
    // Destroying the earlier chooser first means only one chooser is ever held.
    chooser.reset();
    // The desktop's own dialog where the framework finds one (zenity or kdialog on Linux), its own
    // otherwise.
    chooser = std::make_unique<juce::FileChooser> (request.title, request.initialFile, request.patterns, true, false);

    juce::WeakReference<PresetFileDialogs> self (this);
    host.runChooser (*chooser, request,
                     [self, onChosen = std::move (onChosen)] (const juce::File& result)
                     {
                         // An empty File means the dialog was cancelled; the weak reference drops
                         // results that arrive after destruction.
                         if (self.get() != nullptr && result != juce::File())
                             onChosen (result);
                     });
}

bool PresetFileDialogs::savePresetFile (const juce::File& f)
{
    const auto outcome = KSTNPresetFile::save (processor, f);
    // The outcome's own message is shown on failure; the keys are refreshed whether or not the
    // save worked.
    if (! outcome.ok)
        host.showMessage (saveFailedTitle, outcome.message);
    host.refreshKeys();
    return outcome.ok;
}

bool PresetFileDialogs::loadPresetFile (const juce::File& f)
{
    const auto outcome = KSTNPresetFile::load (processor, f);
    // Loading fails the same way as saving; the returned flag lets callers such as the user-preset
    // menu see the result.
    if (! outcome.ok)
        host.showMessage (loadFailedTitle, outcome.message);
    host.refreshKeys();
    return outcome.ok;
}
} // namespace zoder
