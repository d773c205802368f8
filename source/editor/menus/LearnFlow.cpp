/*
 * Keeps the editor's side of MIDI learn: the target control, that control's learn menu, and the
 * time the last learn finished. Menu choices start, cancel or remove mappings on the processor's
 * MIDI-learn manager. The manager reports each state change back through learnStateChanged, which
 * finishes a capture for the target and clears the target when the manager goes idle or has
 * learned. Every change that matters ends in host.learnChanged.
 */
#include "editor/menus/LearnFlow.h"

#include "core/PluginProcessor.h"
#include "editor/menus/MenuBuilders.h"

namespace zoder
{
LearnFlow::LearnFlow (KSTNProcessor& p, EditorHost& h)
    : processor (p),
      host (h)
{
    // Captures this raw; the destructor clears the callback before anything else.
    processor.getMidiLearn().onChange = [this] { learnStateChanged(); };
}

LearnFlow::~LearnFlow()
{
    auto& learn = processor.getMidiLearn();
    // Cleared before cancel so that cancelling does not call back into an object that is being
    // destroyed.
    learn.onChange = nullptr;
    if (learn.getState() != MidiLearnManager::State::Idle)
        learn.cancel();
}

MenuItems LearnFlow::learnMenuItems (const juce::String& paramId) const
{
    return menus::learnMenu (processor, paramId, learnTarget);
}

juce::PopupMenu LearnFlow::learnMenuFor (const juce::String& paramId) const
{
    return toPopupMenu (learnMenuItems (paramId));
}

void LearnFlow::showLearnMenu (const juce::String& paramId)
{
    const auto items = learnMenuItems (paramId);
    // An empty table means paramId names no parameter, so no menu opens.
    if (items.empty())
        return;

    const auto mouse = juce::Desktop::getMousePosition();
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&host.editorComponent())
                             .withStandardItemHeight (juce::roundToInt (28.0f * host.menuScale()))
                             .withTargetScreenArea ({ mouse.x, mouse.y, 1, 1 });

    juce::WeakReference<LearnFlow> self (this);
    host.showMenu (toPopupMenu (items), options,
                   [self, paramId] (int id)
                   {
                       if (auto* flow = self.get())
                           flow->learnChosen (paramId, id);
                   });
}

void LearnFlow::learnChosen (const juce::String& paramId, int id)
{
    auto& learn = processor.getMidiLearn();
    switch (id)
    {
        case menus::ids::learnStart:
            if (paramId.isEmpty())
                return;
            learnTarget = paramId;
            // Reset so that a finish time from an earlier learn is not carried into this one.
            learnDoneAt = 0.0;
            learn.startLearn();
            break;
        case menus::ids::learnForget:
            if (paramId.isNotEmpty())
                learn.removeMapping (paramId);
            break;
        case menus::ids::learnClearAll: learn.clearAllMappings(); break;
        case menus::ids::learnCancel: cancelLearn(); break;
        // Dismissal (id 0) and unknown ids return without telling the host.
        default: return;
    }
    host.learnChanged();
}

void LearnFlow::cancelLearn()
{
    learnTarget.clear();
    auto& learn = processor.getMidiLearn();
    if (learn.getState() != MidiLearnManager::State::Idle)
        learn.cancel();
    host.learnChanged();
}

void LearnFlow::learnStateChanged()
{
    auto& learn = processor.getMidiLearn();
    switch (learn.getState())
    {
        case MidiLearnManager::State::Idle:
            learnTarget.clear();
            learnDoneAt = 0.0;
            break;
        case MidiLearnManager::State::Listening: break;
        case MidiLearnManager::State::Captured:
            // Completing or cancelling calls back here with the state that follows.
            if (learnTarget.isNotEmpty())
                learn.completeLearn (learnTarget);
            else
                learn.cancel();
            return;
        case MidiLearnManager::State::Learned:
            // Milliseconds from the high-resolution counter, read back through getLearnDoneAt.
            learnDoneAt = juce::Time::getMillisecondCounterHiRes();
            learnTarget.clear();
            break;
    }
    host.learnChanged();
}

bool LearnFlow::isLearning (const juce::String& paramId) const
{
    // True only while the target matches and the manager has not yet reached Learned.
    return learnTarget.isNotEmpty() && learnTarget == paramId
        && processor.getMidiLearn().getState() != MidiLearnManager::State::Learned;
}
} // namespace zoder
