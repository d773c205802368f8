// The motion tick and keeping the controls in step with the processor.

#include "core/Parameters.h"
#include "core/PluginProcessor.h"
#include "editor/ZoderEditor.h"

namespace
{
constexpr float quietLevel = 0.000316f; // -70 dBFS

// Under the default rounding mode, halves go to the even neighbour: 6.5 becomes 6 and 7.5 becomes
// 8.
int roundEven (float v)
{
    return (int) std::nearbyint (v);
}
}

void ZoderEditor::tick (double nowMs, const kstn::Meters::Levels& levels)
{
    // The first tick assumes 1/30 s; later gaps are clamped to 0–0.25 s so that a stalled timer
    // cannot make the envelope jump.
    const double dt = lastTickMs > 0.0 ? juce::jlimit (0.0, 0.25, (nowMs - lastTickMs) / 1000.0) : 1.0 / 30.0;
    lastTickMs = nowMs;

    inputMeter.push (levels.inputL, levels.inputR, dt);
    outputMeter.push (levels.outputL, levels.outputR, dt);

    const float out = juce::jmax (levels.outputL, levels.outputR);
    // Peak hold that falls with a 0.3 s time constant: at 30 Hz each tick keeps about 0.895 of the
    // envelope unless the new peak is higher.
    outputEnvelope = juce::jmax ((float) std::exp (-dt / 0.3) * outputEnvelope, out);

    bool quiet = false;
    if (out > quietLevel)
    {
        quietSeconds = 0.0;
    }
    else
    {
        quietSeconds += dt;
        // Idle needs more than one second of quiet peaks and a decayed envelope; any peak above
        // the quiet level resets the count.
        quiet = quietSeconds > 1.0 && outputEnvelope < quietLevel;
    }
    // Only a change of state re-rates the timer, which runs at 4 Hz while idle.
    if (quiet != idle)
    {
        idle = quiet;
        applyTimerRate();
    }

    const auto settings = processor.readSettings();
    float level = 0.0f;
    if (! settings.bypass)
    {
        // Maps -42 dBFS to 0 and -6 dBFS to 1, so -24 dBFS gives 0.5; an empty envelope uses -58
        // dB, which also gives 0.
        const float db = outputEnvelope > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (outputEnvelope)) : -58.0f;
        level = juce::jlimit (0.0f, 1.0f, (db + 42.0f) / 36.0f);
    }
    // Advances by 8 per second and wraps into [0, 1), which gives an 8 Hz flicker.
    warblePhase += 8.0 * dt;
    warblePhase -= std::floor (warblePhase);
    const float flicker = 1.0f
        - 0.7f * settings.warble * (0.5f + 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * warblePhase));
    // Metal from about 0.714 upward (× 1.4 ≈ 1) gives a full ring; the flicker then cuts it by up
    // to 0.7 × warble.
    const float ring = juce::jlimit (0.0f, 1.0f, level * juce::jlimit (0.0f, 1.0f, 1.4f * settings.metal) * flicker);

    Motion next;
    next.level = level;
    next.ring = ring;
    // For example, level 0.5 gives glow frame 6 and logo step 4.
    next.glowFrame = roundEven (12.0f * level);
    next.ringFrame = roundEven (12.0f * ring);
    next.logoStep = roundEven (8.0f * level);
    motion = next;

    // Each light repaints only when its frame changed.
    glowView.setLevel (level);
    if (next.glowFrame != glowView.getFrame())
    {
        glowView.setFrame (next.glowFrame);
        glowView.repaint();
    }
    ringView.setLevel (ring);
    if (next.ringFrame != ringView.getFrame())
    {
        ringView.setFrame (next.ringFrame);
        ringView.repaint();
    }
    logo.setLevel (level);
    if (next.logoStep != logo.getStep())
    {
        logo.setStep (next.logoStep);
        logo.repaint();
    }

    refreshAll();
}

void ZoderEditor::refreshAll()
{
    // Set by parameter callbacks; exchanging it back to false repaints the knobs once per batch of
    // changes.
    if (paramsChanged.exchange (false))
        for (const char* id : { "size", "metal", "warble", "babble", "space", "mix" })
            knobFor (id)->repaint();

    refreshKeys();

    for (const char* id : { "size", "metal", "warble", "babble", "space", "mix" })
        knobFor (id)->setLearnHighlight (menus.learn().isLearning (id));
}

void ZoderEditor::refreshKeys()
{
    const bool onB = processor.getActiveSlot() == KSTNProcessor::Slot::B;
    aKey.setLit (! onB);
    bKey.setLit (onB);

    auto& history = processor.getHistory();
    undoKey.setEnabled (history.canUndo());
    redoKey.setEnabled (history.canRedo());

    const auto& userName = processor.getUserPresetName();
    const bool user = userName.isNotEmpty();
    presetField.setPreset (user ? userName : processor.getProgramName (processor.getCurrentProgram()),
                           user ? "USER" : "FACTORY");

    engageKey.setEngaged (bypassParameter == nullptr || bypassParameter->getValue() < 0.5f);

    const auto settings = processor.readSettings();
    // Set only on a change and without notification, so syncing the display does not notify the
    // keys' listeners.
    if (syncKey.getToggleState() != settings.sync)
        syncKey.setToggleState (settings.sync, juce::dontSendNotification);
    if (tapeKey.getToggleState() != settings.tape)
        tapeKey.setToggleState (settings.tape, juce::dontSendNotification);
    typeKey.setValueText (KSTNParams::typeChoices()[juce::jlimit (0, 3, settings.type)]);
    setKnobCaptions (settings);
}
