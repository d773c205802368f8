#include "standalone/SettingsFile.h"

#include "core/Identity.h"

#include <cstdlib>

namespace kstn::standalone
{
namespace
{
    juce::PropertiesFile::Options options (bool save)
    {
        juce::PropertiesFile::Options o;
        o.applicationName = identity::productName;
        o.filenameSuffix = ".settings";
        o.storageFormat = juce::PropertiesFile::storeAsXML;
        // Never on its own: the app decides when (a while after the last change, and when it quits).
        o.millisecondsBeforeSaving = -1;
        o.doNotSave = ! save;
        return o;
    }
} // namespace

juce::File settingsFile()
{
    // A relative XDG folder is invalid by the standard and falls back like an unset one.
    const char* xdg = std::getenv ("XDG_CONFIG_HOME");
    const auto base = xdg != nullptr && juce::File::isAbsolutePath (juce::String::fromUTF8 (xdg))
        ? juce::File (juce::String::fromUTF8 (xdg))
        : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    return base.getChildFile (juce::String (identity::productName) + ".settings");
}

OpenedSettings openSettings (const juce::File& file)
{
    OpenedSettings opened { std::make_unique<juce::PropertiesFile> (file, options (true)), false, {} };
    if (opened.properties->isValidFile())
        return opened;

    opened.damaged = true;
    opened.damagedCopy = file.getSiblingFile (file.getFileName() + ".damaged");
    const bool moved = file.moveFileTo (opened.damagedCopy);
    if (! moved)
        opened.damagedCopy = juce::File();
    opened.properties = std::make_unique<juce::PropertiesFile> (file, options (moved));
    return opened;
}
} // namespace kstn::standalone
