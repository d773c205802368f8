// The standalone app: the framework's window and player around the plug-in, with settings that are
// saved as they change and a quit on SIGTERM, SIGINT and SIGHUP that goes the way of the close button.

#include "core/Identity.h"
#include "editor/menus/MessageBox.h"
#include "standalone/AutoSave.h"
#include "standalone/QuitSignals.h"
#include "standalone/SettingsFile.h"

#include <iostream>

namespace kstn::standalone
{
namespace
{
    class StandaloneApp : public juce::JUCEApplication
    {
    public:
        const juce::String getApplicationName() override { return identity::productName; }
        const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
        bool moreThanOneInstanceAllowed() override { return true; }
        void anotherInstanceStarted (const juce::String&) override {}

        void initialise (const juce::String&) override
        {
            quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });

            auto opened = openSettings (settingsFile());
            settings = std::move (opened.properties);
            mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
                getApplicationName(),
                juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                settings.get(), false);
            mainWindow->setVisible (true);
            autoSave = std::make_unique<AutoSave> (*mainWindow->pluginHolder, *settings);

            if (opened.damaged)
                reportDamaged (opened.damagedCopy);
        }

        void shutdown() override
        {
            autoSave = nullptr;
            // The window's and the player's destructors store the window's place and the audio set-up.
            mainWindow = nullptr;
            settings->saveIfNeeded();
            settings = nullptr;
            quitSignals = nullptr;
        }

        // The close button, a signal and the desktop's quit all end here.
        void systemRequestedQuit() override
        {
            if (mainWindow != nullptr)
                mainWindow->pluginHolder->savePluginState();

            if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            {
                // Let the dialogs close before the window goes.
                juce::Timer::callAfterDelay (100, askAgainToQuit);
                return;
            }
            quit();
        }

    private:
        static void askAgainToQuit()
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        }

        void reportDamaged (const juce::File& copy)
        {
            const juce::String start =
                "The settings file could not be read, so the app started with its default settings";
            const auto text = copy == juce::File()
                ? start + " and leaves " + settingsFile().getFullPathName() + " as it is."
                : start + "; the damaged file is kept as " + copy.getFullPathName() + ".";
            std::cerr << text << '\n';
            zoder::openMessageBox (getApplicationName(), text, *mainWindow);
        }

        std::unique_ptr<QuitSignals> quitSignals;
        std::unique_ptr<juce::PropertiesFile> settings;
        std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
        std::unique_ptr<AutoSave> autoSave;
    };
} // namespace
} // namespace kstn::standalone

// The framework's standalone entry point asks for the application here.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new kstn::standalone::StandaloneApp();
}
