"""The factory presets: categories, names, descriptions, tags, try-this actions and sounds.

Each sound is a dict of parameter overrides on top of the layout defaults (choices by name), built
from the small helpers below so that a preset reads as a recipe. Patterns are written relative to
the pattern root (60): "0" plays the root, "12a" an accented octave, "7t" a tied fifth, "." rests,
and "@0.9" sets a step's velocity.

Matrix depths are fractions of each destination's span: 1.0 on "pitch" or "cutoff" is 48 semitones,
on a level 60 dB, on "lfo1 rate" 20 Hz; vibrato therefore wants depths around 0.01.
"""

import parameters


class Preset:
    def __init__(self, xml, name, description, tags, params, flagship=False, try_this=(), pattern=None):
        self.xml, self.name, self.description = xml, name, description
        self.tags = [t.strip() for t in tags.split(",") if t.strip()]
        self.params, self.flagship, self.try_this, self.pattern = params, flagship, list(try_this), pattern

    def pattern_steps(self):
        if self.pattern is None:
            return None
        root = int(parameters.BY_ID["patternRoot"].default) if "patternRoot" not in self.params else int(self.params["patternRoot"])
        steps = []
        for token in self.pattern.split():
            if token == ".":
                steps.append(None)
                continue
            velocity = 0.72
            if "@" in token:
                token, vel = token.split("@")
                velocity = float(vel)
            accent = "a" in token
            tie = "t" in token
            offset = int(token.replace("a", "").replace("t", ""))
            steps.append((root + offset, 1 if tie else 0, 1 if accent else 0, velocity))
        assert 1 <= len(steps) <= 128
        return steps


class Category:
    def __init__(self, cid, name, presets):
        self.id, self.name, self.presets = cid, name, presets


def mix(*parts):
    result = {}
    for part in parts:
        result.update(part)
    return result


# ---------------------------------------------------------------------------------------------
# Recipe helpers

def osc1(wave="saw", dcw=0.0, level=0.0, semi=0, fine=0, pw=0.5):
    return {"osc1Wave": wave, "osc1DcwDepth": dcw, "osc1Level": level, "osc1Semitone": semi, "osc1Fine": fine,
            "osc1PulseWidth": pw}


def osc2(wave="saw", dcw=0.0, level=-3.0, detune=0.0, semi=0, fine=0, pw=0.5, phase=0.0):
    return {"osc2Wave": wave, "osc2DcwDepth": dcw, "osc2Level": level, "osc2Detune": detune,
            "osc2Semitone": semi, "osc2Fine": fine, "osc2PulseWidth": pw, "osc2PhaseOffset": phase}


def dcw1(a, d, s, r):
    return {"osc1DcwAttack": a, "osc1DcwDecay": d, "osc1DcwSustain": s, "osc1DcwRelease": r}


def dcw2(a, d, s, r):
    return {"osc2DcwAttack": a, "osc2DcwDecay": d, "osc2DcwSustain": s, "osc2DcwRelease": r}


def amp(a, d, s, r):
    return {"ampAttack": a, "ampDecay": d, "ampSustain": s, "ampRelease": r}


def filt(model="ladder", cutoff=20000, reso=0.0, env=0.0, a=0.005, d=0.5, s=0.6, r=0.3, vel=0.0):
    return {"filterModel": model, "filterCutoff": cutoff, "filterReso": reso, "filterEnvAmount": env,
            "filterAttack": a, "filterDecay": d, "filterSustain": s, "filterRelease": r, "velToFilterEnv": vel}


def sub(level=-8.0, octave="-1", mode="sine", send=1.0):
    return {"subLevel": level, "subOctave": octave, "subMode": mode, "subDriveSend": send}


def noise(level=-30.0, colour="white", routing=0.0):
    return {"noiseLevel": level, "noiseColour": colour, "noiseRouting": routing}


def drive(amount, mode="soft", position="pre filter", makeup=0.0, vel=0.0):
    return {"drive": amount, "driveMode": mode, "drivePosition": position, "driveGain": makeup, "velToDrive": vel,
            "driveMix": 1.0}


def wide(width, detune=0.0):
    return {"stereoMode": "wide", "stereoWidth": width, "osc2Detune": detune}


def reese(beat, spread, lock=False):
    return {"reeseBeat": beat, "reeseSpread": spread, "reeseLock": lock}


def glide(time, legato=True):
    return {"glideTime": time, "legato": legato}


def lfo(rate, depth, shape="sine", sync=False, retrig=False):
    return {"lfo1Rate": rate, "lfo1Depth": depth, "lfo1Shape": shape, "lfo1Sync": "sync" if sync else "free",
            "lfo1Retrig": "retrig" if retrig else "free"}


def route(slot, source, *targets, mode="up", curve="lin"):
    result = {"mod%dSource" % slot: source, "matrix%dMode" % slot: mode, "matrix%dCurve" % slot: curve}
    for k, (dest, depth) in enumerate(targets, start=1):
        result["mod%dTarget%dDest" % (slot, k)] = dest
        result["mod%dTarget%dDepth" % (slot, k)] = depth
    return result


def chorus(mode="chorus", rate=0.6, depth=0.5, feedback=0.0, mix_=0.4):
    return {"modFxEnable": True, "modFxMode": mode, "modFxRate": rate, "modFxDepth": depth,
            "modFxFeedback": feedback, "modFxMix": mix_}


def delay(time_ms, feedback=0.35, mix_=0.25, pingpong=False, tone=6000):
    return {"delayEnable": True, "delayTimeMs": time_ms, "delayFeedback": feedback, "delayMix": mix_,
            "delayPingPong": "ping-pong" if pingpong else "stereo", "delayTone": tone}


def reverb(decay=0.6, mix_=0.25, predelay=10, damping=0.4, bandwidth=0.7):
    return {"reverbEnable": True, "reverbDecay": decay, "reverbMix": mix_, "reverbPredelayMs": predelay,
            "reverbDamping": damping, "reverbBandwidth": bandwidth}


def crush(bits=8, rate=11025, mix_=0.5, jitter=0.0):
    return {"crushEnable": True, "crushBits": bits, "crushRateHz": rate, "crushMix": mix_, "crushJitter": jitter}


def eq(tilt=0.0, notch_hz=800, notch_depth=0.0):
    return {"postEqEnable": True, "postEqTilt": tilt, "postEqNotchHz": notch_hz, "postEqNotchDepth": notch_depth}


def mbd(low=0.0, mid=0.0, high=0.0, mix_=1.0, low_cross=200, high_cross=2200):
    return {"mbdEnable": True, "mbdLowAmount": low, "mbdMidAmount": mid, "mbdHighAmount": high, "mbdMix": mix_,
            "mbdLowCross": low_cross, "mbdHighCross": high_cross}


def seq(division="1/16", root=60, retrigger=False, release="stop", key="c", scale="chromatic"):
    return {"performMode": "sequencer", "patternSyncDiv": division, "patternRoot": root, "seqRetrigger": retrigger,
            "holdReleaseMode": release, "keyRoot": key, "keyScale": scale}


def arp(mode="up", rate="1/16", octaves=1, gate=0.5, swing=0.0, release="stop", key="c", scale="chromatic"):
    return {"performMode": "arp", "arpMode": mode, "arpRate": rate, "arpOctaves": octaves, "arpGate": gate,
            "arpSwing": swing, "holdReleaseMode": release, "keyRoot": key, "keyScale": scale}


def out(db):
    return {"outputGain": db}


# Archetypes shared by several presets; each preset then bends them its own way.

def reese_bass(detune=14.0, width=0.6, cutoff=900, reso=0.15, model="ladder", beat=2.0, spread=0.4):
    return mix(osc1("saw"), osc2("saw", level=-1.5, detune=detune), wide(width, detune), reese(beat, spread),
               sub(-10), filt(model, cutoff, reso, env=10, d=0.4, s=0.5), amp(0.004, 0.3, 1.0, 0.16),
               glide(0.04), {"monoLowFreq": 140}, out(-8))


def sub_bass(wave="halfsine", cutoff=420, release=0.18, sub_level=-4.0):
    return mix(osc1(wave, dcw=0.1), sub(sub_level), filt("ladder", cutoff, 0.05, env=6, d=0.25, s=0.3),
               amp(0.003, 0.4, 1.0, release), glide(0.02), out(-7))


def acid(cutoff=380, reso=0.78, env=34.0, decay=0.22, drive_db=8.0, wave="saw"):
    return mix(osc1(wave, dcw=0.35), dcw1(0.002, decay, 0.2, 0.1), filt("diode", cutoff, reso, env=env, d=decay, s=0.0, r=0.12, vel=0.5),
               drive(drive_db, "diode"), amp(0.002, 0.3, 0.85, 0.08), glide(0.07), out(-9))


def lead(wave="saw", cutoff=5200, reso=0.2, glide_time=0.05, detune=6.0):
    return mix(osc1(wave, dcw=0.45), osc2(wave, dcw=0.45, level=-4, detune=detune), wide(0.4, detune),
               filt("ladder", cutoff, reso, env=12, d=0.6, s=0.5), amp(0.006, 0.4, 0.9, 0.25), glide(glide_time),
               delay(375, 0.3, 0.18, pingpong=True), out(-9))


def pluck(wave="sinepulse", dcw=0.8, decay=0.35, release=0.4, cutoff=9000):
    return mix(osc1(wave, dcw=dcw), dcw1(0.001, decay, 0.0, release), filt("state", cutoff, 0.1, env=14, d=decay, s=0.0),
               amp(0.001, decay * 1.6, 0.0, release), reverb(0.55, 0.2), out(-8))


def pad(wave="ressaw", attack=1.2, release=2.5, cutoff=3200, width=0.8):
    return mix(osc1(wave, dcw=0.5), osc2(wave, dcw=0.4, level=-3, detune=9), wide(width, 9),
               dcw1(attack, 2.0, 0.6, release), dcw2(attack * 1.3, 2.5, 0.5, release),
               filt("state", cutoff, 0.15, env=6, a=attack, d=2.0, s=0.7, r=release), amp(attack, 1.0, 1.0, release),
               chorus(rate=0.35, depth=0.6, mix_=0.45), reverb(0.85, 0.4, predelay=30), {"oscDrift": 0.25}, out(-10))


def perc(wave="halfsine", decay=0.12, cutoff=6000, noise_db=-90.0, pitch=0.4):
    return mix(osc1(wave, dcw=0.6), dcw1(0.001, decay * 0.6, 0.0, 0.05), noise(noise_db, "white"),
               filt("state", cutoff, 0.2, env=24, d=decay, s=0.0, r=0.05), amp(0.001, decay, 0.0, decay * 0.8),
               route(2, "filter env", ("pitch", pitch)), out(-7))


def pattern_voice(cutoff=900, reso=0.5, env=24.0, decay=0.2):
    return mix(osc1("saw", dcw=0.4), dcw1(0.002, decay, 0.1, 0.1), filt("ladder", cutoff, reso, env=env, d=decay, s=0.05, r=0.1),
               amp(0.002, 0.25, 0.8, 0.08), out(-9))


# ---------------------------------------------------------------------------------------------
# The catalogue

CATEGORIES = [
    Category("init", "INIT", [
        Preset("init_clean.xml", "init clean", "single saw, open filter, fast amp · neutral starting point",
               "init, clean, neutral", {},
               try_this=["Raise Shape until the saw starts to bite, then pull the filter down to place it.",
                         "Add a little drive after the filter if the bass needs more midrange weight."]),
        Preset("init_shape.xml", "init shape", "one oscillator with a decaying DCW envelope · hear the phase distortion move",
               "init, dcw, shape", mix(osc1("saw", dcw=0.7), dcw1(0.002, 0.6, 0.3, 0.3))),
        Preset("init_reese.xml", "init reese", "two detuned saws in stereo with a sub · blank reese to build on",
               "init, reese, detune", mix(osc2("saw", level=-1.5, detune=12), wide(0.5, 12), reese(1.5, 0.3), sub(-12))),
        Preset("init_sub.xml", "init sub", "half-sine body and a sine sub under a low filter · plain low end",
               "init, sub, low end", mix(osc1("halfsine"), sub(-4), filt("ladder", 600, 0.0))),
        Preset("init_morph_lab.xml", "init morph lab", "saw against resonant saw with morph and a slow lfo on the dcw",
               "init, morph, lab", mix(osc1("saw", dcw=0.5), osc2("ressaw", dcw=0.5, level=-4), {"pdMorphAmount": 0.5},
                                       lfo(0.3, 0.6), route(2, "lfo 1", ("osc1 dcw", 0.35), ("osc2 dcw", -0.3)))),
        Preset("init_performance_canvas.xml", "init performance canvas", "neutral voice with the sequencer on · hold a key, write a pattern",
               "init, sequencer, pattern", mix(pattern_voice(cutoff=2400, reso=0.2, env=12), seq()),
               pattern="0 . 0 . 12 . 0 . 0 . 7 . 0 . 10 ."),
    ]),
    Category("bass-reese", "BASS · REESE", [
        Preset("reese_classic.xml", "warm twin drift", "two saws slowly beating against each other, warm ladder filter · the classic rolling reese",
               "reese, bass, warm, detune, dnb", mix(reese_bass(14, 0.55, 850, 0.12), {"oscDrift": 0.2}), flagship=True,
               try_this=["Turn Beat up for a faster phasing roll; keep Spread low to hold the mono centre.",
                         "Push macro 1 (GROW) for drive on the mids while the sub stays clean."]),
        Preset("reese_uk_modern.xml", "crate dust loop", "tight modern reese with multiband grit and a dusty crusher",
               "reese, bass, modern, grit", mix(reese_bass(18, 0.6, 1400, 0.2), mbd(2, 9, 6), crush(12, 22050, 0.25))),
        Preset("formant_growl.xml", "vowel furnace", "reese through the phase filter with an lfo sweeping the notch · talking growl",
               "reese, growl, vowel, neuro", mix(reese_bass(16, 0.5, 1200, 0.55, "phase"), {"phaseMix": 0.8, "phaseNotch": 0.6},
                                                  lfo(1.6, 0.7, "tri"), route(2, "lfo 1", ("phase notch", 0.5), ("cutoff", 0.25)),
                                                  drive(9, "soft"))),
        Preset("neuro_reef.xml", "chrome throat", "folded reese with feedback and a resonant diode filter · metallic neuro bass",
               "reese, neuro, metallic, fold", mix(reese_bass(22, 0.5, 1600, 0.45, "diode"), drive(12, "fold"),
                                                   {"feedbackAmount": 0.35, "feedbackTone": 1800}, mbd(3, 10, 8))),
        Preset("jungle_razor_reese.xml", "folded glass bass", "bright resonant saws folded after the filter · glassy jungle reese",
               "reese, jungle, bright, glass", mix(reese_bass(10, 0.7, 2400, 0.3), osc1("ressaw", dcw=0.5), osc2("ressaw", dcw=0.4, level=-2, detune=10),
                                                   drive(8, "fold", "post filter"))),
        Preset("darkside_roll_reese.xml", "iron corridor", "dark, slow-beating reese with a low cutoff and long tail · darkside rollers",
               "reese, dark, dnb, roller", mix(reese_bass(8, 0.45, 420, 0.18, beat=0.8, spread=0.2), amp(0.005, 0.3, 1.0, 0.4),
                                                reverb(0.5, 0.12))),
        Preset("glass_jungle_reese.xml", "split foundation", "clean mono sub under a wide, bright detuned top · split-band reese",
               "reese, wide, sub, split", mix(reese_bass(20, 0.9, 3000, 0.1, "state"), sub(-5), {"monoLowFreq": 180}, chorus(rate=0.25, depth=0.4, mix_=0.3))),
        Preset("neuro_orchard_fold.xml", "concrete mouth", "square-and-saw reese folded hard with lfo-driven morph · heavy neuro",
               "reese, neuro, heavy, morph", mix(reese_bass(12, 0.5, 1800, 0.35), osc2("square", dcw=0.6, level=-2, detune=12),
                                                 drive(14, "fold"), {"pdMorphAmount": 0.4}, lfo(2.0, 0.6, "sine", sync=True),
                                                 route(2, "lfo 1", ("pd morph", 0.5), ("cutoff", 0.2)))),
    ]),
    Category("bass-sub", "BASS · SUB", [
        Preset("dub_glacier.xml", "dub glacier", "round half-sine sub with a slow cutoff bloom and a dub echo on top",
               "sub, dub, deep, echo", mix(sub_bass("halfsine", 380, 0.3), filt("ladder", 380, 0.1, env=8, a=0.08, d=0.6, s=0.4),
                                           delay(375, 0.45, 0.12, pingpong=True, tone=1800)), flagship=True,
               try_this=["Play long notes: the filter opens slowly, so legato lines breathe.",
                         "Raise the delay mix for steppers-style echoes, keeping the tone knob low."]),
        Preset("eight_oh_eight.xml", "eight oh eight", "sine body with a pitch drop on each note and a long decay · booming 808",
               "sub, 808, boom, trap", mix(sub_bass("halfsine", 900, 0.6, -6), amp(0.001, 1.2, 0.0, 0.6),
                                          route(2, "filter env", ("pitch", 0.25)), filt("ladder", 900, 0.0, env=6, d=0.08, s=0.0),
                                          drive(6, "soft"), glide(0.06))),
        Preset("dub_melodic_round.xml", "dub melodic round", "rounded pulse with gentle filter envelope · melodic dub bassline",
               "sub, dub, melodic, round", mix(sub_bass("pulse", 520, 0.2), osc1("pulse", dcw=0.2, pw=0.35), filt("ladder", 520, 0.15, env=10, d=0.3, s=0.3))),
        Preset("sub_drone.xml", "sub drone", "pure low sine with slow drift and a long release · sustained sub",
               "sub, drone, pure", mix(sub_bass("halfsine", 300, 1.5, -3), {"oscDrift": 0.3}, amp(0.4, 0.5, 1.0, 1.5))),
        Preset("cinema_sub_bloom.xml", "cinema sub bloom", "sub that swells in with a reverb halo · trailer low end",
               "sub, cinematic, swell", mix(sub_bass("halfsine", 700, 2.0, -4), amp(0.6, 1.0, 1.0, 2.0), reverb(0.8, 0.2, predelay=40), drive(4, "soft"))),
        Preset("dub_techno_floor.xml", "dub techno floor", "short rubbery sub with chord-delay space · dub techno",
               "sub, dub techno, short", mix(sub_bass("saw", 350, 0.12), amp(0.002, 0.25, 0.3, 0.12), delay(333, 0.5, 0.15, tone=1200), reverb(0.6, 0.1))),
        Preset("grime_weight_sub.xml", "grime weight sub", "square sub with saturation and glide · grime weight",
               "sub, grime, square, glide", mix(sub_bass("square", 480, 0.15), drive(10, "soft"), glide(0.09), sub(-6, "0"))),
        Preset("ambient_pressure_sub.xml", "ambient pressure sub", "breathing sub with lfo on level and brown noise air",
               "sub, ambient, breathing", mix(sub_bass("halfsine", 350, 1.2), noise(-42, "brown"), lfo(0.2, 0.5),
                                               route(2, "lfo 1", ("osc1 level", -0.2)), amp(0.8, 0.6, 1.0, 1.2))),
    ]),
    Category("bass-mid", "BASS · MID", [
        Preset("rave_supersaw.xml", "rave supersaw", "wide detuned saws with chorus · early rave stab bass",
               "mid, rave, saw, wide", mix(osc1("saw", dcw=0.3), osc2("saw", level=-2, detune=25), wide(0.9, 25), chorus(rate=0.8, depth=0.7, mix_=0.5),
                                          filt("ladder", 3500, 0.15, env=12, d=0.3, s=0.5), amp(0.002, 0.3, 0.8, 0.2), out(-10))),
        Preset("garage_pluck.xml", "garage pluck", "snappy square bass with a fast filter envelope · two-step garage",
               "mid, garage, pluck, snappy", mix(osc1("square", dcw=0.5), dcw1(0.001, 0.15, 0.1, 0.1), filt("ladder", 600, 0.35, env=30, d=0.14, s=0.05),
                                                 amp(0.001, 0.22, 0.2, 0.1), glide(0.03), out(-8))),
        Preset("house_filtered_pump.xml", "house filtered pump", "saw bass with a synced lfo pumping the cutoff · filter house",
               "mid, house, pump, sync", mix(osc1("saw", dcw=0.3), sub(-10), filt("ladder", 900, 0.4, env=6), lfo(2.0, 0.8, "sine", sync=True, retrig=True),
                                              route(2, "lfo 1", ("cutoff", 0.45)), amp(0.003, 0.3, 1.0, 0.15), out(-9))),
        Preset("hoover_classic.xml", "stacked siren low", "pwm stack with pitch glide and chorus · hoover in the low mids",
               "mid, hoover, pwm, rave", mix(osc1("pwm", dcw=0.6, pw=0.3), osc2("pwm", dcw=0.6, level=-2, detune=30, pw=0.7), wide(0.8, 30),
                                              glide(0.12), chorus(rate=0.9, depth=0.8, feedback=0.2, mix_=0.55), lfo(5.5, 0.35, "tri"),
                                              route(2, "lfo 1", ("osc1 pw", 0.4), ("osc2 pw", -0.4)), filt("ladder", 4200, 0.1),
                                              amp(0.01, 0.3, 1.0, 0.25), out(-11)), flagship=True,
               try_this=["Play a note and slide to another an octave up: the glide is the siren.",
                         "Lower the chorus mix for a tighter, more modern hoover."]),
        Preset("rubber_funk_mid.xml", "rubber funk mid", "resonant triangle with a bouncy filter envelope · funk bass",
               "mid, funk, rubber, bouncy", mix(osc1("restriangle", dcw=0.5), dcw1(0.001, 0.2, 0.2, 0.1), filt("state", 700, 0.45, env=26, d=0.18, s=0.1, vel=0.6),
                                                amp(0.001, 0.3, 0.6, 0.1), out(-8))),
        Preset("garage_skip_bass.xml", "garage skip bass", "organ-ish pulse with short notes and a touch of drive",
               "mid, garage, organ, short", mix(osc1("pulse", dcw=0.4, pw=0.3), osc2("square", level=-8, semi=12), amp(0.001, 0.18, 0.25, 0.08),
                                                 drive(5, "soft"), filt("ladder", 1800, 0.2, env=10, d=0.15, s=0.2), out(-8))),
        Preset("synthwave_round_robin.xml", "synthwave round robin", "soft saw with chorus and a slow filter · eighties bass",
               "mid, synthwave, retro, chorus", mix(osc1("saw", dcw=0.25), osc2("saw", level=-4, detune=7), filt("ladder", 1400, 0.25, env=14, d=0.35, s=0.3),
                                                     chorus(rate=0.5, depth=0.5, mix_=0.35), amp(0.003, 0.3, 0.8, 0.2), out(-9))),
        Preset("acid_garage_organ.xml", "acid garage organ", "halfsine and square an octave apart through a diode filter",
               "mid, organ, acid, garage", mix(osc1("halfsine", dcw=0.3), osc2("square", level=-6, semi=12), filt("diode", 1200, 0.5, env=18, d=0.2, s=0.2),
                                                amp(0.002, 0.25, 0.6, 0.1), out(-9))),
        Preset("idm_square_elastic.xml", "idm square elastic", "square with pitch-bent attacks from the dcw envelope · elastic idm bass",
               "mid, idm, elastic, square", mix(osc1("square", dcw=0.7), dcw1(0.001, 0.09, 0.1, 0.05), route(2, "dcw env osc 1", ("pitch", 0.2)),
                                                 filt("state", 2000, 0.3, env=18, d=0.12, s=0.1), amp(0.001, 0.2, 0.5, 0.08), out(-8))),
    ]),
    Category("bass-motion", "BASS · MOTION", [
        Preset("wobble_lfo.xml", "clocked undercurrent", "tempo-synced lfo wobbling a resonant ladder filter under a clean sub",
               "motion, wobble, dubstep, sync", mix(osc1("saw", dcw=0.5), osc2("square", level=-4, detune=8), sub(-6), filt("ladder", 500, 0.55),
                                                     lfo(1.0, 0.9, "sine", sync=True, retrig=True), route(2, "lfo 1", ("cutoff", 0.6), ("osc1 dcw", 0.3)),
                                                     drive(8, "soft", "post filter"), amp(0.003, 0.3, 1.0, 0.15), out(-9)), flagship=True,
               try_this=["Change the lfo rate while holding a note to switch between half-time and double-time wobbles.",
                         "Turn macro 3 (WEIGHT) to darken the wobble without touching the sub."]),
        Preset("clockstep_glitch.xml", "clockstep glitch", "sample-and-hold lfo stepping cutoff and pulse width · glitchy bass",
               "motion, glitch, s&h, steps", mix(osc1("pulse", dcw=0.4, pw=0.3), filt("state", 1500, 0.4), lfo(6.0, 0.8, "s&h", sync=True),
                                                  route(2, "lfo 1", ("cutoff", 0.5), ("osc1 pw", 0.4)), crush(10, 16000, 0.3), amp(0.002, 0.2, 0.8, 0.08), out(-9))),
        Preset("chip_sid_pulse.xml", "chip sid pulse", "narrow pulse with fast pwm and crushed output · home-computer bass",
               "motion, chip, pulse, 8-bit", mix(osc1("pulse", pw=0.2), lfo(4.0, 0.6, "tri"), route(2, "lfo 1", ("osc1 pw", 0.5)), crush(8, 22050, 0.6),
                                                  amp(0.001, 0.2, 0.7, 0.05), out(-10))),
        Preset("industrial_fold.xml", "industrial fold", "folded saw with a square lfo gating the drive · industrial grind",
               "motion, industrial, fold, gated", mix(osc1("saw", dcw=0.6), drive(16, "fold"), lfo(4.0, 0.7, "sqr", sync=True), route(2, "lfo 1", ("drive", 0.5)),
                                                       filt("ladder", 2200, 0.3), mbd(4, 8, 4), amp(0.002, 0.2, 1.0, 0.1), out(-11))),
        Preset("swarm_wobble.xml", "swarm wobble", "wide reese with a triangle wobble on the phase filter · swarming motion",
               "motion, wobble, wide, swarm", mix(reese_bass(20, 0.8, 1000, 0.4, "phase"), lfo(3.0, 0.7, "tri", sync=True), route(2, "lfo 1", ("cutoff", 0.4), ("reese spread", 0.3)))),
        Preset("jungle_wheel_wobble.xml", "jungle wheel wobble", "mod wheel speeds the wobble · play it like a jungle bassline",
               "motion, jungle, mod wheel, wobble", mix(osc1("saw", dcw=0.4), sub(-5), filt("ladder", 700, 0.45), lfo(2.0, 0.8),
                                                        route(2, "lfo 1", ("cutoff", 0.45)), route(3, "mod wheel", ("lfo1 rate", 0.6)), amp(0.003, 0.3, 1.0, 0.2), out(-9))),
        Preset("breakcore_motor.xml", "breakcore motor", "fast s&h pitch and cutoff jumps with a crusher · breakcore engine",
               "motion, breakcore, chaos, fast", mix(osc1("square", dcw=0.5), lfo(12.0, 0.8, "s&h"), route(2, "lfo 1", ("cutoff", 0.5), ("pitch", 0.05)),
                                                      crush(9, 12000, 0.4, 0.2), drive(10, "diode"), filt("state", 2500, 0.3), amp(0.001, 0.2, 0.9, 0.06), out(-11))),
        Preset("dubstep_pressure_valve.xml", "dubstep pressure valve", "slow synced wobble on a formant-ish phase filter with heavy drive",
               "motion, dubstep, heavy, formant", mix(osc1("saw", dcw=0.6), osc2("pwm", dcw=0.5, level=-3, detune=10), sub(-6),
                                                       filt("phase", 900, 0.6), {"phaseMix": 0.7}, lfo(0.5, 0.9, "sine", sync=True, retrig=True),
                                                       route(2, "lfo 1", ("cutoff", 0.6), ("phase notch", 0.4)), drive(14, "soft"), mbd(2, 10, 6), amp(0.003, 0.3, 1.0, 0.15), out(-11))),
        Preset("industrial_piston.xml", "industrial piston", "square lfo chopping a folded pulse · mechanical pumping",
               "motion, industrial, piston, chop", mix(osc1("pulse", dcw=0.5, pw=0.25), drive(12, "fold"), lfo(2.0, 1.0, "sqr", sync=True, retrig=True),
                                                        route(2, "lfo 1", ("osc1 level", -0.6)), filt("ladder", 1800, 0.3), amp(0.002, 0.3, 1.0, 0.1), out(-10))),
    ]),
    Category("bass-resonant", "BASS · RESONANT", [
        Preset("acid_diode_squelch.xml", "acid diode squelch", "saw into a screaming diode filter with slide and accent envelope · acid bass",
               "acid, 303, diode, squelch, resonant", acid(), flagship=True,
               try_this=["Play overlapping notes for slides; short notes snap the envelope.",
                         "Ride the cutoff and resonance together for the classic squelch."]),
        Preset("acid_phase_scream.xml", "acid phase scream", "square through the phase filter at high resonance · screaming acid",
               "acid, phase, scream, resonant", mix(acid(500, 0.85, 30, 0.3, 10, "square"), {"filterModel": "phase", "phaseMix": 0.8})),
        Preset("diode_vowel_bark.xml", "diode vowel bark", "resonant saw with a short envelope and velocity on the filter · barking vowel",
               "acid, vowel, bark, diode", mix(acid(650, 0.7, 26, 0.12, 6), {"velToFilterEnv": 0.9})),
        Preset("warehouse_acid_stab.xml", "warehouse acid stab", "short acid stab with reverb · warehouse techno",
               "acid, stab, techno, warehouse", mix(acid(450, 0.75, 36, 0.15, 10), amp(0.001, 0.2, 0.0, 0.15), reverb(0.6, 0.18))),
        Preset("detroit_reso_pulse.xml", "detroit reso pulse", "pulse with a resonant ladder and synced delay · detroit bass",
               "resonant, detroit, pulse, delay", mix(osc1("pulse", dcw=0.3, pw=0.35), filt("ladder", 600, 0.65, env=24, d=0.25, s=0.1),
                                                      delay(250, 0.35, 0.15), amp(0.002, 0.3, 0.7, 0.1), glide(0.03), out(-9))),
        Preset("acid_shadow_slide.xml", "303 shadow slide", "darker acid with a long slide and soft drive",
               "acid, slide, dark, 303", mix(acid(300, 0.7, 28, 0.35, 5), glide(0.14))),
        Preset("resonant_broken_speaker.xml", "resonant broken speaker", "resonant filter into a crushed, folded output · torn speaker",
               "resonant, broken, lo-fi, fold", mix(acid(800, 0.8, 20, 0.25, 14), {"driveMode": "fold", "drivePosition": "post filter"}, crush(6, 8000, 0.5))),
    ]),
    Category("leads", "LEADS", [
        Preset("widescreen_lead.xml", "widescreen lead", "detuned saws wide in stereo with ping-pong delay and hall · big mono lead",
               "lead, wide, saw, delay", mix(lead("saw", 6000, 0.15, 0.06, 9), wide(0.9, 9), reverb(0.7, 0.22)), flagship=True),
        Preset("ladder_solo.xml", "ladder solo", "square through a resonant ladder with vibrato on the mod wheel · solo lead",
               "lead, solo, ladder, vibrato", mix(lead("square", 3000, 0.4, 0.08, 4), lfo(5.5, 0.0), route(2, "mod wheel", ("lfo1 depth", 0.6)),
                                                  route(3, "lfo 1", ("pitch", 0.008)))),
        Preset("sync_sweep.xml", "sync sweep", "hard-synced oscillator swept by the filter envelope · sync lead",
               "lead, sync, sweep, bright", mix(lead("saw", 7000, 0.2, 0.03, 0), {"syncOsc2": True, "osc2Semitone": 7}, route(2, "filter env", ("osc2 semi", 0.8)))),
        Preset("whistle_flute.xml", "whistle flute", "breathy sine-like pd with noise and slow vibrato · flute",
               "lead, flute, breathy, soft", mix(osc1("halfsine", dcw=0.15), noise(-34, "pink", 0.3), filt("state", 4500, 0.1), amp(0.06, 0.3, 0.9, 0.3),
                                                 lfo(5.0, 0.3, "sine"), route(2, "lfo 1", ("pitch", 0.02)), reverb(0.6, 0.25), glide(0.04), out(-9))),
        Preset("brass_lead.xml", "brass lead", "saw with a swelling filter envelope and slight drive · synth brass",
               "lead, brass, swell, saw", mix(lead("saw", 1600, 0.15, 0.02, 5), filt("ladder", 1600, 0.15, env=24, a=0.08, d=0.5, s=0.5), amp(0.04, 0.4, 0.85, 0.2), drive(4))),
        Preset("hoover_lead_high.xml", "hoover lead high", "the hoover stack an octave up with heavy chorus",
               "lead, hoover, rave, chorus", mix(osc1("pwm", dcw=0.6, pw=0.3), osc2("pwm", dcw=0.6, level=-2, detune=35, pw=0.7), wide(0.9, 35), {"octave": "+1"},
                                                 glide(0.1), chorus(rate=1.0, depth=0.8, feedback=0.25, mix_=0.6), amp(0.01, 0.3, 1.0, 0.3), out(-12))),
        Preset("pd_resonant.xml", "pd resonant", "resonant pd waveforms with their own decaying resonance · the phase-distortion voice",
               "lead, pd, resonant, dcw", mix(osc1("respulse", dcw=0.8), osc2("ressaw", dcw=0.7, level=-5, detune=5), dcw1(0.005, 0.8, 0.4, 0.4), dcw2(0.01, 1.0, 0.3, 0.4),
                                              amp(0.005, 0.5, 0.8, 0.3), delay(300, 0.3, 0.15), out(-9)), flagship=True),
        Preset("acid_lead_303.xml", "acid lead 303", "acid squelch up an octave for top lines",
               "lead, acid, 303, squelch", mix(acid(900, 0.75, 24, 0.25, 6), {"octave": "+1"}, delay(375, 0.35, 0.2, pingpong=True))),
        Preset("cosmo_pd.xml", "cosmo pd", "trapezoid pd with slow lfo on the dcw and long delay · spacey lead",
               "lead, space, pd, delay", mix(osc1("restrapezoid", dcw=0.6), lfo(0.4, 0.6), route(2, "lfo 1", ("osc1 dcw", 0.4)), amp(0.02, 0.5, 0.8, 0.6),
                                             delay(500, 0.55, 0.3, pingpong=True), reverb(0.75, 0.3), glide(0.08), out(-10))),
        Preset("harmonica_pd.xml", "harmonica pd", "reedy pulse with aftertouch brightening · harmonica",
               "lead, reed, harmonica, expressive", mix(osc1("pulse", dcw=0.4, pw=0.2), filt("state", 2500, 0.25), route(2, "aftertouch", ("cutoff", 0.4), ("osc1 dcw", 0.3)),
                                                       amp(0.03, 0.3, 0.9, 0.15), lfo(6.0, 0.15), route(3, "lfo 1", ("osc1 level", -0.1)), out(-9))),
        Preset("chip_lead.xml", "chip lead", "square with fast vibrato and a crusher · chiptune lead",
               "lead, chip, 8-bit, square", mix(osc1("square"), crush(8, 16000, 0.6), lfo(7.0, 0.2, "tri"), route(2, "lfo 1", ("pitch", 0.02)), amp(0.001, 0.1, 0.9, 0.05), glide(0.02), out(-11))),
        Preset("theremin_glide.xml", "theremin glide", "near-sine with long glide and wide vibrato · theremin",
               "lead, theremin, glide, sine", mix(osc1("halfsine"), glide(0.35), lfo(5.5, 0.4), route(2, "lfo 1", ("pitch", 0.03)), amp(0.08, 0.2, 1.0, 0.5), reverb(0.7, 0.3), out(-9))),
        Preset("glass_unison_lead.xml", "glass unison lead", "two resonant triangles detuned wide with chorus · glassy lead",
               "lead, glass, unison, bright", mix(lead("restriangle", 9000, 0.1, 0.04, 14), wide(0.8, 14), chorus(rate=0.7, depth=0.5, mix_=0.35))),
        Preset("grime_whistle_lead.xml", "grime whistle lead", "thin sinepulse whistle with pitch drop · grime lead",
               "lead, grime, whistle, thin", mix(osc1("sinepulse", dcw=0.3), {"octave": "+1"}, route(2, "dcw env osc 1", ("pitch", -0.1)), dcw1(0.001, 0.15, 0.0, 0.1),
                                                 amp(0.002, 0.3, 0.7, 0.15), delay(250, 0.3, 0.15), out(-10))),
        Preset("synthwave_neon_lead.xml", "synthwave neon lead", "bright saw stack with chorus, delay and plate · neon lead",
               "lead, synthwave, neon, retro", mix(lead("saw", 5000, 0.2, 0.05, 8), chorus(rate=0.6, depth=0.5, mix_=0.35), reverb(0.7, 0.25))),
        Preset("acid_reed_runner.xml", "acid reed runner", "reedy pulse through the diode filter with fast glide",
               "lead, acid, reed, runner", mix(acid(1100, 0.6, 18, 0.2, 5, "pulse"), {"osc1PulseWidth": 0.25}, glide(0.05))),
    ]),
    Category("plucks", "PLUCKS", [
        Preset("tine_ep.xml", "tine ep", "bell-like tine attack decaying into a warm body · electric piano",
               "pluck, keys, ep, tine", mix(pluck("sinepulse", 0.6, 0.6, 0.5, 7000), osc2("halfsine", level=-6), amp(0.002, 1.4, 0.2, 0.5),
                                           route(2, "velocity", ("osc1 dcw", 0.4)), chorus(rate=0.4, depth=0.3, mix_=0.3)), flagship=True),
        Preset("ring_ep_metallic.xml", "ring ep metallic", "ring-modulated oscillators for a metallic electric piano",
               "pluck, ep, ring, metallic", mix(pluck("halfsine", 0.5, 0.7, 0.5), osc2("halfsine", level=-3, semi=19), {"mode": "ring"}, amp(0.002, 1.2, 0.1, 0.5))),
        Preset("vibraphone.xml", "vibraphone", "soft mallet with tremolo from the lfo · vibraphone",
               "pluck, mallet, vibes, tremolo", mix(pluck("halfsine", 0.3, 1.5, 0.8), amp(0.002, 2.2, 0.0, 0.8), lfo(5.0, 0.4), route(2, "lfo 1", ("osc1 level", -0.15)), reverb(0.7, 0.25))),
        Preset("harpsichord.xml", "harpsichord", "bright pulse pluck with a quick dcw decay · harpsichord",
               "pluck, harpsichord, bright, baroque", mix(pluck("pulse", 0.7, 0.5, 0.3, 12000), {"osc1PulseWidth": 0.15}, osc2("pulse", level=-8, semi=12, pw=0.2))),
        Preset("marimba_wood.xml", "marimba wood", "hollow halfsine knock with a short body · marimba",
               "pluck, marimba, wood, mallet", mix(pluck("halfsine", 0.4, 0.3, 0.3, 5000), route(2, "filter env", ("pitch", 0.05)))),
        Preset("kalimba_pd.xml", "kalimba pd", "resonant triangle plucked short with a bright click · kalimba",
               "pluck, kalimba, pd, click", mix(pluck("restriangle", 0.8, 0.4, 0.4), noise(-40, "white"), reverb(0.5, 0.2))),
        Preset("plucked_guitar_pd.xml", "plucked guitar pd", "resonant saw with a fast-closing filter · plucked string",
               "pluck, guitar, string, pd", mix(pluck("ressaw", 0.7, 0.5, 0.3, 5000), filt("ladder", 1200, 0.2, env=30, d=0.4, s=0.0))),
        Preset("synth_clav.xml", "synth clav", "narrow pulse with snappy filter and velocity · funky clav",
               "pluck, clav, funk, snappy", mix(pluck("pulse", 0.5, 0.25, 0.1, 3000), {"osc1PulseWidth": 0.12}, filt("state", 1500, 0.35, env=24, d=0.15, s=0.0, vel=0.7))),
        Preset("mallet_low.xml", "low mallet", "deep wooden mallet an octave down",
               "pluck, mallet, low, wood", mix(pluck("halfsine", 0.5, 0.45, 0.4, 3000), {"octave": "-1"}, sub(-12))),
        Preset("bell_cosmic.xml", "cosmic bell", "ring-modulated resonant bell with long shimmer and echoes · cosmic bell",
               "pluck, bell, ring, shimmer", mix(pluck("respulse", 0.7, 1.2, 1.5), osc2("halfsine", level=-4, semi=7, fine=8), {"mode": "ring"},
                                                 amp(0.002, 2.5, 0.0, 1.5), delay(450, 0.5, 0.3, pingpong=True), reverb(0.85, 0.35, predelay=25)), flagship=True),
        Preset("digital_harp.xml", "digital harp", "bright sinepulse harp with a long tail",
               "pluck, harp, digital, bright", mix(pluck("sinepulse", 0.8, 0.8, 0.9, 11000), amp(0.001, 1.5, 0.0, 0.9), reverb(0.7, 0.3))),
        Preset("idm_gamelan_pluck.xml", "idm gamelan pluck", "detuned ring bells with a crusher · gamelan glitch",
               "pluck, gamelan, idm, ring", mix(pluck("restrapezoid", 0.6, 0.6, 0.5), osc2("halfsine", level=-5, semi=5, fine=20), {"mode": "ring"}, crush(10, 18000, 0.3))),
        Preset("garage_chord_pluck.xml", "garage chord pluck", "organ pluck with a short filter and delay · garage stab",
               "pluck, garage, organ, stab", mix(pluck("square", 0.4, 0.2, 0.2, 4000), osc2("square", level=-6, semi=7), delay(250, 0.25, 0.15))),
        Preset("dub_stab_key.xml", "dub stab key", "short chord-like stab into a long dub echo",
               "pluck, dub, stab, echo", mix(pluck("saw", 0.4, 0.15, 0.2, 2500), osc2("saw", level=-4, semi=3), delay(375, 0.6, 0.3, tone=1500), reverb(0.7, 0.2))),
    ]),
    Category("textures", "TEXTURES · PADS", [
        Preset("pwm_sequencer.xml", "pwm sequencer", "slow pwm pad with lfo on both pulse widths · classic string machine",
               "pad, pwm, strings, warm", mix(pad("pwm", 0.6, 1.5, 4000), lfo(0.5, 0.6, "tri"), route(2, "lfo 1", ("osc1 pw", 0.4), ("osc2 pw", -0.4)))),
        Preset("tape_warble.xml", "tape warble", "drifting pad with random pitch wobble and soft crush · worn tape",
               "pad, tape, warble, lo-fi", mix(pad("saw", 0.8, 2.0, 2400), {"oscDrift": 0.7}, route(2, "smooth random", ("pitch", 0.006)), crush(12, 16000, 0.2), eq(-3)), flagship=True),
        Preset("horror_ringmod.xml", "horror ringmod", "ring-modulated drone with detuned intervals · unsettling",
               "texture, horror, ring, dark", mix(pad("restrapezoid", 2.0, 3.0, 2000), osc2("saw", level=-3, semi=6, fine=13), {"mode": "ring"}, reverb(0.9, 0.35))),
        Preset("pure_drone.xml", "pure drone", "quiet sine-like drone with slow drift and deep plate",
               "drone, pure, ambient, calm", mix(pad("halfsine", 2.5, 4.0, 6000, 0.6), {"oscDrift": 0.3}, reverb(0.9, 0.35, predelay=50)), flagship=True),
        Preset("scifi_dcw_morph.xml", "scifi dcw morph", "slow lfo sweeping morph and dcw on resonant waves · sci-fi",
               "texture, sci-fi, morph, dcw", mix(pad("respulse", 1.0, 2.5, 5000), {"pdMorphAmount": 0.5}, lfo(0.15, 0.8, "tri"), route(2, "lfo 1", ("pd morph", 0.5), ("osc1 dcw", 0.4)))),
        Preset("choir_pd.xml", "choir pd", "formant-like phase filter on a soft pad · pd choir",
               "pad, choir, vocal, phase", mix(pad("pulse", 0.9, 2.0, 2200), filt("phase", 1100, 0.5, a=0.9, d=2, s=0.8, r=2), {"phaseMix": 0.7, "phaseNotch": 0.7},
                                               lfo(0.3, 0.3), route(2, "lfo 1", ("phase notch", 0.2)))),
        Preset("wide_stereo_drone.xml", "wide stereo drone", "wide detuned drone with stereo phase filter",
               "drone, wide, stereo, dark", mix(pad("saw", 2.0, 3.5, 1800, 1.0), {"phaseStereo": 0.8, "filterModel": "phase"}, reese(0.6, 0.8))),
        Preset("glass_crystal.xml", "glass crystal", "bright resonant triangle pad with shimmer delay",
               "pad, glass, crystal, bright", mix(pad("restriangle", 0.5, 2.5, 9000), delay(600, 0.5, 0.25, pingpong=True, tone=9000))),
        Preset("dark_atmosphere.xml", "dark atmosphere", "brown noise and low pad under a closed filter",
               "texture, dark, atmosphere, noise", mix(pad("saw", 2.5, 4.0, 700), noise(-24, "brown", 0.5), reverb(0.9, 0.4))),
        Preset("sustain_acid_pad.xml", "sustained acid pad", "diode filter resonance held open with a slow lfo · acid as a pad",
               "pad, acid, resonant, slow", mix(pad("saw", 0.6, 2.0, 900), filt("diode", 900, 0.7, a=0.6, d=2, s=0.8, r=2), lfo(0.2, 0.6), route(2, "lfo 1", ("cutoff", 0.35)))),
        Preset("vapor_phase_pad.xml", "vapor phase pad", "phaser-washed pad with soft tilt · vaporwave",
               "pad, vapor, phaser, soft", mix(pad("saw", 1.0, 2.5, 3000), chorus("phaser", 0.2, 0.7, 0.5, 0.5), eq(-4))),
        Preset("ambient_glide.xml", "ambient glide", "legato pad with long glide between notes",
               "pad, ambient, glide, legato", mix(pad("halfsine", 0.8, 3.0, 4000), glide(0.6))),
        Preset("dissonant_minor_pad.xml", "dissonant minor", "minor third on oscillator 2 with slow beating",
               "pad, minor, dissonant, dark", mix(pad("ressaw", 1.2, 3.0, 2500), osc2("ressaw", dcw=0.4, level=-4, semi=3, fine=12))),
        Preset("lunar_chorus_pad.xml", "lunar chorus pad", "deep chorus on a fifth-stacked pad",
               "pad, chorus, lunar, fifth", mix(pad("saw", 1.0, 3.0, 3500), osc2("saw", dcw=0.3, level=-5, semi=7), chorus(rate=0.2, depth=0.9, mix_=0.6))),
        Preset("ambient_tape_choir.xml", "ambient tape choir", "choir-like pad with tape drift and crushed air",
               "pad, choir, tape, ambient", mix(pad("pulse", 1.5, 3.5, 2000), {"oscDrift": 0.6, "filterModel": "phase"}, noise(-36, "pink", 0.4), crush(12, 20000, 0.15))),
        Preset("industrial_ash_pad.xml", "industrial ash pad", "folded, crushed drone with dark tilt · industrial",
               "pad, industrial, folded, dark", mix(pad("square", 1.5, 3.0, 1500), drive(10, "fold"), crush(9, 9000, 0.35), eq(-6))),
        Preset("synthwave_ocean_pad.xml", "synthwave ocean pad", "lush saw pad with wide chorus and big plate",
               "pad, synthwave, lush, wide", mix(pad("saw", 0.7, 2.5, 4500), chorus(rate=0.5, depth=0.7, mix_=0.5), reverb(0.9, 0.45))),
        Preset("idm_micro_cloud.xml", "idm micro cloud", "s&h lfo scattering dcw and cutoff over a soft pad",
               "texture, idm, cloud, s&h", mix(pad("respulse", 0.5, 2.0, 5000), lfo(8.0, 0.5, "s&h"), route(2, "lfo 1", ("osc1 dcw", 0.4), ("cutoff", 0.2)), delay(180, 0.4, 0.2, pingpong=True))),
    ]),
    Category("percussion", "PERCUSSION", [
        Preset("snare_pd.xml", "snare pd", "pd body with a white noise burst and fast pitch drop · snare",
               "percussion, snare, noise, drum", mix(perc("halfsine", 0.14, 7000, -8, 0.3), {"osc1Semitone": 7}, reverb(0.4, 0.12)), flagship=True),
        Preset("hihat_white.xml", "hihat white", "filtered white noise with a very short envelope · closed hat",
               "percussion, hihat, noise, short", mix(perc("square", 0.05, 12000, -2, 0.0), {"osc1Level": -90}, filt("state", 12000, 0.3, env=0, d=0.05, s=0.0))),
        Preset("pitched_perc.xml", "pitched perc", "tuned resonant knock that follows the keyboard",
               "percussion, pitched, knock, tuned", perc("restriangle", 0.25, 5000, -90, 0.15)),
        Preset("tom_drop.xml", "tom drop", "halfsine tom with a deep pitch drop",
               "percussion, tom, drop, drum", mix(perc("halfsine", 0.35, 3000, -40, 0.6), {"octave": "-1"})),
        Preset("phase_kick_snap.xml", "phase kick snap", "sine kick with a snappy click and strong pitch envelope",
               "percussion, kick, snap, drum", mix(perc("halfsine", 0.3, 2000, -30, 0.9), {"octave": "-2"}, drive(6, "soft"))),
        Preset("jungle_ghost_snare.xml", "jungle ghost snare", "quiet, filtered snare for ghost notes · breakbeat",
               "percussion, jungle, snare, ghost", mix(perc("halfsine", 0.1, 5000, -12, 0.25), {"osc1Semitone": 5}, route(3, "velocity", ("output", 0.3)))),
        Preset("industrial_pipe_hit.xml", "industrial pipe hit", "ring-modulated metallic hit with a crusher",
               "percussion, industrial, metal, ring", mix(perc("restrapezoid", 0.3, 6000, -40, 0.1), osc2("halfsine", level=-3, semi=11), {"mode": "ring"}, crush(8, 12000, 0.4))),
        Preset("dub_echo_tick.xml", "dub echo tick", "tiny click into a long ping-pong echo",
               "percussion, dub, tick, echo", mix(perc("sinepulse", 0.04, 8000, -20, 0.2), delay(375, 0.65, 0.4, pingpong=True, tone=2500))),
    ]),
    Category("fx", "FX", [
        Preset("riser_tension.xml", "riser tension", "noise and saw rising with a slow filter envelope over several seconds",
               "fx, riser, build, noise", mix(osc1("saw", dcw=0.5), noise(-14, "white", 0.5), filt("ladder", 200, 0.5, env=48, a=6.0, d=2.0, s=1.0, r=1.0),
                                              amp(4.0, 1.0, 1.0, 1.5), route(2, "filter env", ("pitch", 0.3)), reverb(0.8, 0.35), out(-10))),
        Preset("down_sweep.xml", "down sweep", "bright sweep falling in pitch and cutoff",
               "fx, sweep, down, fall", mix(osc1("ressaw", dcw=0.7), filt("ladder", 300, 0.4, env=40, d=2.5, s=0.0), route(2, "filter env", ("pitch", 0.6)),
                                           amp(0.005, 3.0, 0.0, 1.0), delay(300, 0.4, 0.2), out(-10))),
        Preset("ringmod_clang.xml", "ringmod clang", "inharmonic ring modulation with a long decay · clang",
               "fx, ring, clang, metallic", mix(osc1("square", dcw=0.4), osc2("square", level=-2, semi=13, fine=30), {"mode": "ring"}, amp(0.001, 1.5, 0.0, 1.0), reverb(0.7, 0.3), out(-10))),
        Preset("bass_impact.xml", "bass impact", "sub hit with a huge pitch drop, noise burst and reverb tail · cinematic impact",
               "fx, impact, boom, cinematic", mix(perc("halfsine", 1.2, 1500, -16, 1.0), {"octave": "-2"}, sub(-3, "0"), amp(0.001, 2.5, 0.0, 2.0), drive(8, "soft"), reverb(0.85, 0.3)), flagship=True,
               try_this=["Play very low notes: the pitch drop gets longer and deeper.",
                         "Shorten the reverb for a dry hit that sits in a mix."]),
        Preset("wind_atmos.xml", "wind atmosphere", "pink noise through a swept resonant filter · wind",
               "fx, wind, noise, atmosphere", mix({"osc1Level": -90}, noise(0, "pink"), filt("state", 800, 0.6), lfo(0.15, 0.8, "sine"), route(2, "lfo 1", ("cutoff", 0.5)),
                                                 amp(1.5, 1.0, 1.0, 2.5), reverb(0.8, 0.35), out(-12))),
        Preset("glitch_chaos.xml", "glitch chaos", "fast s&h on pitch, cutoff and drive with a jittery crusher",
               "fx, glitch, chaos, random", mix(osc1("respulse", dcw=0.6), lfo(15.0, 0.9, "s&h"), route(2, "lfo 1", ("pitch", 0.3), ("cutoff", 0.4), ("drive", 0.4)),
                                                crush(6, 8000, 0.6, 0.6), amp(0.001, 0.5, 0.8, 0.2), out(-12))),
        Preset("laser_zap.xml", "laser zap", "fast downward pitch sweep on a resonant wave · zap",
               "fx, laser, zap, pitch", mix(osc1("respulse", dcw=0.8), route(2, "filter env", ("pitch", 1.0)), filt("state", 20000, 0.0, env=0, d=0.15, s=0.0), amp(0.001, 0.2, 0.0, 0.1), out(-10))),
        Preset("whoosh_transition.xml", "whoosh transition", "white noise swelling and sweeping through a phaser",
               "fx, whoosh, transition, noise", mix({"osc1Level": -90}, noise(0, "white"), filt("state", 400, 0.3, env=40, a=1.0, d=1.5, s=0.0), amp(0.8, 1.5, 0.0, 1.0),
                                                    chorus("phaser", 0.4, 0.8, 0.5, 0.5), reverb(0.7, 0.3), out(-12))),
        Preset("tape_stop_dive.xml", "tape stop dive", "pitch dive driven by the amp envelope with crushed tail",
               "fx, tape stop, dive, pitch", mix(osc1("saw", dcw=0.4), route(2, "amp env", ("pitch", 0.5), mode="down"), amp(0.001, 1.0, 0.0, 0.3), crush(10, 12000, 0.3), out(-10))),
        Preset("rave_airhorn_rise.xml", "rave airhorn rise", "stacked squares with a rising pitch and delay · air horn",
               "fx, airhorn, rave, rise", mix(osc1("square", dcw=0.3), osc2("square", level=-2, semi=7, detune=20), wide(0.7, 20), route(2, "amp env", ("pitch", 0.1)),
                                              amp(0.005, 0.5, 0.8, 0.4), delay(250, 0.5, 0.3, pingpong=True), out(-12))),
        Preset("sub_drop_cavern.xml", "sub drop cavern", "long falling sub with a cavern reverb",
               "fx, sub drop, cavern, low", mix(sub_bass("halfsine", 500, 2.0, -3), route(2, "amp env", ("pitch", 0.6)), amp(0.002, 3.0, 0.0, 2.0), reverb(0.9, 0.35))),
        Preset("circuit_bent_alarm.xml", "circuit bent alarm", "square lfo flipping the pitch with a folded, crushed voice · alarm",
               "fx, alarm, circuit bent, siren", mix(osc1("pulse", dcw=0.5, pw=0.3), lfo(4.0, 0.8, "sqr"), route(2, "lfo 1", ("pitch", 0.1)), drive(12, "fold"),
                                                     crush(7, 10000, 0.5), amp(0.001, 0.2, 1.0, 0.2), out(-13))),
    ]),
    Category("performance", "PERFORMANCE", [
        Preset("acid_seq_303.xml", "acid sequence 303", "diode acid voice playing a sliding sixteenth pattern · hold a key to transpose",
               "performance, acid, sequence, 303", mix(acid(420, 0.8, 32, 0.2, 8), seq()), flagship=True,
               pattern="0 0a 12 . 3t 0 15a 0 . 10 12a 0 7 . 0a 3",
               try_this=["Hold a key and turn the cutoff slowly; the pattern follows the key you hold.",
                         "Switch hold release to latch and let the pattern run while you ride the resonance."]),
        Preset("dub_sub_pulse_seq.xml", "dub sub pulse", "sub pulse on eighths with a dub echo",
               "performance, dub, sub, sequence", mix(sub_bass("halfsine", 450, 0.15), delay(375, 0.5, 0.15, tone=1500), seq("1/8")),
               pattern="0 . 0 7 . 0 . -2"),
        Preset("bell_motif_seq.xml", "bell motif", "cosmic bell playing a pentatonic motif",
               "performance, bell, motif, pentatonic", mix(pluck("respulse", 0.7, 0.8, 1.0), delay(450, 0.45, 0.25, pingpong=True), seq("1/8", scale="pent major")),
               pattern="0 4 7 12 9 7 4 2"),
        Preset("arp_tine_cascade.xml", "tine arp cascade", "tine piano arpeggiated up two octaves with swing and echo",
               "performance, arp, tine, cascade", mix(pluck("sinepulse", 0.6, 0.5, 0.5, 7000), delay(375, 0.4, 0.2, pingpong=True), arp("up", "1/16", 2, 0.6, 0.2)), flagship=True,
               try_this=["Hold a chord: the notes cascade upward over two octaves.",
                         "Raise swing for a lazier, shuffled cascade."]),
        Preset("arp_chip_chaos.xml", "chip arp chaos", "chip square arpeggiated at random over three octaves",
               "performance, arp, chip, random", mix(osc1("square"), crush(8, 16000, 0.6), amp(0.001, 0.1, 0.8, 0.05), out(-11), arp("random", "1/32", 3, 0.5))),
        Preset("arp_choir_drift.xml", "choir arp drift", "slow up-down arpeggio of a choir pad with long gate",
               "performance, arp, choir, slow", mix(pad("pulse", 0.2, 1.0, 2200), {"filterModel": "phase"}, arp("up-down", "1/8", 1, 1.0))),
        Preset("minor_stepper_arp.xml", "minor stepper arp", "acid voice arpeggiated down in a minor scale",
               "performance, arp, minor, acid", mix(acid(700, 0.6, 20, 0.15, 6), arp("down", "1/16", 2, 0.4, key="a", scale="minor"))),
        Preset("jungle_amenshadow_seq.xml", "jungle amenshadow seq", "reese bass stepping through a jungle figure with retrigger",
               "performance, jungle, reese, sequence", mix(reese_bass(12, 0.5, 1100, 0.2), seq(retrigger=True)),
               pattern="0 . . 0 . . 12 . 0 . 3 . . 0 . -2"),
        Preset("dub_chord_machine.xml", "dub chord machine", "stab key on the off-beats into a long echo",
               "performance, dub, chord, echo", mix(pluck("saw", 0.4, 0.15, 0.2, 2500), osc2("saw", level=-4, semi=3), delay(375, 0.6, 0.3, tone=1500), seq("1/8")),
               pattern=". 0 . 0 . 0 . 0a"),
        Preset("acid_idm_triplet.xml", "acid idm triplet", "acid voice in sixteenth triplets over an odd-length pattern",
               "performance, acid, idm, triplet", mix(acid(550, 0.75, 28, 0.18, 7), seq("1/16t")),
               pattern="0 12a 0 . 7 0 10t 10 3 ."),
        Preset("garage_minor_keys.xml", "garage minor keys", "organ pluck on a swung minor arpeggio",
               "performance, garage, minor, arp", mix(pluck("square", 0.4, 0.2, 0.2, 4000), arp("as played", "1/16", 1, 0.5, 0.5, key="f", scale="minor"))),
        Preset("synthwave_chase_arp.xml", "synthwave chase arp", "bright saw arpeggio racing up three octaves with delay",
               "performance, synthwave, arp, chase", mix(lead("saw", 4000, 0.2, 0.0, 6), amp(0.002, 0.2, 0.5, 0.1), arp("up", "1/16", 3, 0.45))),
        Preset("industrial_gate_ritual.xml", "industrial gate ritual", "folded drone gated by a latched pattern of accents",
               "performance, industrial, gate, ritual", mix(pad("square", 0.01, 0.3, 1500), drive(12, "fold"), amp(0.005, 0.1, 1.0, 0.08), seq(release="latch")),
               pattern="0a 0 . 0 0a . 0 . 0a 0 0 . 0a . 0 0"),
    ]),
]

PREVIEW_NAMES = [
    "acid_runner", "clean_ribbon", "clipped_chirp", "clipped_clav", "concrete_edge", "constant_beat", "diode_weight",
    "distant_choir", "drift_engine", "drop_stone", "dry_punch", "folded_horn", "folded_plank", "foundation_sine",
    "frozen_wire", "glass_cry", "glass_reese", "glass_tine", "glide_floor", "hollow_bell", "hollow_cut", "hollow_drift",
    "init_clean", "init_reese", "init_shape", "init_sub", "iron_split", "knock_root", "ladder_throat", "lift_shaft",
    "liquid_notch", "low_air", "low_grit", "metal_tick", "murk_line", "nasal_block", "noise_body", "octave_shadow",
    "pink_orchard", "pressure_bloom", "pressure_dust", "pressure_fold", "pulse_well", "reed_line", "resonant_scream",
    "rising_growl", "root_kick", "rubber_stab", "rubber_void", "soft_mallet", "sonar_ping", "square_bite",
    "squelch_knot", "steady_roller", "sweep_flare", "sweep_range", "sweep_shove", "thin_whistle", "tide_bed",
    "vowel_bend", "warm_hollow", "wide_crawl", "wood_grain", "wood_key",
]

TRY_THIS_PRESETS = {"init_clean.xml", "reese_classic.xml", "dub_glacier.xml", "hoover_classic.xml", "wobble_lfo.xml",
                    "acid_diode_squelch.xml", "bass_impact.xml", "acid_seq_303.xml", "arp_tine_cascade.xml"}

EXPECTED_COUNTS = {"init": 6, "bass-reese": 8, "bass-sub": 8, "bass-mid": 9, "bass-motion": 9, "bass-resonant": 7,
                   "leads": 16, "plucks": 14, "textures": 18, "percussion": 8, "fx": 12, "performance": 13}


def check():
    seen = set()
    for category in CATEGORIES:
        assert len(category.presets) == EXPECTED_COUNTS[category.id], (category.id, len(category.presets))
        for preset in category.presets:
            assert preset.xml not in seen, preset.xml
            seen.add(preset.xml)
            assert preset.description and preset.tags, preset.xml
            assert (len(preset.try_this) == 2) == (preset.xml in TRY_THIS_PRESETS), preset.xml
            assert len(preset.try_this) in (0, 2), preset.xml
    assert len(seen) == 128
    assert len(PREVIEW_NAMES) == 64 and len(set(PREVIEW_NAMES)) == 64
