#pragma once

// JUCE 8 spellings on top of JUCE 7. The code base is written against JUCE 8's names; this header
// is the one place that maps them to the JUCE 7 that the build machines ship.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace compat
{
// JUCE 8's approximatelyEqual: equal within an absolute tolerance (the smallest normal value) or a
// tolerance relative to the larger magnitude. JUCE 7's version compares against a fixed epsilon
// without taking magnitudes, which is wrong for large and for negative values.
template <typename Type>
constexpr bool approximatelyEqual (Type a, Type b,
                                   Type absoluteTolerance = std::numeric_limits<Type>::min(),
                                   Type relativeTolerance = std::numeric_limits<Type>::epsilon())
{
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const auto diff = std::abs (a - b);
    return diff <= absoluteTolerance
        || diff <= relativeTolerance * std::max (std::abs (a), std::abs (b));
}
} // namespace compat
