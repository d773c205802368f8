#pragma once

// Who the product is, wherever our code names it. Hosts, sessions and preset files store these, so
// they never change. (The build gives the format wrappers the same name and maker.)
namespace kstn::identity
{
inline constexpr const char* productName = "Vantrel Kestrion Effect";
inline constexpr const char* makerName = "Brindlewick";
// The root element of the session chunk and of preset files, the presets folder's own name, and the
// product part of every hosted effect's seed.
inline constexpr const char* productTag = "Kestrion";
}
