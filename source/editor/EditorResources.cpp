/*
 * Finds embedded files by their original file names and turns the DM Sans font files into
 * typefaces that are built once and shared by the whole process.
 */
#include "editor/EditorResources.h"

#include "KestrionResources.h"

namespace editorresources
{
const char* resource (const char* name, int& size)
{
    // Reset first so that a name that is not found leaves size at 0; the search is a linear scan
    // of the embedded list.
    size = 0;
    for (int i = 0; i < KestrionResources::namedResourceListSize; ++i)
    {
        const auto* resourceName = KestrionResources::namedResourceList[i];
        if (juce::String (KestrionResources::getNamedResourceOriginalFilename (resourceName)) == name)
            return KestrionResources::getNamedResource (resourceName, size);
    }
    return nullptr;
}

juce::Typeface::Ptr typeface (const char* name)
{
    int size = 0;
    const auto* data = resource (name, size);
    if (data == nullptr || size <= 0)
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

const sparkkit::KitFonts& dmSans()
{
    // Typefaces are reference-counted and immutable, so every editor of the process can share them.
    static const sparkkit::KitFonts fonts { typeface ("DMSans-Regular.ttf"), typeface ("DMSans-Bold.ttf") };
    return fonts;
}
} // namespace editorresources
