"""Lantern's parameters as the preset generator needs them: ID, kind, range and default, in host order.

Kept in step with processor/ParameterLayout.cpp and processor/ChoiceLists.cpp: the ctest
PresetTools.ParametersMatchTheLayout (check_parameters.py) fails when an ID, its order, kind, range,
step, default or choice list differs, and tests/processor/PresetTest.cpp loads every generated
document into the real processor and fails when an ID is unknown or a value is not already legal.
"""

WAVEFORMS = ["saw", "square", "pulse", "sinepulse", "halfsine", "ressaw", "restriangle", "restrapezoid", "pwm", "respulse"]

CHOICES = {
    "waveform": WAVEFORMS,
    "oscMixMode": ["mix", "ring"],
    "detuneMode": ["ct", "hz"],
    "oscRelation": ["free", "edit", "follow"],
    "subMode": ["sine", "pd"],
    "octave": ["-2", "-1", "0", "+1", "+2"],
    "subRouting": ["drive blend", "clean post"],
    "noiseColour": ["white", "pink", "brown"],
    "driveMode": ["soft", "diode", "fold"],
    "drivePosition": ["pre filter", "post filter"],
    "feedbackPosition": ["pre drive", "post filter"],
    "filterModel": ["ladder", "diode", "state", "phase"],
    "phaseMode": ["free", "1st", "per"],
    "stereoMode": ["wide", "mono"],
    "lfoShape": ["sine", "tri", "sqr", "s&h"],
    "lfoSync": ["free", "sync"],
    "lfoRetrig": ["free", "retrig"],
    "bandDriveMode": ["follow", "soft", "diode", "fold"],
    "modFxMode": ["chorus", "flanger", "phaser"],
    "delayMode": ["stereo", "ping-pong"],
    "dither": ["off", "tpdf"],
    "note": ["c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b"],
    "scale": ["chromatic", "major", "minor", "harm minor", "dorian", "phrygian", "lydian", "mixolydian",
              "locrian", "pent major", "pent minor", "blues"],
    "performMode": ["off", "sequencer", "arp"],
    "holdRelease": ["stop", "finish loop", "latch"],
    "syncDivision": ["1/4", "1/4t", "1/8", "1/8t", "1/16", "1/16t", "1/32"],
    "arpMode": ["up", "down", "up-down", "random", "as played"],
    "matrixMode": ["up", "down", "bidir", "abs"],
    "matrixCurve": ["lin", "exp"],
    "modSource": ["off", "velocity", "key", "mod wheel", "aftertouch", "lfo 1", "dcw env osc 1", "dcw env osc 2",
                  "filter env", "amp env", "note random", "smooth random", "beat phase", "macro 1", "macro 2",
                  "macro 3", "macro 4"],
    "modDestination": ["off", "cutoff", "drive", "amp", "osc1 dcw", "osc2 dcw", "sub level", "pitch", "osc1 level",
                       "osc2 level", "osc2 detune", "osc2 detune hz", "osc2 phase", "sub dcw", "resonance",
                       "filter env", "drift", "lfo1 rate", "lfo1 depth", "output", "noise level", "osc1 pw",
                       "osc2 pw", "pd morph", "reese beat", "reese spread", "phase mix", "phase notch", "feedback",
                       "mbd low", "mbd mid", "mbd high", "modfx rate", "modfx depth", "eq notch hz", "osc1 dcw atk",
                       "osc1 dcw dec", "osc1 dcw sus", "osc1 dcw rel", "osc2 dcw atk", "osc2 dcw dec",
                       "osc2 dcw sus", "osc2 dcw rel", "amp atk", "amp dec", "amp sus", "amp rel", "filter atk",
                       "filter dec", "filter sus", "filter rel", "macro 1", "macro 2", "macro 3", "macro 4",
                       "osc1 semi", "osc1 fine", "osc2 semi", "osc2 fine"],
}


class Param:
    def __init__(self, pid, kind, default, lo=0.0, hi=1.0, step=0.0, choices=None):
        self.id, self.kind, self.default = pid, kind, default
        self.lo, self.hi, self.step, self.choices = lo, hi, step, choices


PARAMETERS = []


def f(pid, lo, hi, default, step=0.0):
    PARAMETERS.append(Param(pid, "float", float(default), float(lo), float(hi), step))


def c(pid, choices, default):
    PARAMETERS.append(Param(pid, "choice", default, 0, len(CHOICES[choices]) - 1, 1, CHOICES[choices]))


def b(pid, default):
    PARAMETERS.append(Param(pid, "bool", 1 if default else 0, 0, 1, 1))


def adsr(prefix, a, d, s, r):
    f(prefix + "Attack", 0.001, 8, a)
    f(prefix + "Decay", 0.001, 8, d)
    f(prefix + "Sustain", 0, 1, s)
    f(prefix + "Release", 0.001, 8, r)


c("osc1Wave", "waveform", 0); f("osc1DcwDepth", 0, 1, 0); adsr("osc1Dcw", 0.005, 0.5, 0.8, 0.3)
f("osc1Level", -90, 6, 0); f("osc1PulseWidth", 0.05, 0.95, 0.5); f("osc1Semitone", -24, 24, 0, 1)
f("osc1Fine", -50, 50, 0, 1); b("syncOsc1", False)

c("osc2Wave", "waveform", 0); f("osc2DcwDepth", 0, 1, 0); adsr("osc2Dcw", 0.005, 0.5, 0.8, 0.3)
f("osc2Level", -90, 6, -90); f("osc2Detune", -100, 100, 0); f("osc2DetuneHz", -20, 20, 0)
c("detuneMode", "detuneMode", 0); f("osc2PhaseOffset", -180, 180, 0); f("osc2PulseWidth", 0.05, 0.95, 0.5)
f("osc2Semitone", -24, 24, 0, 1); f("osc2Fine", -50, 50, 0, 1); b("syncOsc2", False)
c("oscRelation", "oscRelation", 0); f("oscDrift", 0, 1, 0)

c("subMode", "subMode", 0); c("subWave", "waveform", 0); c("subOctave", "octave", 1)
f("subSemitone", -12, 12, 0, 1); f("subFine", -50, 50, 0, 1); f("subDcwDepth", 0, 1, 0)
f("subLevel", -120, 0, -90); f("subDriveSend", 0, 1, 1); c("subRouting", "subRouting", 0)

f("noiseLevel", -90, 0, -90); c("noiseColour", "noiseColour", 0); f("noiseRouting", 0, 1, 0); c("mode", "oscMixMode", 0)

f("driveMix", 0, 1, 1); f("drive", 0, 24, 0); f("velToDrive", 0, 1, 0); f("driveGain", -12, 24, 0)
b("driveAutoMakeup", False); c("driveMode", "driveMode", 0); c("drivePosition", "drivePosition", 0)
f("feedbackAmount", 0, 1, 0); f("feedbackTone", 80, 12000, 2500); c("feedbackPosition", "feedbackPosition", 0)

b("filterEnabled", True); f("filterCutoff", 20, 20000, 20000); f("filterReso", 0, 1, 0)
f("filterEnvAmount", -48, 48, 0); f("velToFilterEnv", 0, 1, 0); c("filterModel", "filterModel", 0)
f("phaseMix", 0, 1, 0.5); f("phaseStereo", 0, 1, 0); f("phaseNotch", 0, 1, 1); adsr("filter", 0.005, 0.5, 0.6, 0.3)

adsr("amp", 0.005, 0.1, 1, 0.2); f("glideTime", 0, 2, 0); b("legato", False); c("phaseMode", "phaseMode", 2)
c("stereoMode", "stereoMode", 1); f("stereoWidth", 0, 1, 0); c("octave", "octave", 2); f("reeseBeat", 0, 20, 0)
f("reeseSpread", 0, 1, 0); b("reeseLock", False); f("pdMorphAmount", 0, 1, 0); b("monoLowEnabled", True)
f("monoLowFreq", 40, 300, 120); f("outputGain", -60, 6, -6)

f("lfo1Rate", 0.05, 20, 1); f("lfo1Depth", 0, 1, 0); c("lfo1Shape", "lfoShape", 0); c("lfo1Sync", "lfoSync", 0)
f("lfoSyncBpm", 40, 240, 120); f("lfo1Phase", -180, 180, 0); c("lfo1Retrig", "lfoRetrig", 0)

b("mbdEnable", False); f("mbdMix", 0, 1, 1); f("mbdLowAmount", 0, 24, 0); f("mbdMidAmount", 0, 24, 0)
f("mbdHighAmount", 0, 24, 0); f("mbdLowCross", 60, 600, 200); f("mbdHighCross", 800, 8000, 2200)
c("mbdLowMode", "bandDriveMode", 0); c("mbdMidMode", "bandDriveMode", 0); c("mbdHighMode", "bandDriveMode", 0)

b("modFxEnable", False); c("modFxMode", "modFxMode", 0); f("modFxRate", 0.05, 8, 0.6); f("modFxDepth", 0, 1, 0.5)
f("modFxFeedback", 0, 0.95, 0); f("modFxMix", 0, 1, 0.5)

b("postEqEnable", False); f("postEqTilt", -12, 12, 0); f("postEqNotchHz", 80, 8000, 800); f("postEqNotchDepth", 0, 1, 0)

b("delayEnable", False); c("delayPingPong", "delayMode", 0); f("delayTimeMs", 1, 1500, 250)
f("delayFeedback", 0, 0.95, 0.4); f("delayTone", 200, 20000, 6000); f("delayMix", 0, 1, 0.3)

b("reverbEnable", False); f("reverbPredelayMs", 0, 200, 10); f("reverbBandwidth", 0, 1, 0.7)
f("reverbDecay", 0, 0.95, 0.6); f("reverbDamping", 0, 1, 0.4); f("reverbMix", 0, 1, 0.25)

b("crushEnable", False); f("crushBits", 4, 16, 12); f("crushRateHz", 100, 96000, 22050); f("crushJitter", 0, 1, 0)
c("crushDither", "dither", 0); f("crushMix", 0, 1, 0.5)

c("keyRoot", "note", 0); c("keyScale", "scale", 0); c("performMode", "performMode", 0)
c("holdReleaseMode", "holdRelease", 0); b("seqRetrigger", False); f("patternRoot", 0, 127, 60, 1)
c("patternSyncDiv", "syncDivision", 4); c("arpMode", "arpMode", 0); c("arpRate", "syncDivision", 4)
f("arpOctaves", 1, 4, 1, 1); f("arpGate", 0.05, 1, 0.5); f("arpSwing", 0, 0.75, 0)

for n in range(1, 5):
    f("macro%dValue" % n, 0, 1, 0)

for j in range(1, 9):
    c("mod%dSource" % j, "modSource", 1 if j == 1 else 0)
    c("matrix%dMode" % j, "matrixMode", 0)
    c("matrix%dCurve" % j, "matrixCurve", 0)
    for k in range(1, 9):
        first = j == 1 and k == 1
        c("mod%dTarget%dDest" % (j, k), "modDestination", 3 if first else 0)
        f("mod%dTarget%dDepth" % (j, k), -1, 1, 0.5 if first else 0)

MACRO_TARGET_DEFAULTS = {
    1: [(2, 0.35), (15, 0.25), (14, 0.18), (30, 0.22)],
    2: [(16, 0.4), (18, 0.25), (17, 0.2), (33, 0.22)],
    3: [(1, -0.4), (6, 0.35), (13, 0.2), (29, 0.22)],
    4: [(20, 0.55), (1, 0.18), (4, 0.14), (34, 0.18)],
}

for n in range(1, 5):
    for k in range(1, 9):
        dest, depth = MACRO_TARGET_DEFAULTS[n][k - 1] if k <= 4 else (0, 0.0)
        c("macro%dTarget%dDest" % (n, k), "modDestination", dest)
        f("macro%dTarget%dDepth" % (n, k), -1, 1, depth)

b("limiterEnable", True); f("limiterCeilingDb", -12, 0, -0.3); f("limiterReleaseMs", 10, 500, 80)

BY_ID = {p.id: p for p in PARAMETERS}

assert len(PARAMETERS) == 361, len(PARAMETERS)
assert len(BY_ID) == 361
