#pragma once

#include "editor/header/DarkKey.h"
#include "editor/header/EngageKey.h"
#include "editor/header/LedMeter.h"
#include "editor/header/PresetField.h"
#include "editor/kstnkit/KitKeys.h"
#include "editor/kstnkit/KitKnob.h"
#include "editor/look/HoverTooltips.h"
#include "editor/look/LookAndFeel.h"
#include "editor/menus/EditorMenus.h"
#include "editor/notices/NoticesOverlay.h"
#include "editor/scene/LogoView.h"
#include "editor/scene/SceneArt.h"
#include "editor/scene/SpriteView.h"
#include "engine/KestrionSettings.h"
#include "engine/Meters.h"
#include "update/UpdateChecker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class KSTNProcessor;

// The plug-in's window: a 960 x 600 design surface scaled as one piece, its controls, the static art,
// one motion timer for meters and lights, and the remembered window scale.
class ZoderEditor : public juce::AudioProcessorEditor,
                    public zoder::EditorHost,
                    private juce::Timer,
                    private juce::AudioProcessorParameter::Listener
{
public:
    static constexpr int designWidth = 960;
    static constexpr int designHeight = 600;
    static constexpr sparkkit::Finish finish = sparkkit::Finish::pearl;
    static constexpr const char* product = "Kestrion";

    explicit ZoderEditor (KSTNProcessor& processor);
    // Only for tests: "Check for updates…" asks this server instead of Brindlewick's.
    ZoderEditor (KSTNProcessor& processor, brindlewick::update::UpdateChecker::Server updateServer);
    ~ZoderEditor() override;

    // The design surface; parent of every control, drawing the static art.
    class Content : public juce::Component
    {
    public:
        explicit Content (ZoderEditor& owner);
        void paint (juce::Graphics& g) override;
        // The product title next to the wordmark, fitted between x 24 and 234.
        zoder::Layout layout() const;

    private:
        ZoderEditor& editor;
    };

    // A one-shot timer: stops, then runs its callback.
    class SaveSize : public juce::Timer
    {
    public:
        std::function<void()> callback;
        void timerCallback() override;
    };

    // What the motion tick computed for the lights and the logo (the scene art draws from these).
    struct Motion
    {
        float level = 0.0f, ring = 0.0f;
        int glowFrame = 0, ringFrame = 0, logoStep = 0;
    };

    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override {}

    bool keyPressed (const juce::KeyPress& key) override;

    // What the menus need from the window.
    juce::Component& editorComponent() override { return *this; }
    zoder::DarkKey* headerKey (const juce::String& name) override;
    float menuScale() const override { return lookAndFeel->getScale(); }
    float windowScale() const override { return (float) getWidth() / (float) designWidth; }
    void setScale (float s) override;
    bool sizeFits (float s) const override;
    void refreshKeys() override;
    void learnChanged() override { refreshAll(); }
    void openNotices() override { notices.open(); }
    void checkForUpdates() override { updateChecker.checkNow(); }

    void refreshAll();
    void updateTimer();
    // One motion tick at the given time with the levels taken from the processor.
    void tick (double nowMs, const kstn::Meters::Levels& levels);

    // The motion timer's interval for a state: 0 when stopped.
    static int timerIntervalFor (bool showing, bool idle, float effectiveScale);

    kstnkit::KitKnob* knobFor (const juce::String& id) const;
    zoder::PresetField& getPresetField() noexcept { return presetField; }
    zoder::LedMeter& getMeter (bool output) noexcept { return output ? outputMeter : inputMeter; }
    zoder::EngageKey& getEngageKey() noexcept { return engageKey; }
    kstnkit::FootKey& getSyncKey() noexcept { return syncKey; }
    kstnkit::FootKey& getTapeKey() noexcept { return tapeKey; }
    kstnkit::SelectKey& getTypeKey() noexcept { return typeKey; }
    Content& getContent() noexcept { return content; }
    zoder::LookAndFeel& getLook() noexcept { return *lookAndFeel; }
    const Motion& getMotion() const noexcept { return motion; }
    zoder::EditorMenus& getMenus() noexcept { return menus; }
    brindnotices::Overlay& getNotices() noexcept { return notices; }
    brindlewick::update::UpdateChecker& getUpdateChecker() noexcept { return updateChecker; }
    SceneArt& getSceneArt() noexcept { return sceneArt; }
    motion::LogoView& getLogo() noexcept { return logo; }
    motion::SpriteView& getGlowView() noexcept { return glowView; }
    motion::SpriteView& getRingView() noexcept { return ringView; }
    bool isIdle() const noexcept { return idle; }
    int motionInterval() const noexcept { return getTimerInterval(); }
    SaveSize& getSizeSaver() noexcept { return sizeSaver; }
    const zoder::HoverTooltips& getTooltips() const noexcept { return tooltips; }

    // Every click on a header key comes here with the key's name.
    void headerKeyClicked (const juce::String& name);
    // The preset list under the preset field.
    void showPresetMenu (bool fromKeyboard, juce::Component& anchor);
    // The MIDI-learn menu of a parameter control (right-click or Ctrl-click).
    void showLearnMenu (const juce::String& id, juce::Component& anchor);
    // The choices of a choice parameter, under its key.
    void showChoiceMenu (const juce::String& id, juce::Component& anchor);
    void learnStateChanged();

private:
    void timerCallback() override;
    void parameterValueChanged (int index, float value) override;
    void parameterGestureChanged (int, bool) override {}

    void buildKnobs();
    void buildKeys();
    void makeKnob (std::unique_ptr<kstnkit::KitKnob>& knob, const char* id, sparkkit::KnobSize size,
                   const juce::String& name, float diameter, juce::Point<int> centre, const juce::String& tooltip);
    void makeSelectKey (kstnkit::SelectKey& key, const char* id, juce::Rectangle<int> rect,
                        const juce::String& tooltip);
    void makeFootKey (kstnkit::FootKey& key, const char* id, juce::Rectangle<int> rect, const juce::String& tooltip);
    void setKnobCaptions (const kstn::KestrionSettings& settings);
    void applyTimerRate();

    KSTNProcessor& processor;
    zoder::Fonts fonts;
    sparkkit::KitFonts kitFonts;
    std::unique_ptr<zoder::LookAndFeel> lookAndFeel;
    SceneArt sceneArt;
    motion::LogoView logo { sceneArt, fonts, "KESTRION EFFECT" };
    motion::SpriteView glowView { sceneArt,
                                  [this] (int) -> SceneArt::Scaled& { return sceneArt.glow; },
                                  { 300.0f, 228.0f, 360.0f, 184.0f } };
    motion::SpriteView ringView { sceneArt,
                                  [this] (int) -> SceneArt::Scaled& { return sceneArt.ring; },
                                  { 316.0f, 182.0f, 328.0f, 46.0f } };
    brindnotices::Overlay notices;
    juce::Image wordmark;
    Content content;

    std::unique_ptr<kstnkit::KitKnob> sizeKnob, metalKnob, warbleKnob, babbleKnob, spaceKnob, mixKnob;
    std::vector<std::unique_ptr<juce::SliderParameterAttachment>> attachments;
    zoder::DarkKey menuKey, saveKey, previousKey, nextKey, aKey, bKey, copyKey, undoKey, redoKey, settingsKey, helpKey;
    zoder::PresetField presetField;
    zoder::LedMeter inputMeter, outputMeter;
    zoder::EngageKey engageKey;
    kstnkit::FootKey syncKey, tapeKey;
    kstnkit::SelectKey typeKey;
    zoder::HoverTooltips tooltips { *this, 700 };
    // After the look and feel, the content and the keys: both go first, closing their windows.
    zoder::EditorMenus menus { processor, *this };
    brindlewick::update::UpdateChecker updateChecker;

    juce::AudioProcessorParameter* bypassParameter = nullptr;
    std::atomic<bool> paramsChanged { false };
    float outputEnvelope = 0.0f;
    double quietSeconds = 0.0;
    double lastTickMs = 0.0;
    double warblePhase = 0.0;
    bool idle = false;
    Motion motion;
    SaveSize sizeSaver;
    bool sizeReady = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoderEditor)
};
