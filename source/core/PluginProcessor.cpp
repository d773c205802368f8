#include "core/PluginProcessor.h"

#include "core/ApplySettings.h"
#include "core/Identity.h"
#include "core/Parameters.h"
#include "core/SafeXml.h"
#include "editor/ZoderEditor.h"
#include "presets/Presets.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
enum RawIndex
{
    sizeIndex,
    metalIndex,
    warbleIndex,
    babbleIndex,
    spaceIndex,
    typeIndex,
    syncIndex,
    mixIndex,
    inputIndex,
    outputIndex,
    bypassIndex,
    tapeIndex
};

const juce::Identifier stateTag { "Kestrion" };
const juce::Identifier parameterTag { "PARAM" };
const juce::Identifier programProperty { "program" };
const juce::Identifier valueProperty { "value" };
const juce::Identifier idProperty { "id" };
const juce::Identifier compareTag { "COMPARE" };
const juce::Identifier otherTag { "OTHER" };
const juce::Identifier slotValueTag { "P" };
const juce::Identifier mappingsTag { "MIDI_MAPPINGS" };

bool onMessageThread()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->isThisTheMessageThread();
}

juce::String idOf (const juce::AudioProcessorParameter* parameter)
{
    if (auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter))
        return withId->paramID;
    return {};
}

// Stored numbers are text; anything that does not read as a number, "nan" included, counts as 0.
// Out-of-range magnitudes are held to the float range so the conversion stays defined.
double numberOf (const juce::var& stored)
{
    const double value = stored;
    if (std::isnan (value))
        return 0.0;
    const double largest = std::numeric_limits<float>::max();
    return juce::jlimit (-largest, largest, value);
}

// A damaged document may repeat an attribute. Reading takes the first one, but writing the tree back
// out keeps the last, so a restored session would save other values than the ones in use; keep only
// the first of each, everywhere in the tree.
void keepFirstOfEachProperty (juce::ValueTree tree)
{
    juce::NamedValueSet unique;
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        if (! unique.contains (name))
            unique.set (name, tree.getProperty (name));
    }
    if (unique.size() < tree.getNumProperties())
    {
        tree.removeAllProperties (nullptr);
        for (const auto& property : unique)
            tree.setProperty (property.name, property.value, nullptr);
    }

    for (auto child : tree)
        keepFirstOfEachProperty (child);
}

// Removes every child of that type after the first `keep` of them.
void removeChildrenNamed (juce::ValueTree& tree, const juce::Identifier& type, int keep)
{
    int seen = 0;
    for (int i = 0; i < tree.getNumChildren();)
    {
        if (tree.getChild (i).hasType (type) && ++seen > keep)
            tree.removeChild (i, nullptr);
        else
            ++i;
    }
}

// Whether stored text is one whole finite number and nothing else.
bool isNumberText (const juce::var& stored)
{
    const auto text = stored.toString().toStdString();
    char* end = nullptr;
    const double value = std::strtod (text.c_str(), &end);
    return ! text.empty() && end == text.c_str() + text.size() && std::isfinite (value);
}

// Gives each parameter's entry its value in its own units where the entry does not already hold it.
// The framework writes a value only for a parameter that moved since the tree was set, so an entry
// restored without a value, or with text that happened to read as the value in use, would otherwise be
// saved as it came and not load back. Text that already reads as the value is kept as it is, so a
// chunk saves again in the same bytes.
void writeParameterValues (juce::AudioProcessorValueTreeState& tree, juce::ValueTree& state)
{
    for (auto* parameter : tree.processor.getParameters())
    {
        const auto id = idOf (parameter);
        auto* raw = id.isNotEmpty() ? tree.getRawParameterValue (id) : nullptr;
        if (raw == nullptr)
            continue;
        auto entry = state.getChildWithProperty (idProperty, id);
        if (! entry.isValid())
        {
            entry = juce::ValueTree (parameterTag, { { idProperty, id } });
            state.appendChild (entry, nullptr);
        }
        const auto stored = entry.getProperty (valueProperty);
        if (! isNumberText (stored) || (float) numberOf (stored) != raw->load())
            entry.setProperty (valueProperty, raw->load(), nullptr);
    }
}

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
      parameterTree (*this, nullptr, kstn::identity::productTag, KSTNParams::createLayout()),
      history (*this, 128),
      midiLearn (parameterTree)
{
    for (size_t i = 0; i < rawValues.size(); ++i)
        rawValues[i] = parameterTree.getRawParameterValue (KSTNParams::order[i]);

    history.readTag = [this] { return presetTag(); };
    history.applyTag = [this] (const juce::String& tag) { applyPresetTag (tag); };
}

KSTNProcessor::~KSTNProcessor() = default;

const juce::String KSTNProcessor::getName() const
{
    return kstn::identity::productName;
}

void KSTNProcessor::prepareToPlay (double rate, int maximumBlockSize)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    engine.setOffline (isNonRealtime());
    engine.prepare (sampleRate, std::max (maximumBlockSize, 1), readSettings(), getMainBusNumOutputChannels());
    setLatencySamples (engine.getLatency());
}

void KSTNProcessor::releaseResources() {}

void KSTNProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    midiLearn.processMidi (midi);

    for (int channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    engine.setOffline (isNonRealtime());
    engine.process (buffer, readSettings(), hostTransport());
}

double KSTNProcessor::getTailLengthSeconds() const
{
    // The longest sound after the input stops is DEEP SPACE at SPACE 1: measured after loud noise it
    // falls below -90 dBFS about 4.1 s later (an impulse takes 2.3 s). Five seconds cover it with room,
    // so a host that bounces by the tail never cuts the reverb.
    return engine.getLatency() / std::max (sampleRate, 1.0) + 5.0;
}

juce::AudioProcessorParameter* KSTNProcessor::getBypassParameter() const
{
    return parameterTree.getParameter (KSTNParams::ids::bypass);
}

juce::AudioProcessorEditor* KSTNProcessor::createEditor()
{
    return new ZoderEditor (*this);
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
    if (! isValidProgram (index))
        return;

    // A host may switch programs from its own thread; only the message thread owns the undo stacks.
    kstn::asOneUndoStep (history, onMessageThread(),
                         [this, index]
                         {
                             currentProgram = index;
                             setUserPresetName ({});
                             KSTNPresets::apply (KSTNPresets::all()[(size_t) index], parameterTree);
                         });
}

bool KSTNProcessor::isValidProgram (int index)
{
    return index >= 0 && index < getNumPrograms();
}

const juce::String KSTNProcessor::getProgramName (int index)
{
    if (! isValidProgram (index))
        return {};
    return KSTNPresets::all()[(size_t) index].name;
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

    kstn::asOneUndoStep (history, true,
                         [this, type, applyRecipe]
                         {
                             setParameterIfChanged (KSTNParams::ids::type, static_cast<float> (type));
                             if (applyRecipe)
                             {
                                 const auto& recipe = typeRecipes[(size_t) type];
                                 setParameterIfChanged (KSTNParams::ids::size, recipe.size);
                                 setParameterIfChanged (KSTNParams::ids::metal, recipe.metal);
                                 setParameterIfChanged (KSTNParams::ids::space, recipe.space);
                             }
                         });
}

void KSTNProcessor::setParameterIfChanged (const char* id, float realValue)
{
    auto* parameter = parameterTree.getParameter (id);
    kstn::moveParameter (*parameter, parameter->convertTo0to1 (realValue));
}

//==============================================================================
juce::String KSTNProcessor::getUserPresetName() const
{
    const std::scoped_lock lock (userPresetNameLock);
    return userPresetName;
}

void KSTNProcessor::setUserPresetName (const juce::String& name)
{
    // The name it replaces is released after the lock, so the lock covers only the swap.
    auto replaced = name;
    const std::scoped_lock lock (userPresetNameLock);
    std::swap (userPresetName, replaced);
}

juce::String KSTNProcessor::presetTag() const
{
    if (const auto name = getUserPresetName(); name.isNotEmpty())
        return "user:" + name;
    return "program:" + juce::String (currentProgram.load());
}

void KSTNProcessor::applyPresetTag (const juce::String& tag)
{
    if (tag.startsWith ("user:"))
    {
        setUserPresetName (tag.fromFirstOccurrenceOf ("user:", false, false));
    }
    else if (tag.startsWith ("program:"))
    {
        setUserPresetName ({});
        const auto digits = tag.substring (8).initialSectionContainingOnly ("0123456789");
        // More digits than any program index could have would only overflow the conversion.
        const int program = digits.length() <= 9 ? digits.getIntValue() : -1;
        currentProgram = isValidProgram (program) ? program : 0;
    }
}

KSTNProcessor::Slot KSTNProcessor::getActiveSlot() const
{
    const juce::ScopedLock lock (compareLock);
    return activeSlot;
}

kstn::Snapshot KSTNProcessor::getOtherSlot() const
{
    const juce::ScopedLock lock (compareLock);
    return otherSlot;
}

void KSTNProcessor::selectCompareSlot (Slot slot)
{
    if (slot == getActiveSlot())
        return;

    auto live = history.capture();
    kstn::Snapshot target;
    {
        const juce::ScopedLock lock (compareLock);
        // The first visit to the other slot starts it as a copy of the live one.
        target = otherSlot.isEmpty() ? live : otherSlot;
        otherSlot = std::move (live);
        activeSlot = slot;
        history.exchangeStacks (otherStacks);
    }

    const kstn::UndoHistory::ScopedSuspend suspend (history);
    history.apply (target);
}

void KSTNProcessor::copyAToB()
{
    if (getActiveSlot() == Slot::A)
    {
        auto live = history.capture();
        const juce::ScopedLock lock (compareLock);
        auto oldB = std::move (otherSlot);
        otherSlot = live;

        // The replaced B stays reachable: one undo on B brings it back.
        if (! oldB.isEmpty() && oldB != live)
        {
            otherStacks.past.push_back (std::move (oldB));
            if ((int) otherStacks.past.size() > history.getDepth())
                otherStacks.past.erase (otherStacks.past.begin());
        }
        otherStacks.future.clear();
        otherStacks.baseline = std::move (live);
        return;
    }

    const auto storedA = getOtherSlot();
    if (storedA.isEmpty() || storedA == history.capture())
        return;

    kstn::asOneUndoStep (history, true, [this, &storedA] { history.apply (storedA); });
}

juce::ValueTree KSTNProcessor::writeCompare() const
{
    juce::ValueTree compare { compareTag };
    const auto& parameters = getParameters();

    const juce::ScopedLock lock (compareLock);
    compare.setProperty ("active", activeSlot == Slot::B ? "B" : "A", nullptr);

    if (! otherSlot.isEmpty())
    {
        juce::ValueTree other { otherTag };
        other.setProperty ("preset", otherSlot.tag, nullptr);
        const auto count = std::min ((size_t) parameters.size(), otherSlot.values.size());
        for (size_t j = 0; j < count; ++j)
        {
            juce::ValueTree value { slotValueTag };
            value.setProperty (idProperty, idOf (parameters[(int) j]), nullptr);
            value.setProperty ("v", otherSlot.values[j], nullptr);
            other.appendChild (value, nullptr);
        }
        compare.appendChild (other, nullptr);
    }
    return compare;
}

void KSTNProcessor::readCompare (const juce::ValueTree& compare)
{
    kstn::Snapshot stored;
    const auto other = compare.getChildWithName (otherTag);
    if (other.isValid())
    {
        stored.tag = other.getProperty ("preset").toString();
        for (auto* parameter : getParameters())
        {
            double value = parameter->getDefaultValue();
            const auto entry = other.getChildWithProperty (idProperty, idOf (parameter));
            if (entry.isValid())
                value = numberOf (entry.getProperty ("v"));
            stored.values.push_back ((float) juce::jlimit (0.0, 1.0, value));
        }
    }

    const bool slotB = compare.getProperty ("active").toString() == "B";

    const juce::ScopedLock lock (compareLock);
    otherSlot = std::move (stored);
    activeSlot = slotB ? Slot::B : Slot::A;
}

void KSTNProcessor::getStateInformation (juce::MemoryBlock& dest)
{
    auto state = parameterTree.copyState();
    writeParameterValues (parameterTree, state);
    state.setProperty (programProperty, currentProgram.load(), nullptr);
    state.appendChild (writeCompare(), nullptr);
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, dest);
}

void KSTNProcessor::setStateInformation (const void* data, int size)
{
    const auto xml = kstn::xmlFromBinarySafely (data, size);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameterTree.state.getType().toString()))
        return;

    auto state = juce::ValueTree::fromXml (*xml);
    if (! state.isValid())
        return;
    keepFirstOfEachProperty (state);

    const int program = state.getProperty (programProperty, 0);
    const auto compare = state.getChildWithName (compareTag);

    // The live tree is built afresh rather than taken whole, so that whatever the chunk held, the next
    // save writes our own root name, one entry per parameter with a number in it (the first entry for its
    // ID counts; a missing one or one without a value gives the default; text that is no number, "nan"
    // included, reads as 0) and the first mappings element, in the chunk's order. A repeat of anything is
    // dropped so that it cannot come back in place of the real one at the next save and restore.
    juce::ValueTree restored (stateTag);
    const auto addEntry = [&restored] (juce::RangedAudioParameter& parameter, const juce::ValueTree& entry)
    {
        const auto stored = entry.getProperty (valueProperty);
        const juce::var value = isNumberText (stored) ? stored
            : entry.hasProperty (valueProperty)       ? juce::var (numberOf (stored))
                                                : juce::var (parameter.convertFrom0to1 (parameter.getDefaultValue()));
        restored.appendChild (
            juce::ValueTree (parameterTag, { { idProperty, parameter.paramID }, { valueProperty, value } }), nullptr);
    };
    for (const auto& child : state)
    {
        if (child.hasType (mappingsTag))
        {
            if (! restored.getChildWithName (mappingsTag).isValid())
                restored.appendChild (child.createCopy(), nullptr);
        }
        else if (auto* parameter = parameterTree.getParameter (child.getProperty (idProperty).toString());
                 parameter != nullptr && ! restored.getChildWithProperty (idProperty, parameter->paramID).isValid())
        {
            addEntry (*parameter, child);
        }
    }
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ranged != nullptr && ! restored.getChildWithProperty (idProperty, ranged->paramID).isValid())
            addEntry (*ranged, {});

    parameterTree.replaceState (restored);
    currentProgram = isValidProgram (program) ? program : 0;

    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        auto* raw = ranged != nullptr ? parameterTree.getRawParameterValue (ranged->paramID) : nullptr;
        if (raw == nullptr)
            continue;
        const float target = ranged->convertTo0to1 (raw->load());
        if (std::abs (target - ranged->getValue()) > 1.0e-6f)
            ranged->setValueNotifyingHost (target);
    }
    // A value outside the range or between a choice's steps is saved as the value in use.
    writeParameterValues (parameterTree, parameterTree.state);

    midiLearn.restoreFromState();
    readCompare (compare);

    history.clear();
    kstn::UndoHistory::Stacks otherCleared;
    {
        const juce::ScopedLock lock (compareLock);
        std::swap (otherCleared, otherStacks);
    }
}

//==============================================================================
std::unique_ptr<juce::XmlElement> KSTNProcessor::userPresetXml()
{
    auto state = parameterTree.copyState();
    writeParameterValues (parameterTree, state);
    state.setProperty (programProperty, currentProgram.load(), nullptr);
    // MIDI mappings belong to the session, not to a preset.
    removeChildrenNamed (state, mappingsTag, 0);
    return state.createXml();
}

bool KSTNProcessor::loadUserPresetState (const juce::XmlElement& xml, const juce::String& name)
{
    if (! xml.getTagName().equalsIgnoreCase (parameterTree.state.getType().toString()))
        return false;

    const auto preset = juce::ValueTree::fromXml (xml);

    kstn::asOneUndoStep (history, true,
                         [this, &preset]
                         {
                             kstn::moveParameters (*this,
                                                   [&preset] (const juce::RangedAudioParameter& parameter)
                                                   {
                                                       const auto entry =
                                                           preset.getChildWithProperty (idProperty, parameter.paramID);
                                                       if (entry.isValid() && entry.hasProperty (valueProperty))
                                                           return parameter.convertTo0to1 (
                                                               (float) numberOf (entry.getProperty (valueProperty)));
                                                       return parameter.getDefaultValue();
                                                   });
                         });

    const int program = xml.getIntAttribute (programProperty, 0);
    currentProgram = isValidProgram (program) ? program : 0;
    setUserPresetName (name);
    return true;
}

void KSTNProcessor::resetToDefaults()
{
    kstn::asOneUndoStep (history, true,
                         [this]
                         {
                             currentProgram = 0;
                             setUserPresetName ({});
                             KSTNPresets::apply (KSTNPresets::all()[0], parameterTree);
                         });
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KSTNProcessor();
}
