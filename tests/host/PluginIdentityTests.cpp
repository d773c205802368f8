#include "HostedPluginTest.h"

namespace kstn::host
{
namespace
{
    struct ValueText
    {
        float normalised;
        const char* text;
    };

    struct ExpectedParameter
    {
        const char* name;
        float normalisedDefault;
        std::vector<ValueText> texts; // the first one is the default
    };

    // What a DAW lists, in host index order.
    const std::vector<ExpectedParameter> expectedParameters {
        { "Size", 0.85f, { { 0.85f, "+70 %" }, { 0.0f, "-100 %" }, { 0.5f, "0 %" }, { 1.0f, "+100 %" } } },
        { "Metal", 0.6f, { { 0.6f, "60 %" }, { 0.0f, "0 %" }, { 1.0f, "100 %" } } },
        { "Warble", 0.0f, { { 0.0f, "0 %" }, { 1.0f, "100 %" } } },
        { "Babble", 0.0f, { { 0.0f, "0 %" }, { 0.5f, "50 %" } } },
        { "Space", 0.35f, { { 0.35f, "35 %" }, { 1.0f, "100 %" } } },
        { "Type",
          0.0f,
          { { 0.0f, "Small" }, { 1.0f / 3.0f, "Giant" }, { 2.0f / 3.0f, "Synthetic" }, { 1.0f, "Deep space" } } },
        { "Sync", 1.0f, { { 1.0f, "On" }, { 0.0f, "Off" } } },
        { "Mix", 1.0f, { { 1.0f, "100 %" }, { 0.0f, "0 %" } } },
        { "Input",
          0.5f,
          { { 0.5f, "0.0 dB" }, { 0.0f, "-24.0 dB" }, { 0.5f + 3.5f / 48.0f, "+3.5 dB" }, { 1.0f, "+24.0 dB" } } },
        { "Output", 0.5f, { { 0.5f, "0.0 dB" }, { 0.0f, "-24.0 dB" }, { 1.0f, "+24.0 dB" } } },
        { "Bypass", 0.0f, { { 0.0f, "Off" }, { 1.0f, "On" } } },
        { "Tape", 0.0f, { { 0.0f, "Off" }, { 1.0f, "On" } } },
    };

    const juce::StringArray expectedPrograms {
        "Init",
        "Speed / Sped-Up Visitor",
        "Speed / Squeaky Spaceman",
        "Speed / Infant From Mars",
        "Type / Small High Visitor",
        "Type / Giant Insectoid",
        "Type / Synthetic Envoy",
        "Type / Deep Space Drifter",
        "Language / Backwards Tongue",
        "Chip / Interplanetary Warble",
        "Chip / Low Interplanetary",
        "Space / No Room",
    };

    juce::AudioProcessorParameter* parameterNamed (HostedPlugin& plugin, const juce::String& name)
    {
        for (auto* parameter : plugin.productParameters())
            if (parameter->getName (1024) == name)
                return parameter;
        return nullptr;
    }
}

class HostedIdentity : public HostedPluginTest
{
};

TEST_P (HostedIdentity, NameManufacturerAndVersion)
{
    EXPECT_EQ (plugin->description().name, "Vantrel Kestrion Effect");
    EXPECT_EQ (processor().getName(), "Vantrel Kestrion Effect");
    EXPECT_EQ (plugin->description().manufacturerName, "Brindlewick");
    EXPECT_EQ (plugin->version(), KESTRION_PROJECT_VERSION);
    EXPECT_FALSE (plugin->description().isInstrument);

    // LV2 bundles written by the framework carry no plug-in class beyond lv2:Plugin.
    if (GetParam() == Format::vst3)
    {
        EXPECT_EQ (plugin->description().category, "Fx|Pitch Shift");
    }
}

TEST_P (HostedIdentity, ParametersInOrderWithNamesDefaultsAndTexts)
{
    auto parameters = plugin->productParameters();
    ASSERT_EQ (parameters.size(), expectedParameters.size());

    // LV2 parameters have no index of their own (JUCE's LV2 host lists them by URI), so there they
    // are matched by name; VST3 keeps the plug-in's order.
    if (GetParam() == Format::lv2)
        for (size_t i = 0; i < expectedParameters.size(); ++i)
            parameters[i] = parameterNamed (*plugin, expectedParameters[i].name);

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.name);
        ASSERT_NE (parameters[i], nullptr);
        auto& parameter = *parameters[i];

        EXPECT_EQ (parameter.getName (1024), expected.name);
        EXPECT_TRUE (parameter.isAutomatable());
        EXPECT_NEAR (parameter.getDefaultValue(), expected.normalisedDefault, 1.0e-6f);
        EXPECT_NEAR (parameter.getValue(), expected.normalisedDefault, 1.0e-6f);

        // JUCE's LV2 host names values only for parameters marked with the port property
        // lv2:enumeration, which LV2 defines for ports only, so the bundle does not put it on
        // parameters; it prints values as plain numbers in the parameter's own units. The scale
        // points that name the steps are checked in the bundle itself (Lv2Description).
        if (GetParam() == Format::lv2 && ! parameter.isDiscrete())
            continue;

        for (const auto& [normalised, text] : expected.texts)
            EXPECT_EQ (parameter.getText (normalised, 1024), juce::String (text)) << "at " << normalised;
    }
}

// The LV2 bundle names every step of the stepped parameters with a scale point, in the parameter's own
// units (a host sets and labels the steps by these values), not normalised.
TEST (Lv2Description, ScalePointsNameEachStepInTheParametersUnits)
{
    using Points = std::vector<std::pair<juce::String, float>>;
    const Points offOn { { "Off", 0.0f }, { "On", 1.0f } };
    const std::pair<const char*, Points> expected[] {
        { "type", { { "Small", 0.0f }, { "Giant", 1.0f }, { "Synthetic", 2.0f }, { "Deep space", 3.0f } } },
        { "sync", offOn },
        { "bypass", offOn },
        { "tape", offOn },
        { "size", {} },
    };
    for (const auto& [id, points] : expected)
        EXPECT_EQ (lv2ScalePoints (id), points) << id;
}

TEST_P (HostedIdentity, FactoryProgramsListedAndSelectable)
{
    auto& instance = processor();
    juce::StringArray listed;
    for (int i = 0; i < instance.getNumPrograms(); ++i)
        listed.add (instance.getProgramName (i));

    // VST3 keeps the plug-in's program order; LV2 presets are a set that hosts sort themselves.
    if (GetParam() == Format::vst3)
    {
        EXPECT_EQ (listed, expectedPrograms);
    }
    else
    {
        auto listedSorted = listed;
        auto expectedSorted = expectedPrograms;
        listedSorted.sort (false);
        expectedSorted.sort (false);
        EXPECT_EQ (listedSorted, expectedSorted);
    }

    // "Speed / Sped-Up Visitor" puts SIZE at its top and TAPE on. A DAW then saves the session and
    // opens it again; the restored instance must show the program's values.
    const int program = listed.indexOf ("Speed / Sped-Up Visitor");
    ASSERT_GE (program, 0);
    instance.prepareToPlay (sampleRate, blockSize);
    instance.setCurrentProgram (program);
    runSilence (instance);
    EXPECT_EQ (instance.getCurrentProgram(), program);

    juce::MemoryBlock session;
    instance.getStateInformation (session);
    juce::String error;
    auto restored = HostedPlugin::load (GetParam(), sampleRate, blockSize, error);
    ASSERT_NE (restored, nullptr) << error;
    restored->processor().prepareToPlay (sampleRate, blockSize);
    restored->processor().setStateInformation (session.getData(), (int) session.getSize());
    runSilence (restored->processor());

    auto* size = parameterNamed (*restored, "Size");
    auto* tape = parameterNamed (*restored, "Tape");
    ASSERT_TRUE (size != nullptr && tape != nullptr);
    EXPECT_NEAR (size->getValue(), 1.0f, 1.0e-6f);
    EXPECT_NEAR (tape->getValue(), 1.0f, 1.0e-6f);
}

TEST_P (HostedIdentity, ChannelLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };

    // An LV2 plug-in has a fixed set of ports, so it offers only its default stereo layout.
    const bool lv2 = GetParam() == Format::lv2;
    const Case cases[] {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), ! lv2 },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in.getDescription() + " -> " + c.out.getDescription());
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor().checkBusesLayoutSupported (layout), c.accepted);
    }
}

KESTRION_FOR_EACH_FORMAT (HostedIdentity);

TEST (HostedVst3, KeepsItsMidiControllerProxies)
{
    juce::String error;
    auto plugin = HostedPlugin::load (Format::vst3, 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;

    // Hosts deliver MIDI controllers to VST3 plug-ins through these; MIDI learn depends on them.
    // One per channel and controller number, plus channel pressure and pitch bend.
    int proxies = 0;
    for (auto* parameter : plugin->processor().getParameters())
        if (parameter->getName (1024).startsWith ("MIDI CC "))
            ++proxies;
    EXPECT_EQ (proxies, 16 * 130);
}
}
