#include "core/PluginProcessor.h"

#include "core/Parameters.h"
#include "presets/Presets.h"

#include <cmath>

namespace
{
    enum RawIndex
    {
        sizeIndex, metalIndex, warbleIndex, babbleIndex, spaceIndex, typeIndex,
        syncIndex, mixIndex, inputIndex, outputIndex, bypassIndex, tapeIndex
    };

}

const std::array<KSTNProcessor::TypeRecipe, 4> KSTNProcessor::typeRecipes { {
    { 0.7f, 0.6f, 0.35f },
    { -0.8f, 0.55f, 0.35f },
    { 0.0f, 0.75f, 0.35f },
    { 2.0f / 7.0f, 0.45f, 0.35f },
} };

KSTNProcessor::KSTNProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterTree (*this, nullptr, "Kestrion", KSTNParams::createLayout())
{
    for (size_t i = 0; i < rawValues.size(); ++i)
        rawValues[i] = parameterTree.getRawParameterValue (KSTNParams::order[i]);
}

KSTNProcessor::~KSTNProcessor() = default;

const juce::String KSTNProcessor::getName() const
{
    return "Vantrel Kestrion Effect";
}

void KSTNProcessor::prepareToPlay (double rate, int maximumBlockSize)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    blockSize = std::max (maximumBlockSize, 1);
    engine.prepare (sampleRate, blockSize, readSettings());
    setLatencySamples (engine.getLatency());
}

void KSTNProcessor::releaseResources() {}

void KSTNProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    for (int channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    engine.process (buffer, readSettings(), hostTransport());
}

double KSTNProcessor::getTailLengthSeconds() const
{
    return engine.getLatency() / std::max (sampleRate, 1.0) + 3.0;
}

juce::AudioProcessorParameter* KSTNProcessor::getBypassParameter() const
{
    return parameterTree.getParameter (KSTNParams::ids::bypass);
}

juce::AudioProcessorEditor* KSTNProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

int KSTNProcessor::getNumPrograms()
{
    return static_cast<int> (KSTNPresets::all().size());
}

int KSTNProcessor::getCurrentProgram()
{
    return currentProgram;
}

void KSTNProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= getNumPrograms())
        return;
    currentProgram = index;
    userPresetName.clear();
    KSTNPresets::apply (KSTNPresets::all()[(size_t) index], parameterTree);
}

const juce::String KSTNProcessor::getProgramName (int index)
{
    if (index < 0 || index >= getNumPrograms())
        return {};
    return KSTNPresets::all()[(size_t) index].name;
}

void KSTNProcessor::getStateInformation (juce::MemoryBlock& dest)
{
    auto state = parameterTree.copyState();
    state.setProperty ("program", currentProgram, nullptr);
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, dest);
}

void KSTNProcessor::setStateInformation (const void* data, int size)
{
    auto xml = getXmlFromBinary (data, size);
    if (xml == nullptr || ! xml->hasTagName (parameterTree.state.getType()))
        return;

    const auto program = xml->getIntAttribute ("program", 0);
    parameterTree.replaceState (juce::ValueTree::fromXml (*xml));
    currentProgram = program >= 0 && program < getNumPrograms() ? program : 0;
}

bool KSTNProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto output = layout.getMainOutputChannelSet();
    return (output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo())
           && layout.getMainInputChannelSet() == output;
}

kstn::KestrionSettings KSTNProcessor::readSettings() const noexcept
{
    const auto raw = [this] (int index) { return rawValues[(size_t) index]->load (std::memory_order_relaxed); };

    kstn::KestrionSettings s;
    s.size = raw (sizeIndex);
    s.metal = raw (metalIndex);
    s.warble = raw (warbleIndex);
    s.babble = raw (babbleIndex);
    s.space = raw (spaceIndex);
    s.type = juce::jlimit (0, 3, static_cast<int> (std::nearbyint (raw (typeIndex))));
    s.sync = raw (syncIndex) > 0.5f;
    s.mix = raw (mixIndex);
    s.inputDb = raw (inputIndex);
    s.outputDb = raw (outputIndex);
    s.bypass = raw (bypassIndex) > 0.5f;
    s.tape = raw (tapeIndex) > 0.5f;
    return s;
}

kstn::Transport KSTNProcessor::hostTransport() const noexcept
{
    kstn::Transport transport;
    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            if (const auto bpm = position->getBpm())
                transport.bpm = *bpm;
            if (const auto ppq = position->getPpqPosition())
            {
                transport.ppqPosition = *ppq;
                transport.hasPosition = true;
            }
            transport.isPlaying = position->getIsPlaying();
        }
    }
    return transport;
}

void KSTNProcessor::selectType (int type, bool applyRecipe)
{
    if (type < 0 || type > 3)
        return;

    setParameterIfChanged (KSTNParams::ids::type, static_cast<float> (type));
    if (applyRecipe)
    {
        const auto& recipe = typeRecipes[(size_t) type];
        setParameterIfChanged (KSTNParams::ids::size, recipe.size);
        setParameterIfChanged (KSTNParams::ids::metal, recipe.metal);
        setParameterIfChanged (KSTNParams::ids::space, recipe.space);
    }
}

void KSTNProcessor::setParameterIfChanged (const char* id, float realValue)
{
    auto* parameter = parameterTree.getParameter (id);
    const float target = parameter->convertTo0to1 (realValue);
    if (std::abs (parameter->getValue() - target) > 1.0e-7f)
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (target);
        parameter->endChangeGesture();
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KSTNProcessor();
}
