#pragma once

#include "RawVst3Host.h"

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace lantern::vst3_test
{
// What a sweep over many parameters found wrong, one line each, reported once.
struct Faults
{
    template <typename... Parts>
    void add (const Parts&... parts)
    {
        std::ostringstream line;
        line.precision (9);
        (line << ... << parts);
        lines.push_back (line.str());
    }

    bool empty() const { return lines.empty(); }

    friend std::ostream& operator<< (std::ostream& os, const Faults& faults)
    {
        os << faults.lines.size() << " faults:";
        for (size_t i = 0; i < std::min<size_t> (faults.lines.size(), 12); ++i)
            os << "\n  " << faults.lines[i];
        return os;
    }

    std::vector<std::string> lines;
};

// Ardour's: its restart takes the lock it holds while it sets a program or a state (it then hears
// of values as edits), it keeps a copy of every value and forwards it late, hands edits to the
// processor through a queue, and re-reads every value after a state.
inline const RawVst3Host::Habits ardourHabits { RawVst3Host::RunLoopOffer::editorsOnly, true, RawVst3Host::Forward::fromItsCopy, true, true };
} // namespace lantern::vst3_test
