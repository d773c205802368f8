/*
 * Checks the factory preset table and what applying one of its entries writes into a processor's
 * parameter tree. The tests cover the table's size, names, categories and menu order. Init resets
 * every parameter except bypass. A later preset returns the parameters an earlier one moved to
 * their defaults. Reapplying the preset already in place sends the host no parameter change.
 */
#include "presets/Presets.h"
#include "core/PluginProcessor.h"

#include "common/ProcessorKit.h"

#include <gtest/gtest.h>

namespace
{
// Counts only parameter-change callbacks and ignores structural change notices, so its count is
// the number of parameter updates the host would receive.
struct HostSpy : juce::AudioProcessorListener
{
    int changes = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

using testkit::real;

void set (KSTNProcessor& p, const char* id, float value)
{
    auto* parameter = p.getParameterTree().getParameter (id);
    // The real value is mapped into the parameter's 0..1 range first, so tests can write values as
    // shown on the knob, such as -0.3 for size or 6 for input.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

TEST (FactoryPresets, TableNamesCategoriesAndMenuOrder)
{
    const auto& presets = KSTNPresets::all();
    ASSERT_EQ (presets.size(), 12u);
    EXPECT_EQ (presets[0].name, "Init");
    EXPECT_EQ (presets[7].name, "Type / Deep Space Drifter");
    EXPECT_EQ (presets[11].name, "Space / No Room");
    EXPECT_EQ (KSTNPresets::categoryOf (presets[0]), "");
    EXPECT_EQ (KSTNPresets::categoryOf (presets[8]), "Language");
    EXPECT_EQ (KSTNPresets::menuOrder(), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }));
}

TEST (FactoryPresets, InitRestoresEverythingButBypass)
{
    KSTNProcessor p;
    set (p, "size", -0.3f);
    set (p, "mix", 0.2f);
    set (p, "input", 6.0f);
    set (p, "tape", 1.0f);
    set (p, "bypass", 1.0f);
    KSTNPresets::apply (KSTNPresets::all()[0], p.getParameterTree());
    EXPECT_FLOAT_EQ (real (p, "size"), 0.7f);
    EXPECT_FLOAT_EQ (real (p, "mix"), 1.0f);
    EXPECT_FLOAT_EQ (real (p, "input"), 0.0f);
    EXPECT_FLOAT_EQ (real (p, "tape"), 0.0f);
    EXPECT_FLOAT_EQ (real (p, "bypass"), 1.0f);
}

TEST (FactoryPresets, NoRoomAfterSpedUpVisitorReturnsTheRestToDefaults)
{
    KSTNProcessor p;
    KSTNPresets::apply (KSTNPresets::all()[1], p.getParameterTree());
    EXPECT_FLOAT_EQ (real (p, "size"), 1.0f);
    EXPECT_FLOAT_EQ (real (p, "tape"), 1.0f);
    KSTNPresets::apply (KSTNPresets::all()[11], p.getParameterTree());
    EXPECT_FLOAT_EQ (real (p, "space"), 0.0f);
    EXPECT_FLOAT_EQ (real (p, "size"), 0.7f);
    EXPECT_FLOAT_EQ (real (p, "metal"), 0.6f);
    EXPECT_FLOAT_EQ (real (p, "tape"), 0.0f);
    EXPECT_NEAR (real (p, "output"), 0.0f, 1e-6f);
}

TEST (FactoryPresets, ApplyingThePresetInPlaceTellsTheHostNothing)
{
    KSTNProcessor p;
    const auto& drifter = KSTNPresets::all()[7];
    KSTNPresets::apply (drifter, p.getParameterTree());
    EXPECT_EQ (p.readSettings().type, 3);
    EXPECT_NEAR (real (p, "size"), 2.0f / 7.0f, 1e-6f);

    // The spy is attached only after the first apply, so it counts nothing but the second,
    // redundant one.
    HostSpy spy;
    p.addListener (&spy);
    KSTNPresets::apply (drifter, p.getParameterTree());
    p.removeListener (&spy);
    EXPECT_EQ (spy.changes, 0);
}
}
