// What a Windows VST3 host with no editor open learns from the controller, driven as such a host
// drives it: its calls from its own UI thread, its message loop pumped between them.

#include "HostMessages.h"
#include "PluginModules.h"

#include <gtest/gtest.h>

#include <map>

using namespace lantern::windows_test;

namespace
{
// The host's message loop between its calls, until the condition holds. The bound on rounds only
// keeps a plug-in that never answers from hanging the test.
template <typename Condition>
bool pumpMessagesUntil (Condition&& condition, int rounds = 2000)
{
    for (int round = 0; round < rounds; ++round)
    {
        if (condition())
            return true;

        MsgWaitForMultipleObjects (0, nullptr, FALSE, 10, QS_ALLINPUT);
        pumpPendingMessages();
    }

    return condition();
}

std::map<std::uint32_t, double> valuesOf (Vst3Controller& controller)
{
    std::map<std::uint32_t, double> values;

    for (const auto id : controller.parameterIds())
        values[id] = controller.getNormalized (id);

    return values;
}

// The program the host selects; its values differ from those of the first.
constexpr int selectedProgram = 33;

// A host that selects a program through the program parameter on its UI thread reads the
// program's values from the controller and is told to read them again inside that call, as it
// expects, with no other call back into it.
TEST (Vst3HostProgramChange, TheHostHearsOfTheNewValuesWithNoEditorOpen)
{
    const auto module = vst3Format.loadModule();
    ASSERT_TRUE (module->error.empty()) << module->error;

    const auto instance = module->create();
    ASSERT_NE (instance, nullptr);
    auto* controller = vst3Controller (*instance);
    ASSERT_NE (controller, nullptr);
    ASSERT_GT (controller->programCount(), selectedProgram);

    // Whatever the instance had to say on being made is heard before the host selects a program.
    pumpMessagesUntil ([] { return false; }, 20);
    const auto& log = controller->handlerLog();
    const auto restartsBefore = log.valueRestarts.load();
    const auto before = valuesOf (*controller);

    const auto program = (double) selectedProgram / (double) (controller->programCount() - 1);
    controller->setNormalized (controller->programParameterId(), program);
    EXPECT_GT (log.valueRestarts.load(), restartsBefore) << "the host was not told inside its own call";
    EXPECT_GT (log.answersInsideCall.load(), 0);
    pumpMessagesUntil ([] { return false; }, 20);

    EXPECT_EQ (log.insideHostCalls.load(), 0) << "the host was called back inside its own call";
    EXPECT_EQ (log.offHostThread.load(), 0) << "the handler was called on a thread the host never called from";

    // The values are the program's, as a fresh instance reports them once it selects the program.
    const auto fresh = module->create();
    ASSERT_NE (fresh, nullptr);
    auto* freshController = vst3Controller (*fresh);
    ASSERT_NE (freshController, nullptr);
    freshController->setNormalized (freshController->programParameterId(), program);

    const auto after = valuesOf (*controller);
    const auto expected = valuesOf (*freshController);
    ASSERT_EQ (after.size(), expected.size());
    int changed = 0;

    for (const auto& [id, value] : after)
    {
        EXPECT_DOUBLE_EQ (value, expected.at (id)) << "parameter " << id;
        changed += value != before.at (id) ? 1 : 0;
    }

    EXPECT_GE (changed, 3) << "the controller still gives the values from before the program";
    EXPECT_DOUBLE_EQ (controller->getNormalized (controller->programParameterId()), program);
}
} // namespace
