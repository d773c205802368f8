#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

// Reading XML that came from outside (a host's session chunk, a preset file) without handing the
// framework input it mishandles:
// - its strings assume well-formed UTF-8; malformed or overlong sequences make them copy past the end
//   of their buffers, so such bytes are refused before they become a string;
// - its XML reader loops forever on a processing instruction ("<?...?>") followed by text inside an
//   element; our documents hold none past the XML declaration, so text that does is refused;
// - the same reader steps past the end of the text when it ends inside a character reference ("&#12"),
//   so text whose last "&#" has no ";" after it is refused too.
namespace kstn
{
// The text of well-formed UTF-8 bytes (a leading byte-order mark is skipped); nothing for anything else.
std::optional<juce::String> utf8Text (const void* data, size_t size);

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text);

// The framework's XML-in-binary block (magic number, length, UTF-8 text, zero byte), read with the
// checks above; null for anything that is not such a block.
std::unique_ptr<juce::XmlElement> xmlFromBinarySafely (const void* data, int size);
} // namespace kstn
