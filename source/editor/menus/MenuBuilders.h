#pragma once

#include "editor/menus/MenuModel.h"

#include <array>
#include <functional>

class KSTNProcessor;

// What each of the editor's menus holds, built as plain tables from the processor's state.
namespace zoder::menus
{
// Identifiers the menus return.
namespace ids
{
    inline constexpr int firstUserPreset = 10000;
    inline constexpr int lastUserPreset = 20000;
    inline constexpr int resetToDefault = 20001;
    inline constexpr int savePreset = 20002;
    inline constexpr int loadPreset = 20003;
    inline constexpr int openPresetsFolder = 20004;
    inline constexpr int checkForUpdates = 20005;

    inline constexpr int about = 1;
    inline constexpr int clearMappings = 2;
    inline constexpr int windowSizeBase = 100; // + the scale in percent

    inline constexpr int learnStart = 1;
    inline constexpr int learnForget = 2;
    inline constexpr int learnClearAll = 3;
    inline constexpr int learnCancel = 4;
} // namespace ids

inline constexpr std::array<float, 5> windowScales { 0.75f, 1.0f, 1.25f, 1.5f, 2.0f };

// Preset files directly in a folder, in natural order ("1a", "2", "10") ignoring case.
juce::Array<juce::File> listUserPresetFiles (const juce::File& folder);

// Factory presets by category, the "User" submenu for userFiles and, when full, the preset actions.
MenuItems presetMenu (KSTNProcessor& processor, bool full, const juce::Array<juce::File>& userFiles);

struct WindowState
{
    float scale = 1.0f; // the window's real width / 960
    std::function<bool (float)> sizeFits; // whether a window at that scale fits the screen
};

// Window sizes, MIDI, notices, About and the version. openNotices is the notices item's own action.
MenuItems settingsMenu (KSTNProcessor& processor, const WindowState& window, std::function<void()> openNotices);

// One item per choice of a choice parameter, the current one ticked; empty for any other ID.
MenuItems choiceMenu (KSTNProcessor& processor, const juce::String& paramId);

// The MIDI-learn menu of one control; empty when paramId names no parameter.
MenuItems learnMenu (KSTNProcessor& processor, const juce::String& paramId, const juce::String& learnTarget);

// True when at least one parameter is tied to a controller.
bool anyMapping (KSTNProcessor& processor);

// Whether a window at scale s fits a display's user area (with room for a title bar).
bool fitsUserArea (float scale, juce::Rectangle<int> userArea);
} // namespace zoder::menus
