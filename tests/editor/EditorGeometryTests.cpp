// Where every control sits at each window scale, and the knobs' own geometry and texts.

#include "EditorFixture.h"

#include "editor/kit/KnobPainter.h"
#include "editor/look/LookAndFeel.h"

using namespace editortest;

namespace
{
// A control's name and its bounds in its parent at design size (scale 1).
struct Place
{
    const char* name;
    juce::Rectangle<int> bounds;
};

// The design-space bounds of every control (knobs from their centre, diameter and size class).
const Place places[] = {
    { "Menu", { 240, 6, 28, 28 } },        { "Save", { 272, 6, 28, 28 } },
    { "Preset", { 304, 6, 216, 28 } },     { "Previous preset", { 524, 6, 28, 28 } },
    { "Next preset", { 556, 6, 28, 28 } }, { "A", { 684, 6, 28, 28 } },
    { "B", { 716, 6, 28, 28 } },           { "A>B", { 748, 6, 44, 28 } },
    { "Undo", { 804, 6, 28, 28 } },        { "Redo", { 836, 6, 28, 28 } },
    { "Settings", { 876, 6, 28, 28 } },    { "Help", { 908, 6, 28, 28 } },
    { "size", { 53, 215, 230, 224 } },     { "metal", { 677, 215, 230, 224 } },
    { "warble", { 96, 429, 144, 109 } },   { "babble", { 408, 415, 144, 109 } },
    { "space", { 720, 429, 144, 109 } },   { "IN", { 24, 544, 120, 56 } },
    { "mix", { 147, 545, 62, 55 } },       { "OUT", { 212, 544, 120, 56 } },
    { "Sync", { 360, 558, 92, 28 } },      { "Type", { 464, 552, 120, 40 } },
    { "Tape", { 606, 558, 92, 28 } },      { "Engage", { 800, 552, 136, 40 } },
};

// Controls are looked up in order: header keys first, then knobs, then the fixed names. Any other
// name falls through to the ENGAGE key.
juce::Component* control (ZoderEditor& e, const juce::String& name)
{
    if (auto* key = e.headerKey (name))
        return key;
    if (auto* knob = e.knobFor (name))
        return knob;
    if (name == "Preset")
        return &e.getPresetField();
    if (name == "IN" || name == "OUT")
        return &e.getMeter (name == "OUT");
    if (name == "Sync")
        return &e.getSyncKey();
    if (name == "Tape")
        return &e.getTapeKey();
    if (name == "Type")
        return &e.getTypeKey();
    return &e.getEngageKey();
}
}

struct Geometry : EditorFixture
{
};

TEST_F (Geometry, EveryControlScalesWithTheWindow)
{
    open();
    // At 0.75 the window is 720 × 450, the smallest size the hosting test allows.
    for (float scale : { 1.0f, 1.5f, 0.75f })
    {
        editor->setScale (scale);
        ASSERT_EQ (editor->getWidth(), juce::roundToInt (960 * scale));
        ASSERT_EQ (editor->getHeight(), juce::roundToInt (600 * scale));
        for (const auto& place : places)
        {
            auto* c = control (*editor, place.name);
            // A control's bounds in its parent stay at design size at every scale; only its area
            // measured in the window grows or shrinks.
            ASSERT_EQ (c->getBounds(), place.bounds) << place.name;
            const auto inWindow = editor->getLocalArea (c, c->getLocalBounds().toFloat());
            // For example, size at scale 1.5 must sit at x 79.5, be 345 wide and end at y (215 +
            // 224) × 1.5 = 658.5, each within 0.01.
            EXPECT_NEAR (inWindow.getX(), (float) place.bounds.getX() * scale, 0.01f) << place.name << " at " << scale;
            EXPECT_NEAR (inWindow.getWidth(), (float) place.bounds.getWidth() * scale, 0.01f)
                << place.name << " at " << scale;
            EXPECT_NEAR (inWindow.getBottom(), (float) place.bounds.getBottom() * scale, 0.01f)
                << place.name << " at " << scale;
        }
    }
}

TEST_F (Geometry, KnobPartsForTheThreeSizeClasses)
{
    using sparkkit::KnobSize;
    struct Case
    {
        KnobSize size;
        float diameter, track, arc, cap, pointer, shadow;
    };
    // Each size class has its expected part sizes at its usual diameter: 150 for large, 64 for
    // medium, 22 for small.
    for (const auto& c : { Case { KnobSize::large, 150, 3.75f, 70.3125f, 60.9375f, 2.8125f, 15 },
                           Case { KnobSize::medium, 64, 2, 29.8f, 25.024f, 1.5f, 6.4f },
                           Case { KnobSize::small, 22, 2, 9.5f, 6.5f, 1.5f, 3 } })
    {
        const auto g = sparkkit::KnobGeometry::make (sparkkit::Finish::pearl, c.diameter, c.size);
        EXPECT_NEAR (g.trackWidth, c.track, 1e-4f);
        EXPECT_NEAR (g.arcRadius, c.arc, 1e-4f);
        EXPECT_NEAR (g.capRadius, c.cap, 1e-4f);
        EXPECT_NEAR (g.pointerWidth, c.pointer, 1e-4f);
        EXPECT_NEAR (g.shadow, c.shadow, 1e-4f);
        // Small knobs have no glow; the others glow at twice the track width, e.g. 7.5 for large
        // and 4 for medium.
        EXPECT_EQ (g.glowWidth, c.size == KnobSize::small ? 0.0f : 2.0f * c.track);
    }
}

TEST_F (Geometry, KnobTextBoxes)
{
    open();
    // The plain values are set before open(), so the knobs lay out their texts for these values.
    setReal ("size", 0.7f);
    setReal ("warble", 0.25f);
    // Large: name, number, unit, caption, two end labels; the unit sits under a higher number.
    const auto large = editor->knobFor ("size")->kitLayout();
    ASSERT_EQ (large.texts.size(), 6u);
    EXPECT_EQ (large.texts[0].text, "SIZE");
    EXPECT_EQ (large.texts[0].box, juce::Rectangle<float> (0, 2, 230, 16.5f));
    EXPECT_EQ (large.texts[2].text, "ST");
    EXPECT_EQ (large.texts[4].text, "HUGE");
    EXPECT_EQ (large.texts[5].text, "TINY");
    // The disc is centred across the 230-wide knob: (230 − 150) / 2 = 40.
    EXPECT_EQ (large.discs[0], juce::Rectangle<float> (40, 28, 150, 150));

    // Medium with a percentage: the number and a "%" unit; no end labels, no caption for WARBLE.
    const auto medium = editor->knobFor ("warble")->kitLayout();
    ASSERT_EQ (medium.texts.size(), 3u);
    // A plain value of 0.25 shows as the number 25, with "%" as its own separate unit text.
    EXPECT_EQ (medium.texts[1].text, "25");
    EXPECT_EQ (medium.texts[2].text, "%");
    // Again centred: (144 − 64) / 2 = 40.
    EXPECT_EQ (medium.discs[0], juce::Rectangle<float> (40, 23, 64, 64));

    // Small: the name above and the whole value text below the disc.
    const auto small = editor->knobFor ("mix")->kitLayout();
    ASSERT_EQ (small.texts.size(), 2u);
    // The 80-wide text boxes are wider than the 62-wide knob, so they start at (62 − 80) / 2 = −9
    // and overhang by 9 on each side.
    EXPECT_EQ (small.texts[0].box, juce::Rectangle<float> (-9, 1, 80, 14));
    EXPECT_EQ (small.texts[1].text, "100 %");
    EXPECT_EQ (small.texts[1].box, juce::Rectangle<float> (-9, 41, 80, 13));
}

TEST_F (Geometry, TitleFitsBetweenWordmarkEdgeAndHeaderKeys)
{
    open();
    // The content's layout has two texts: the wordmark and the title.
    const auto layout = editor->getContent().layout();
    ASSERT_EQ (layout.texts.size(), 2u);
    EXPECT_EQ (layout.texts[0].text, "VANTREL");
    EXPECT_EQ (layout.texts[0].box.getX(), 24.0f);
    // x 234 leaves 6 units before the Menu key at x 240.
    EXPECT_LE (layout.texts[1].box.getRight(), 234.0f);
    // The text's measured width at its font must also fit, not just its box; 0.01 allows for
    // rounding.
    EXPECT_LE (layout.texts[1].box.getX() + layout.texts[1].font.getStringWidthFloat ("KESTRION EFFECT"), 234.01f);
    EXPECT_GE (layout.texts[0].font.getHeight(), 7.5f);
    EXPECT_LE (layout.texts[0].font.getHeight(), 9.5f);
}

TEST_F (Geometry, TooltipsOpenAwayFromTheNearestCorner)
{
    open();
    auto& look = editor->getLook();
    const juce::Rectangle<int> parent (0, 0, 960, 600);
    const juce::String tip = "SIZE\nHow big the creature is.";
    struct Case
    {
        juce::Point<int> mouse;
        bool left, above;
    };
    // In each corner the tooltip has to open away from the nearby edges and stay inside the
    // parent.
    for (const auto& c : { Case { { 10, 10 }, false, false }, Case { { 950, 10 }, true, false },
                           Case { { 10, 590 }, false, true }, Case { { 950, 590 }, true, true } })
    {
        const auto b = look.getTooltipBounds (tip, c.mouse, parent);
        EXPECT_TRUE (parent.contains (b)) << c.mouse.toString();
        EXPECT_EQ (b.getRight() <= c.mouse.x, c.left) << c.mouse.toString();
        EXPECT_EQ (b.getBottom() <= c.mouse.y, c.above) << c.mouse.toString();
    }
    // Scale of menus: the window scale clamped to [0.75, 1.5].
    editor->setScale (2.0f);
    EXPECT_FLOAT_EQ (look.getScale(), 1.5f);
    // A scale inside the range passes through unchanged.
    editor->setScale (0.75f);
    EXPECT_FLOAT_EQ (look.getScale(), 0.75f);
}
