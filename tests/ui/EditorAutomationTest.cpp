#include "support/AllocationGuard.h"
#include "support/ProcessorHarness.h"
#include "support/ScratchHome.h"
#include "ui/ThemeStateGuard.h"
#include "ui/Editor.h"
#include "wicker/MessagePump.h"
#include "wicker/WidgetTestHost.h"

#include <thread>

namespace
{
using lantern::ui::Editor;
using lantern::ui::MainPage;

// Every parameter moved to the far end of its range from where it stands, so that each one
// changes (choices and switches included) and the pass can be repeated.
std::vector<float> farEnds (juce::AudioProcessor& processor)
{
    std::vector<float> targets;
    for (auto* parameter : processor.getParameters())
        targets.push_back (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
    return targets;
}

void automate (juce::AudioProcessor& processor, const std::vector<float>& targets)
{
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        parameters[i]->setValueNotifyingHost (targets[(size_t) i]);
}

struct ThreadCost
{
    std::size_t allocations = 0, locks = 0;
};

// Automates as a host does, from a thread of its own, and reports what that thread paid.
ThreadCost automateFromAnotherThread (juce::AudioProcessor& processor, const std::vector<float>& targets)
{
    ThreadCost cost;
    std::thread audio ([&]
                       {
                           const lantern::test::AllocationGuard guard;
                           automate (processor, targets);
                           cost = { guard.allocations(), guard.locks() };
                       });
    audio.join();
    return cost;
}

// What the editor shows of its parameters: every slider's value, button's toggle, combo box's
// choice, and whether each control is shown and enabled, in tree order.
juce::StringArray controlStates (juce::Component& root)
{
    juce::StringArray states;

    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        juce::String s = c.getName() + (c.isVisible() ? " shown" : " hidden") + (c.isEnabled() ? " enabled" : " disabled");

        if (auto* slider = dynamic_cast<juce::Slider*> (&c))
            s << " value " << slider->getValue();
        else if (auto* button = dynamic_cast<juce::Button*> (&c))
            s << " toggle " << (int) button->getToggleState() << " " << button->getButtonText();
        else if (auto* combo = dynamic_cast<juce::ComboBox*> (&c))
            s << " item " << combo->getSelectedId();
        else if (auto* label = dynamic_cast<juce::Label*> (&c))
            s << " text " << label->getText();

        states.add (s);

        for (auto* child : c.getChildren())
            visit (*child);
    };

    visit (root);
    return states;
}

void buildEveryPage (Editor& editor)
{
    for (const auto page : { MainPage::sound, MainPage::perform, MainPage::pattern, MainPage::effects, MainPage::matrix })
        editor.setActivePage (page);

    lantern::test::pumpMessages (50);
}
} // namespace

// Host automation runs on the audio thread. With the editor open and every page built, changing
// every parameter there costs that thread exactly what it costs without an editor (JUCE's own
// parameter listener locks, no allocation), and the editor still ends up showing every change:
// the same as an editor whose parameters were changed on the message thread.
TEST (EditorAutomation, EveryParameterFromAnotherThreadNeitherAllocatesNorLocksAndStillReachesTheEditor)
{
    const lantern::test::ScratchHome home;
    const lantern::test::ThemeStateGuard theme;
    lantern::test::ProcessorHarness automated, reference;

    const auto before = farEnds (automated.processor);
    const auto withoutEditor = automateFromAnotherThread (automated.processor, before);
    automate (reference.processor, before);
    EXPECT_EQ (withoutEditor.allocations, 0u);

    Editor editor (automated.processor), referenceEditor (reference.processor);
    buildEveryPage (editor);
    buildEveryPage (referenceEditor);
    ASSERT_EQ (controlStates (editor), controlStates (referenceEditor)) << "the two editors start alike";

    const auto targets = farEnds (automated.processor);
    const auto withEditor = automateFromAnotherThread (automated.processor, targets);
    EXPECT_EQ (withEditor.allocations, 0u);
    EXPECT_EQ (withEditor.locks, withoutEditor.locks) << "the editor added locks to the automating thread";

    automate (reference.processor, targets);
    const auto shown = [&] { return controlStates (editor) == controlStates (referenceEditor); };
    EXPECT_TRUE (lantern::test::pumpUntil (shown, 3000));

    const auto automatedStates = controlStates (editor), referenceStates = controlStates (referenceEditor);
    for (int i = 0; i < juce::jmin (automatedStates.size(), referenceStates.size()); ++i)
        if (automatedStates[i] != referenceStates[i])
            ADD_FAILURE() << "automated: " << automatedStates[i] << "\nreference: " << referenceStates[i];
}
