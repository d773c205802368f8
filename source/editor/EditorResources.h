#pragma once

#include "editor/look/Fonts.h"

// The files embedded in the plug-in, looked up by their file names.
namespace editorresources
{
// The bytes of an embedded file, or null with size 0 when there is none by that name.
const char* resource (const char* name, int& size);
// A typeface from an embedded font file; null when it is missing or cannot be read.
juce::Typeface::Ptr typeface (const char* name);
// Loads "DMSans-Regular.ttf" and "DMSans-Bold.ttf" once per process; the editor's fonts share them.
const sparkkit::KitFonts& dmSans();
} // namespace editorresources
