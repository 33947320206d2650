#pragma once

#include "dsp/DspTypes.h"
#include "dsp/DspUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace lantern::dsp
{
// The voice's saturator: one sample in, one out. Three shapes, 0..24 dB input drive, first-order
// antiderivative anti-aliasing for the soft and fold shapes, and a 5 ms crossfade with a slew limit
// whenever the shape changes.
class DriveStage
{
public:
    // The shapes are DriveMode's values; any other number passes the signal through.
    static constexpr std::int32_t softShape = (std::int32_t) DriveMode::soft;
    static constexpr std::int32_t diodeShape = (std::int32_t) DriveMode::diode;
    static constexpr std::int32_t foldShape = (std::int32_t) DriveMode::fold;

    // Sets the shape crossfade to 5 ms at the stage's rate (the voice's 2x rate); a rate that is not
    // positive counts as 44100 Hz. Then resets.
    void prepare (double sampleRate) noexcept
    {
        shapes.prepare (sampleRate);
        reset();
    }

    // Clears the signal state and any crossfade or pending request; shape and drive stay.
    void reset() noexcept
    {
        clearSignalState();
        finishCrossfade();
    }

    // Ends a running crossfade at once on the current shape and drops a pending request, keeping
    // the signal state (used at note starts).
    void finishCrossfade() noexcept { shapes.finish(); }

    // Inline, as the voice hands it a new value on every sample while the drive ramps: only a move
    // of 0.001 dB or more recomputes.
    void setDriveDb (float dB) noexcept
    {
        if (! std::isfinite (dB))
            return;

        const auto clamped = std::clamp (dB, 0.0f, 24.0f);
        if (std::abs (clamped - driveDb) >= 0.001f)
            applyDriveDb (clamped);
    }

    void requestMode (std::int32_t newMode) noexcept { shapes.request (newMode); }

    std::int32_t getMode() const noexcept { return shapes.current; }
    float getDriveDb() const noexcept { return driveDb; }
    float getDrive() const noexcept { return drive; }
    int getFadeLength() const noexcept { return shapes.length; }
    bool isCrossfading() const noexcept { return shapes.running(); }
    bool hasPendingMode() const noexcept { return shapes.hasPending; }
    std::int32_t getPendingMode() const noexcept { return shapes.pending; }

    // Silence in the signal state, as after a runaway loop; settings and a running crossfade stay.
    void clearSignalState() noexcept
    {
        previousInput = 0.0f;
        previousOutput = 0.0f;
    }

    // At 0 dB (a drive of 1, within rounding) every shape passes its input unchanged.
    bool passesInput() const noexcept { return drive <= 1.000001f; }

    // One shape at the current drive, anti-aliased against the previous input.
    LANTERN_FORCE_INLINE float shape (std::int32_t shapeMode, float x) noexcept
    {
        if (passesInput())
            return x;

        // No default: a new DriveMode without its curve here stops the build (-Wswitch).
        switch ((DriveMode) shapeMode)
        {
            case DriveMode::soft:  return antiAliased<SoftCurve> (x, drive, softAntiderivative);
            case DriveMode::diode: return diodeSample (x);
            case DriveMode::fold:  return antiAliased<FoldCurve> (x, ((double) drive - 1.0) * FoldCurve::gainPerDrive + 1.0, foldAntiderivative);
        }
        return x;
    }

    // Whether the next sample is the diode alone, which processRun can run four at a time.
    bool runsPlainDiode() const noexcept
    {
        return shapes.current == diodeShape && ! shapes.running() && ! passesInput();
    }

    // The diode's output is outputScale * y * diodeOutputLevel, with outputScale = 2 / max (drive, 1);
    // every form goes through plainDiode, so that all of them give the same bits.
    static constexpr float diodeOutputLevel = 0.9f;

    // The plain diode in lanes (Float4, or a wider register), each with its own stage's settings
    // (getHalfDrive and getDiodeOutputScale): the same operations as process() on a stage that
    // runsPlainDiode(). The plain diode keeps no state between samples; a caller that runs it this
    // way hands each stage its last input and output with endPlainDiodeRun.
    template <typename Lanes>
    LANTERN_FORCE_INLINE static Lanes plainDiode (Lanes x, Lanes halfDrives, Lanes outputScales) noexcept
    {
        return outputScales * plainDiodeCurve (halfDrives * x) * Lanes (diodeOutputLevel);
    }

    // The diode's curve y + Is·(e^(y/Vt) - reverseShare·e^(-y/Vt)) = v: reverseShare below 1 makes
    // the two polarities clip differently.
    static constexpr float diodeIs = 0.1f;
    static constexpr float diodeVt = 0.026f;
    static constexpr float diodeReverseShare = 0.7f;

    // Two Newton steps on the curve from y = v. The exponent y/Vt is clamped to +-30. Each step's
    // quotient has numerator and denominator multiplied by c = e^(y/Vt), which leaves one
    // exponential and one division:
    //   y' = y - (c·(y - v) + Is·c² - reverseShare·Is) / (c + (Is/Vt)·c² + reverseShare·Is/Vt).
    // The first step starts from y = v, where c·(y - v) is c·(+0) = +0 for every finite v, which
    // leaves the sum beside it unchanged; it is left out. An infinite or NaN v ends in NaN either way.
    // The sums are ordered for a short chain from v to the result, which the voice's feedback loop
    // waits on: the first step works in y/Vt, the exponent the second one needs, and each quotient's
    // c² term is formed once.
    // Each constant times c is taken from c's factors (fastExpFactors), the same bits a step
    // sooner. This is plainDiode before its output scale, for an input already multiplied by the
    // half drive: for a caller that folds the scales into factors of its own.
    template <typename T>
    static T plainDiodeCurve (T v) noexcept
    {
        constexpr auto perVt = 1.0f / diodeVt;
        constexpr auto isPerVt = diodeIs / diodeVt;
        constexpr auto reverse = diodeReverseShare * diodeIs;
        constexpr auto reversePerVt = reverse / diodeVt;

        const auto clamped = [] (T exponent) { return laneMin (laneMax (exponent, T (-30.0f)), T (30.0f)); };
        const auto e0 = v * T (perVt);
        const auto first = fastExpFactors (clamped (e0));
        const auto c0 = first.mantissa * first.scale;
        const auto q0 = first.mantissa * (first.scale * T (isPerVt)) * c0;
        const auto e = e0 - (q0 - T (reversePerVt)) / (q0 + (c0 + T (reversePerVt)));
        const auto y = e * T (diodeVt);

        const auto second = fastExpFactors (clamped (e));
        const auto c = second.mantissa * second.scale;
        const auto numerator = second.mantissa * (second.scale * T (diodeIs)) * c + (c * (y - v) - T (reverse));
        return y - numerator / (second.mantissa * (second.scale * T (isPerVt)) * c + (c + T (reversePerVt)));
    }

    float getHalfDrive() const noexcept { return halfDrive; }
    float getDiodeOutputScale() const noexcept { return diodeOutputScale; }

    void endPlainDiodeRun (float lastInput, float lastOutput) noexcept
    {
        previousInput = lastInput;
        previousOutput = lastOutput;
    }

    LANTERN_FORCE_INLINE float process (float x) noexcept
    {
        if (shapes.running())
            return processFading (x);

        const auto y = shape (shapes.current, x);
        previousOutput = y;
        previousInput = x;
        return y;
    }

    // count samples (at least one) in place, as process() on each gives. The plain diode keeps no
    // state between samples, so its samples run four at a time.
    LANTERN_FORCE_INLINE void processRun (float* x, int count) noexcept
    {
        if (! runsPlainDiode())
        {
            // Without a fade, only the state moves on.
            if (! shapes.running() && passesInput())
                previousInput = previousOutput = x[count - 1];
            else
                for (int i = 0; i < count; ++i)
                    x[i] = process (x[i]);
            return;
        }

        previousInput = x[count - 1];
        const Float4 halfDrives (halfDrive), scales (diodeOutputScale);
        int i = 0;
        for (; i + 4 <= count; i += 4)
            plainDiode (Float4::load (x + i), halfDrives, scales).store (x + i);
        for (; i < count; ++i)
            x[i] = diodeSample (x[i]);
        previousOutput = x[count - 1];
    }

private:
    static constexpr float maxFadeStep = 0.3f;

    // The antiderivative at the previous input is the one the previous sample computed at its own
    // input, as long as the drive stayed: keeping it halves the transcendental calls, bit for bit.
    struct AntiderivativeMemo
    {
        double input = std::numeric_limits<double>::quiet_NaN();
        double value = 0.0;

        template <typename Function>
        double previous (double v, Function f) const noexcept
        {
            return v == input ? value : f (v);
        }

        template <typename Function>
        double next (double v, Function f) noexcept
        {
            input = v;
            value = f (v);
            return value;
        }
    };

    // The soft shape is tanh (a·x) / a at the drive a; the fold is 0.7·sin (g·x), its gain g rising
    // six times as fast as the drive above 1. Each is a curve f at a gain, divided by a norm and
    // scaled by a level, anti-aliased through its antiderivative F: (F(u) - F(u1)) / (u - u1) over
    // the step from the previous input, f(u) itself where the step is too short for the quotient
    // (Parker, Zavalishin, Le Bivic: "Reducing the aliasing of nonlinear waveshaping using
    // continuous-time convolution", DAFx 2016). The quotients cancel badly in single precision once
    // the gain grows, so they run in double; the antiderivatives come from FastMath's inline log
    // cosh and cosine, a few units in the last place of a double from the library's.
    // Each curve's norm and level are known at compile time where they are 1, so that the
    // divisions and products by 1 (exact) fold away.
    struct SoftCurve
    {
        static constexpr double level = 1.0;
        static constexpr double shortStep = 0.001;
        static double norm (double gain) noexcept { return gain; }
        static double curve (double u) noexcept { return std::tanh (u); }
        static double antiderivative (double u) noexcept { return fastLogCosh (u); }
    };

    struct FoldCurve
    {
        static constexpr double gainPerDrive = 6.0;
        static constexpr double level = 0.7;
        static constexpr double shortStep = 1.0e-4;
        static double norm (double) noexcept { return 1.0; }
        static double curve (double u) noexcept { return std::sin (u); }
        static double antiderivative (double u) noexcept { return -fastCos (u); }
    };

    // Out of line: two double-precision antiderivatives are far more work than a call.
    template <typename Curve>
    float antiAliased (float x, double gain, AntiderivativeMemo& memo) noexcept;

    float diodeSample (float x) const noexcept { return plainDiode (x, halfDrive, diodeOutputScale); }

    void applyDriveDb (float clampedDb) noexcept;

    // The shape crossfade, out of line: it runs 5 ms at a time and evaluates two shapes.
    float processFading (float x) noexcept;

    // A number that is not a shape passes the signal, so fading out of one fades out of the
    // unchanged signal instead of out of silence.
    ChoiceFade shapes;
    float driveDb = 0.0f;
    float drive = 1.0f;
    float halfDrive = 0.5f;
    float diodeOutputScale = 2.0f;
    float previousInput = 0.0f;
    float previousOutput = 0.0f;
    AntiderivativeMemo softAntiderivative, foldAntiderivative;
};
} // namespace lantern::dsp
