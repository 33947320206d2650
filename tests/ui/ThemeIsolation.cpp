#include "ThemeStateGuard.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// The palette and the widget theme are process-wide, and every editor publishes the theme its
// settings choose (light, under a display with no dark setting). Run in one process, as the suite
// is when started by hand or in parts, a test would otherwise meet whatever an earlier one left.
class ThemeRestoringListener : public testing::EmptyTestEventListener
{
    void OnTestStart (const testing::TestInfo&) override { guard.emplace(); }
    void OnTestEnd (const testing::TestInfo&) override { guard.reset(); }

    std::optional<lantern::test::ThemeStateGuard> guard;
};

[[maybe_unused]] const bool themeRestoredAfterEveryTest = []
{
    testing::UnitTest::GetInstance()->listeners().Append (new ThemeRestoringListener());
    return true;
}();
} // namespace
