#include "editor/WindowSize.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace windowsize
{
namespace
{
    constexpr const char* key = "windowScale";
}

juce::PropertiesFile::Options options (const juce::String& product)
{
    juce::PropertiesFile::Options o;
    o.applicationName = product;
    o.folderName = "Brindlewick";
    o.filenameSuffix = ".settings";
    o.osxLibrarySubFolder = "Application Support";
    o.millisecondsBeforeSaving = 0;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    return o;
}

juce::File settingsFile (const juce::String& product)
{
    const auto o = options (product);
    const char* xdg = std::getenv ("XDG_CONFIG_HOME");
    // A relative XDG folder is invalid by the standard and falls back like an unset one.
    const auto base = xdg != nullptr && juce::File::isAbsolutePath (juce::String::fromUTF8 (xdg))
        ? juce::File (juce::String::fromUTF8 (xdg))
        : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    return base.getChildFile (o.folderName).getChildFile (o.applicationName + o.filenameSuffix);
}

float load (const juce::String& product)
{
    juce::PropertiesFile file (settingsFile (product), options (product));
    const double value = file.getDoubleValue (key, 1.0);
    // Judged and clamped as a double: a hand-edited number beyond float's range has no float value to
    // convert to, so it counts as not finite, as NaN and infinity do.
    if (! std::isfinite (value) || std::abs (value) > (double) std::numeric_limits<float>::max())
        return 1.0f;
    return (float) juce::jlimit ((double) minScale, (double) maxScale, value);
}

void save (const juce::String& product, float scale)
{
    juce::PropertiesFile file (settingsFile (product), options (product));
    file.setValue (key, juce::String (juce::jlimit (minScale, maxScale, scale), 4));
    // Writes only when the value changed; a failure to write is not worth troubling the user with.
    file.saveIfNeeded();
}
} // namespace windowsize
