#include "dsp/VoiceOutput.h"

namespace lantern::dsp
{
void addSides (std::array<OnePole, 2>& dcBlockers, OnePole& sideLowCut, float share, const float* left,
               const float* right, float* outLeft, float* outRight, int numSamples) noexcept
{
    // Copies, so that the stores into the host's channels cannot alias the filters' states and
    // the three recursions stay in registers side by side.
    auto blockLeft = dcBlockers[0], blockRight = dcBlockers[1], lowCut = sideLowCut;

    for (int k = 0; k < numSamples; ++k)
    {
        const auto l = blockLeft.process (left[k]);
        const auto r = blockRight.process (right[k]);
        const auto mid = (l + r) * 0.5f;
        auto side = (l - r) * 0.5f;
        side += (lowCut.process (side) - side) * share;

        if (outRight != nullptr)
        {
            outLeft[k] += mid + side;
            outRight[k] += mid - side;
        }
        else
        {
            outLeft[k] += 0.7071068f * ((mid - side) + (mid + side));
        }
    }

    dcBlockers = { blockLeft, blockRight };
    sideLowCut = lowCut;
}
} // namespace lantern::dsp
