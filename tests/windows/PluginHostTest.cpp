// Both plug-in modules, loaded from their files the way a Windows host loads them, play the note
// they are sent at its pitch and carry their state into a second instance.

#include "PluginModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <regex>

using namespace lantern::windows_test;

namespace
{
// The period of a steady tone, from the first lag whose autocorrelation comes within a few per
// cent of the strongest (a multiple of the period correlates as well), refined between samples.
double pitchOf (const std::vector<float>& signal, std::size_t from, std::size_t length)
{
    const auto minLag = (std::size_t) (sampleRate / 2000.0), maxLag = (std::size_t) (sampleRate / 50.0);
    std::vector<double> correlation (maxLag + 2, 0.0);

    for (auto lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        double sum = 0.0, energy = 0.0;

        for (auto i = from; i < from + length; ++i)
        {
            sum += (double) signal[i] * signal[i + lag];
            energy += (double) signal[i] * signal[i] + (double) signal[i + lag] * signal[i + lag];
        }

        correlation[lag] = energy > 0.0 ? 2.0 * sum / energy : 0.0;
    }

    const auto best = *std::max_element (correlation.begin() + (long) minLag, correlation.begin() + (long) maxLag + 1);

    for (auto lag = minLag; lag <= maxLag; ++lag)
    {
        if (correlation[lag] < 0.97 * best || correlation[lag] < correlation[lag - 1] || correlation[lag] < correlation[lag + 1])
            continue;

        const auto a = correlation[lag - 1], b = correlation[lag], c = correlation[lag + 1];
        const auto denominator = a - 2.0 * b + c;
        const auto offset = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
        return sampleRate / ((double) lag + offset);
    }

    return 0.0;
}

double rms (const std::vector<float>& signal)
{
    const auto sum = std::accumulate (signal.begin(), signal.end(), 0.0, [] (double s, float x) { return s + (double) x * x; });
    return std::sqrt (sum / (double) signal.size());
}

// The state chunk is binary XML: a small header, then the XML text of the parameters. Raising the
// octave by one changes the text and keeps its length.
std::vector<char> withOctaveRaised (const std::vector<char>& state)
{
    std::string text (state.begin(), state.end());
    const std::regex octave (R"delim(<PARAM id="octave" value="2(\.0)?"\s*/>)delim");
    std::smatch found;

    if (! std::regex_search (text, found, octave))
        return {};

    auto replacement = found.str();
    replacement[replacement.find ("\"2") + 1] = '3';
    text.replace ((std::size_t) found.position(), (std::size_t) found.length(), replacement);
    return { text.begin(), text.end() };
}

class PluginHost : public testing::TestWithParam<Format>
{
};

TEST_P (PluginHost, PlaysNote69At440HzAndRestoresItsStateInASecondInstance)
{
    const auto module = GetParam().loadModule();
    ASSERT_TRUE (module->error.empty()) << module->error;

    const auto first = module->create();
    ASSERT_NE (first, nullptr);

    constexpr std::uint32_t oneSecond = 48000;
    const auto played = first->renderNote (69, oneSecond);
    ASSERT_EQ (played.size(), oneSecond);
    ASSERT_TRUE (std::all_of (played.begin(), played.end(), [] (float x) { return std::isfinite (x); }));
    EXPECT_GT (rms (played), 1.0e-3) << "the note is not audible";
    EXPECT_NEAR (pitchOf (played, oneSecond / 4, oneSecond / 2), 440.0, 0.5);

    const auto state = first->saveState();
    ASSERT_FALSE (state.empty());

    const auto second = module->create();
    ASSERT_NE (second, nullptr);
    ASSERT_TRUE (second->loadState (state));
    EXPECT_EQ (second->saveState(), state) << "the loaded state does not save back unchanged";

    // A state that differs from the instance's own takes effect: an octave up plays 880 Hz.
    const auto raised = withOctaveRaised (state);
    ASSERT_FALSE (raised.empty()) << "no octave parameter at its default in the state";
    ASSERT_TRUE (second->loadState (raised));
    const auto octaveUp = second->renderNote (69, oneSecond);
    ASSERT_EQ (octaveUp.size(), oneSecond);
    EXPECT_NEAR (pitchOf (octaveUp, oneSecond / 4, oneSecond / 2), 880.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P (Modules, PluginHost,
                          testing::Values (vst3Format, clapFormat),
                          [] (const testing::TestParamInfo<Format>& info) { return std::string (info.param.name); });
} // namespace
