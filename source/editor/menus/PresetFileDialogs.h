#pragma once

#include "editor/menus/EditorHost.h"

#include <functional>
#include <memory>

class KSTNProcessor;

namespace zoder
{
// Saving and loading preset files through file choosers, with a message box for every failure.
class PresetFileDialogs
{
public:
    PresetFileDialogs (KSTNProcessor& processor, EditorHost& host);

    void launchSaveChooser();
    void launchLoadChooser();
    // Replaces any chooser still open; onChosen runs only for a chosen file while this object exists.
    void launchChooser (const ChooserRequest& request, std::function<void (const juce::File&)> onChosen);
    bool savePresetFile (const juce::File& f);
    bool loadPresetFile (const juce::File& f);

    static inline const juce::String saveFailedTitle { "The preset was not saved" };
    static inline const juce::String loadFailedTitle { "The preset was not loaded" };

private:
    KSTNProcessor& processor;
    EditorHost& host;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetFileDialogs)
    JUCE_DECLARE_NON_COPYABLE (PresetFileDialogs)
};
} // namespace zoder
