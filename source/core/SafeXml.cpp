/*
 * Turns bytes from outside into XML only after refusing input that the framework's string and XML
 * code mishandles. utf8Text checks the bytes before any string is made, parseXmlSafely screens the
 * finished text, and xmlFromBinarySafely chains the two: it checks the eight-byte header,
 * validates the text after it, then screens and parses it. Each step returns an empty result on
 * refusal, so a caller only ever sees a missing element.
 */
#include "core/SafeXml.h"

namespace kstn
{
namespace
{
    constexpr juce::uint32 xmlBlockMagic = 0x21324356; // "VC2!"

    // Strict: no overlong forms, no surrogates, nothing above U+10FFFF, no sequence cut short.
    bool isWellFormedUtf8 (const juce::uint8* bytes, size_t size)
    {
        // i always stands on a lead byte, so a stray continuation byte (0x80 to 0xbf) or any byte
        // from 0xf8 up falls to the final else and fails.
        for (size_t i = 0; i < size;)
        {
            const auto lead = bytes[i];
            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            size_t extra;
            juce::uint32 codePoint, smallest;
            if ((lead & 0xe0) == 0xc0)
            {
                extra = 1;
                codePoint = lead & 0x1fu;
                smallest = 0x80;
            }
            else if ((lead & 0xf0) == 0xe0)
            {
                extra = 2;
                codePoint = lead & 0x0fu;
                smallest = 0x800;
            }
            else if ((lead & 0xf8) == 0xf0)
            {
                extra = 3;
                codePoint = lead & 0x07u;
                smallest = 0x10000;
            }
            else
                return false;

            // size - i counts the bytes left, lead included. A three-byte lead (extra 2) with 3
            // bytes left gives 2 >= 3, false, so decoding goes on; with only 2 bytes left it
            // fails.
            if (extra >= size - i)
                return false;

            for (size_t k = 1; k <= extra; ++k)
            {
                const auto next = bytes[i + k];
                if ((next & 0xc0) != 0x80)
                    return false;
                codePoint = (codePoint << 6) | (next & 0x3fu);
            }

            // Overlong forms are caught by the smallest value each length may hold: C0 80 decodes
            // to 0, which is below 0x80, so it is refused.
            if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
                return false;
            i += extra + 1;
        }
        return true;
    }

    bool hasStrayProcessingInstruction (const juce::String& text)
    {
        auto rest = text.trimStart();
        if (rest.startsWith ("<?"))
            rest = rest.fromFirstOccurrenceOf ("?>", false, false);
        return rest.contains ("<?");
    }

    bool endsInsideCharacterReference (const juce::String& text)
    {
        // Both searches give -1 when nothing is found, so text without "&#" never counts. "a&#12"
        // gives 1 > -1 and is refused; "&#12;" gives 0 > 4 and passes.
        return text.lastIndexOf ("&#") > text.lastIndexOfChar (';');
    }
}

std::optional<juce::String> utf8Text (const void* data, size_t size)
{
    auto* bytes = static_cast<const juce::uint8*> (data);
    if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
    {
        bytes += 3;
        size -= 3;
    }

    if (size == 0)
        return juce::String();
    if (size > (size_t) std::numeric_limits<int>::max() || ! isWellFormedUtf8 (bytes, size))
        return std::nullopt;
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), (int) size);
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text)
{
    if (hasStrayProcessingInstruction (text) || endsInsideCharacterReference (text))
        return {};
    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> xmlFromBinarySafely (const void* data, int size)
{
    if (data == nullptr || size <= 8 || juce::ByteOrder::littleEndianInt (data) != xmlBlockMagic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};

    const auto text = utf8Text (juce::addBytesToPointer (data, 8), (size_t) std::min (size - 8, length));
    if (! text.has_value())
        return {};
    return parseXmlSafely (*text);
}
} // namespace kstn
