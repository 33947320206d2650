#pragma once

namespace lantern::dsp
{
// Linear attack, decay and release segments, as juce::ADSR draws them, with one difference: new
// settings during the release keep the release going from its current level. juce::ADSR derives
// the release rate from the sustain level whenever it is given settings, which cuts a release to
// silence at once when the sustain is 0. Here the release runs at the slope a release of the new
// time would have from the level the note was released at.
class Envelope
{
public:
    struct Parameters
    {
        float attack = 0.1f, decay = 0.1f, sustain = 1.0f, release = 0.1f;
    };

    Envelope() noexcept { recalculateRates(); }

    void setSampleRate (double newSampleRate) noexcept
    {
        if (newSampleRate > 0.0)
            sampleRate = newSampleRate;
    }

    void setParameters (const Parameters& newParameters) noexcept
    {
        parameters = newParameters;
        recalculateRates();
    }

    bool isActive() const noexcept { return state != State::idle; }
    // Idle or sustaining: the level stays where it is until a note event or new settings.
    bool isSteady() const noexcept { return state == State::idle || state == State::sustain; }
    float getLevel() const noexcept { return level; }

    void reset() noexcept
    {
        level = 0.0f;
        state = State::idle;
    }

    void noteOn() noexcept
    {
        if (attackRate > 0.0f)
        {
            state = State::attack;
        }
        else if (decayRate > 0.0f)
        {
            level = 1.0f;
            state = State::decay;
        }
        else
        {
            level = parameters.sustain;
            state = State::sustain;
        }
    }

    void noteOff() noexcept
    {
        if (state == State::idle)
            return;

        if (parameters.release > 0.0f)
        {
            releaseStartLevel = level;
            releaseRate = rate (releaseStartLevel, parameters.release);
            state = State::release;
        }
        else
        {
            reset();
        }
    }

    float getNextSample() noexcept
    {
        // Most calls find the envelope sustaining (a held note); they skip the dispatch below.
        if (state == State::sustain)
            return level = parameters.sustain;

        return step (state, level);
    }

    // count steps, as count calls of getNextSample take them, with the level and the state in
    // locals; level (i, value) is handed what the i-th call would return.
    template <typename Level>
    void advance (int count, Level&& levelAt) noexcept
    {
        auto l = level;
        auto s = state;
        for (int i = 0; i < count; ++i)
            levelAt (i, step (s, l));

        level = l;
        state = s;
    }

    void advance (int count) noexcept { advance (count, [] (int, float) {}); }

private:
    enum class State { idle, attack, decay, sustain, release };

    // One step of stage s from level l, as getNextSample takes it; returns the level it gives.
    float step (State& s, float& l) const noexcept
    {
        switch (s)
        {
            case State::idle:
                return 0.0f;

            case State::attack:
                l += attackRate;
                if (l >= 1.0f)
                {
                    l = 1.0f;
                    s = decayRate > 0.0f ? State::decay : State::sustain;
                }
                break;

            case State::decay:
                l -= decayRate;
                if (l <= parameters.sustain)
                {
                    l = parameters.sustain;
                    s = State::sustain;
                }
                break;

            case State::sustain:
                l = parameters.sustain;
                break;

            case State::release:
                l -= releaseRate;
                if (l <= 0.0f)
                {
                    l = 0.0f;
                    s = State::idle;
                }
                break;
        }

        return l;
    }

    // The same single-precision result as juce::ADSR's rates, so renders do not move.
    float rate (float distance, float seconds) const noexcept
    {
        return seconds > 0.0f ? (float) (distance / (seconds * sampleRate)) : -1.0f;
    }

    void recalculateRates() noexcept
    {
        attackRate = rate (1.0f, parameters.attack);
        decayRate = rate (1.0f - parameters.sustain, parameters.decay);

        if (state == State::release)
            releaseRate = rate (releaseStartLevel, parameters.release);

        if (state == State::attack && attackRate <= 0.0f)
            state = decayRate > 0.0f ? State::decay : State::sustain;
        else if (state == State::decay && (decayRate <= 0.0f || level <= parameters.sustain))
            state = State::sustain;
        else if (state == State::release && parameters.release <= 0.0f)
            reset();
    }

    State state = State::idle;
    Parameters parameters;
    double sampleRate = 44100.0;
    float level = 0.0f;
    float attackRate = 0.0f, decayRate = 0.0f, releaseRate = 0.0f;
    float releaseStartLevel = 0.0f;
};
} // namespace lantern::dsp
