#pragma once

// The product's identity as the menus and the About box show it. The version is the build's own
// (project() in CMakeLists.txt), the same one the plug-in formats report.
namespace zoder::product
{
inline constexpr const char* name = "Vantrel Kestrion Effect";
inline constexpr const char* maker = "Brindlewick";
inline constexpr const char* version = JucePlugin_VersionString;
inline constexpr const char* makerUrl = "https://brindlewick.com";
inline constexpr const char* manualUrl = "https://brindlewick.com/kestrion/manual";
} // namespace zoder::product
