/*
 * Test helpers that force the update checker's card into a chosen state and then inspect it.
 * UpdateCheckerProbe writes the checker's fields directly and shows the card, so layout and input
 * tests never go through the network. The rig helpers look up the card's children by component ID
 * on the checker's overlay and read back their visible text. Host is a real desktop window, so
 * input sent through the X server reaches the checker. part, textOf and cardShowing give null,
 * empty or false while getOverlay() is null.
 */
#pragma once

#include "CheckerRig.h"

#include "update/UpdateChecker.h"

#include <gtest/gtest.h>

namespace brindlewick::update
{
/** Reaches into the checker for the card's tests: puts it into a state directly. */
struct UpdateCheckerProbe
{
    static void show (UpdateChecker& checker, UpdateChecker::State state, const Release& release = {},
                      const Installer& installer = {}, juce::int64 bytesDone = 0)
    {
        checker.release = release;
        checker.installer = installer;
        checker.bytesDone = bytesDone;
        /* Progress is the fraction of the installer already fetched: 150 of 600 bytes gives 0.25.
           A size of zero or below gives 0.0 instead of dividing by zero. */
        checker.progress =
            installer.size > 0 ? static_cast<double> (bytesDone) / static_cast<double> (installer.size) : 0.0;
        checker.title = "Something failed";
        checker.body = "Because of a reason.";
        /* The state is set after every other field, and only then is the card shown for it. */
        checker.state = state;
        checker.showCard();
    }

    static juce::String downloadedFile (const UpdateChecker& checker) { return checker.downloadedFile; }

    /** Ready to open file, downloaded into folder, as installer lists it. */
    static void downloaded (UpdateChecker& checker, const Installer& installer,
                            std::shared_ptr<const OwnedFolder> folder, const juce::File& file)
    {
        /* The card is put in readyToInstall with the installer's size. Then the file path is
           recorded and the folder's shared ownership is moved into the checker. */
        show (checker, UpdateChecker::readyToInstall, {}, installer);
        checker.downloadedFile = file.getFullPathName();
        checker.downloadFolder = std::move (folder);
    }
};
}

namespace rig
{
/** A host component standing in for the editor, on screen so that real input reaches it. */
struct Host : juce::Component
{
    Host (int width, int height)
    {
        setSize (width, height);
        setOpaque (true);
        /* Adding the host to the desktop gives it a real native window, which keys and clicks sent
           through the X server can reach. */
        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};

inline juce::Component* part (brindlewick::update::UpdateChecker& checker, const juce::String& id)
{
    auto* overlay = checker.getOverlay();
    return overlay != nullptr ? overlay->findChildWithID (id) : nullptr;
}

inline juce::String textOf (brindlewick::update::UpdateChecker& checker, const juce::String& id)
{
    auto* component = part (checker, id);

    /* A hidden part reads as empty, so a part that exists but is hidden looks the same to tests as
       no part at all. */
    if (component == nullptr || ! component->isVisible())
        return {};

    if (auto* label = dynamic_cast<juce::Label*> (component))
        return label->getText();

    if (auto* button = dynamic_cast<juce::Button*> (component))
        return button->getButtonText();

    if (auto* editor = dynamic_cast<juce::TextEditor*> (component))
        return editor->getText();

    /* Any other visible component gives "(shown)", so tests can check that a part with no text is
       present. */
    return "(shown)";
}

inline bool cardShowing (brindlewick::update::UpdateChecker& checker)
{
    return checker.getOverlay() != nullptr && checker.getOverlay()->isVisible();
}
}
