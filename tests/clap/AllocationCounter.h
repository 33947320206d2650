#pragma once

#include <cstddef>

namespace lantern::clap_test
{
// Counts heap allocations made on the calling thread while the counter lives. The test host
// exports its malloc and operator new, so calls made inside the loaded plug-in are counted too.
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    std::size_t allocations() const noexcept;

private:
    std::size_t start;
};
} // namespace lantern::clap_test
