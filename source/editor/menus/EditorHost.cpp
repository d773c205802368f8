#include "editor/menus/EditorHost.h"

#include "desktop/DesktopOpener.h"
#include "editor/menus/MessageBox.h"

namespace zoder
{
EditorHost::~EditorHost()
{
    closeWindows();
}

void EditorHost::showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                           std::function<void (int)> onResult)
{
    auto styled = menu;
    styled.setLookAndFeel (&editorComponent().getLookAndFeel());
    ++*openMenus;
    styled.showMenuAsync (options,
                          [openMenus = openMenus, onResult = std::move (onResult)] (int result)
                          {
                              --*openMenus;
                              onResult (result);
                          });
}

void EditorHost::showMessage (const juce::String& title, const juce::String& text)
{
    messageBoxes.removeIf ([] (const auto& box) { return box == nullptr; });
    messageBoxes.add (openMessageBox (title, text, editorComponent()));
}

void EditorHost::runChooser (juce::FileChooser& chooser, const ChooserRequest& request,
                             std::function<void (const juce::File&)> onResult)
{
    chooser.launchAsync (request.flags,
                         [onResult = std::move (onResult)] (const juce::FileChooser& finished)
                         { onResult (finished.getResult()); });
}

void EditorHost::openWithDesktop (const juce::String& urlOrPath)
{
    desktop::openWithDesktop (urlOrPath);
}

void EditorHost::closeWindows()
{
    // A box or menu left open would outlive the editor's look and feel. The framework closes a menu
    // whose target is gone only once the mouse moves, and it can close menus only all at once, so that
    // is done only while one of ours is open.
    if (*openMenus > 0)
        juce::PopupMenu::dismissAllActiveMenus();

    for (auto& box : messageBoxes)
        delete box.getComponent();
    messageBoxes.clear();
}
} // namespace zoder
