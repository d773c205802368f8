#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace zoder
{
// What a file chooser is asked to show.
struct ChooserRequest
{
    juce::String title;
    int flags = 0; // the framework's FileBrowserComponent mode and option bits
    juce::String patterns;
    juce::File initialFile;
};

// What the menus need from the editor window. The desktop operations have real implementations here
// (asynchronous menus, message boxes and file choosers, the desktop's opener); tests replace them.
class EditorHost
{
public:
    virtual ~EditorHost();

    // The editor: menus' target and message boxes' owner; its look and feel styles both.
    virtual juce::Component& editorComponent() = 0;
    // The header key of that name ("Menu", "Settings"...), used as a menu's anchor; may be null.
    virtual juce::Component* headerKey (const juce::String& name) = 0;
    // The look and feel's menu scale (the window scale clamped for menus).
    virtual float menuScale() const = 0;
    // The window's real scale: its width / 960.
    virtual float windowScale() const = 0;
    virtual bool sizeFits (float scale) const = 0;
    virtual void setScale (float scale) = 0;
    virtual void refreshKeys() = 0;
    // The learn target or the manager's state changed: the knobs' learn highlight follows.
    virtual void learnChanged() = 0;
    virtual void openNotices() = 0;
    virtual void checkForUpdates() = 0;

    // Shows a menu without waiting; onResult gets the chosen identifier, 0 when dismissed.
    virtual void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                           std::function<void (int)> onResult);
    // A box with the title, the text and one "OK" button; it closes itself when dismissed.
    virtual void showMessage (const juce::String& title, const juce::String& text);
    // Runs chooser without waiting; onResult gets the chosen file, or an empty file when cancelled.
    virtual void runChooser (juce::FileChooser& chooser, const ChooserRequest& request,
                             std::function<void (const juce::File&)> onResult);
    // Opens a web page or a folder with the desktop's own opener.
    virtual void openWithDesktop (const juce::String& urlOrPath);

    // Closes the menus and message boxes this host opened and that are still open; called before the
    // editor's look and feel goes.
    void closeWindows();

private:
    juce::Array<juce::Component::SafePointer<juce::Component>> messageBoxes;
    // Menus shown and not yet finished; shared with their result callbacks, which may run later.
    std::shared_ptr<int> openMenus = std::make_shared<int> (0);
};
} // namespace zoder
