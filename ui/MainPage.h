#pragma once

namespace lantern::ui
{
// The five workspace pages; the values are stored in the processor ("activeView") and in the
// settings file ("activePage"), so they never change.
enum class MainPage : int
{
    sound = 0,
    perform = 1,
    pattern = 2,
    effects = 3,
    matrix = 4
};

constexpr int numMainPages = 5;
} // namespace lantern::ui
