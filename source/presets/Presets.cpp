/*
 * Holds the factory presets in a static list built on the first call, takes each preset's category
 * from the text before " / " in its name, and builds the menu order once from those categories.
 * Applying a preset computes a normalised target for each parameter, either from the preset's own
 * value or from the parameter's default, and passes these to kstn::moveParameters.
 */
#include "presets/Presets.h"

#include "core/ApplySettings.h"

const std::vector<KSTNPresets::Preset>& KSTNPresets::all()
{
    // An empty value list, as in "Init", sends every parameter to its default.
    static const std::vector<Preset> presets {
        { "Init", {}, "Every parameter at its default." },
        { "Speed / Sped-Up Visitor",
          { { "size", 1.0f }, { "metal", 0.0f }, { "space", 0.1f }, { "tape", 1.0f }, { "output", 1.3f } },
          "Tape-speed voice: throat follows the full +7 semitones, almost dry." },
        { "Speed / Squeaky Spaceman",
          { { "size", 0.85f }, { "metal", 0.2f }, { "space", 0.4f }, { "tape", 1.0f }, { "output", 0.8f } },
          "Just under +6 semitones at tape speed with a touch of ring." },
        { "Speed / Infant From Mars",
          { { "size", 0.6f },
            { "metal", 0.0f },
            { "warble", 0.2f },
            { "space", 0.5f },
            { "tape", 1.0f },
            { "output", 0.4f } },
          "+4.2 semitones at tape speed, a little wobble, a larger room." },
        { "Type / Small High Visitor",
          { { "type", 0.0f }, { "size", 1.0f }, { "metal", 0.6f }, { "space", 0.5f }, { "output", -0.4f } },
          "SMALL pushed to the top of its range." },
        { "Type / Giant Insectoid",
          { { "type", 1.0f }, { "size", -0.8f }, { "metal", 0.55f }, { "space", 0.35f }, { "output", 0.4f } },
          "The GIANT recipe with a small output lift." },
        { "Type / Synthetic Envoy",
          { { "type", 2.0f }, { "size", 0.0f }, { "metal", 0.75f }, { "space", 0.35f } },
          "The SYNTHETIC recipe." },
        { "Type / Deep Space Drifter",
          { { "type", 3.0f }, { "size", 2.0f / 7.0f }, { "metal", 0.45f }, { "space", 0.35f } },
          "The DEEP SPACE recipe: +2 semitones." },
        { "Language / Backwards Tongue",
          { { "babble", 0.7f }, { "sync", 1.0f }, { "output", 0.5f } },
          "Mostly reversed sixteenth-note pieces over the default creature." },
        { "Chip / Interplanetary Warble",
          { { "size", 4.94f / 7.0f }, { "metal", 0.0f }, { "warble", 0.8f }, { "space", 0.0f } },
          "+4.94 semitones with a strong 8 Hz wobble, dry." },
        { "Chip / Low Interplanetary",
          { { "size", -3.86f / 5.0f }, { "metal", 0.0f }, { "warble", 0.8f }, { "space", 0.0f }, { "output", 1.5f } },
          "-3.86 semitones with a strong wobble, dry." },
        { "Space / No Room", { { "space", 0.0f } }, "The default creature without a room." },
    };
    return presets;
}

juce::String KSTNPresets::categoryOf (const Preset& preset)
{
    // "Chip / Low Interplanetary" gives "Chip"; "Init" has no separator and gives an empty
    // category.
    const int separator = preset.name.indexOf (" / ");
    return separator < 0 ? juce::String() : preset.name.substring (0, separator);
}

const std::vector<int>& KSTNPresets::menuOrder()
{
    // The lambda runs once, on the first call. For this list it gives 0 through 11 unchanged,
    // because "Init" has no category and each category's entries already sit together.
    static const std::vector<int> order = []
    {
        const auto& presets = all();
        std::vector<int> result;
        juce::StringArray categories;
        for (int i = 0; i < (int) presets.size(); ++i)
        {
            const auto category = categoryOf (presets[(size_t) i]);
            if (category.isEmpty())
                result.push_back (i);
            else
                categories.addIfNotAlreadyThere (category);
        }
        for (const auto& category : categories)
            for (int i = 0; i < (int) presets.size(); ++i)
                if (categoryOf (presets[(size_t) i]) == category)
                    result.push_back (i);
        return result;
    }();
    return order;
}

void KSTNPresets::apply (const Preset& preset, juce::AudioProcessorValueTreeState& tree)
{
    kstn::moveParameters (tree.processor,
                          [&preset] (const juce::RangedAudioParameter& parameter)
                          {
                              // Each matching pair overwrites the target, so if an ID appears
                              // twice the later value wins. convertTo0to1 turns a value in the
                              // parameter's own units into its normalised form.
                              float target = parameter.getDefaultValue();
                              for (const auto& [id, value] : preset.values)
                                  if (id == parameter.paramID)
                                      target = parameter.convertTo0to1 (value);
                              return target;
                          });
}
