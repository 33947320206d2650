#pragma once

#include "ui/matrix/RoutingRegistry.h"

namespace lantern::test
{
// Routable knobs register in the current routing registry; each test brings its own so that none
// is left behind in the process-wide fallback.
struct ScopedRoutingRegistry
{
    ScopedRoutingRegistry() { lantern::ui::matrix::RoutingRegistry::setCurrent (&registry); }
    lantern::ui::matrix::RoutingRegistry registry;
};
} // namespace lantern::test
