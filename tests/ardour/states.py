#!/usr/bin/env python3
"""Reads the Lantern states an Ardour session saved (run.sh's userpreset, automation and gui modes).

    states.py userpreset <session-folder> <log> <resources>
    states.py automation <lantern-work-dir> <ace-work-dir> <resources>
    states.py gui-automation <session-folder> <log> <resources>

userpreset: the log's PROGRAMS line names programs A and B. In each of the snapshots "lantern"
(saved at once after the user preset was chosen), "settled" (after the engine ran on) and
"reopened" (by a process that opened the session again) that exists, the instance on track "Test"
must hold A: the PARAMs of its chunk those of A's preset file, Ardour's own copy of each value (its
Port elements) that of the instance on track "Reference" on A, no edit mark in Ardour or the
plug-in. Opening and saving again must leave both instances' chunks and Ports byte for byte as
they were.

automation: one lane mode of automation.lua, Lantern's process and the compressor's each in its
own folder (its ardour.log and session). Lantern must read what the compressor read, in presets A,
B and C of the logs' PRESETS lines, touch included; its lane must hold the same runs of presets
before the choice and from it on; and in the snapshots "rolling" and "stopped" it must play the
same preset's value of the automated control (its chunk's; the compressor's LV2 port), with the
same preset loaded and the same mark in Ardour's preset box. A FAIL line names the mode and what
differs.

gui-automation: the same for each case of gui.lua, the two plug-ins on tracks named after it.
Ardour marks a VST3 plug-in's preset modified whenever it sets one of its values, an LV2 plug-in's
only when the value changes: after the transport stops, Lantern's box must show the compressor's
mark, or the mark where the case without a choice shows Ardour's stop marking Lantern alone.
"""

import base64
import os
import re
import sys
import xml.etree.ElementTree as ET


def preset_files(resources):
    manifest = ET.parse(os.path.join(resources, "manifest.xml")).getroot()
    return {p.get("displayName"): p.get("xml") for p in manifest.iter("preset")}


def preset_params(resources, file_name):
    return {p.get("id"): float(p.get("value"))
            for p in ET.parse(os.path.join(resources, "presets", file_name)).getroot().iter("PARAM")}


def close(a, b):
    return a is not None and abs(a - b) <= 1e-6 * max(1.0, abs(b))


def differing(have, want):
    return sorted(k for k in want if not close(have.get(k), want[k]))


class Instance:
    """One VST3 processor as a snapshot saved it."""

    def __init__(self, element):
        self.element = element
        self.chunk_text = element.find("chunk").text.strip()
        chunk = base64.b64decode(self.chunk_text)
        dirty = re.search(rb'presetDirty="(\d)"', chunk)
        self.dirty = dirty.group(1).decode() if dirty else "?"
        self.params = {i.decode(): float(v) for i, v in re.findall(rb'<PARAM id="([^"]+)" value="([^"]*)"', chunk)}
        self.ports = {p.get("id"): float(p.get("value")) for p in element.findall("Port")}
        self.edited = element.get("parameter-changed-since-last-preset")
        self.label = element.get("last-preset-label")


def snapshot(folder, name):
    path = os.path.join(folder, name + ".ardour")
    if not os.path.exists(path):
        return None
    instances = {}
    for route in ET.parse(path).getroot().iter("Route"):
        for element in route.iter("vst3"):
            instances[route.get("name")] = Instance(element)
    return instances


def userpreset(folder, log, resources):
    labels = re.search(r"^PROGRAMS (.*)\t(.*)$", open(log).read(), re.M).groups()
    files = preset_files(resources)
    want = preset_params(resources, files[labels[0]])
    other = preset_params(resources, files[labels[1]])
    bad = False
    saved = {}
    for name in ("lantern", "settled", "reopened"):
        states = snapshot(folder, name)
        if states is None:
            # The burst is not reopened, and a process that ends early saves fewer.
            if name == "lantern":
                print("    %s: not saved" % name)
                bad = True
            continue
        saved[name] = states
        test, ref = states["Test"], states["Reference"]
        off = differing(test.params, want)
        # A normalised value a float's rounding apart plays the same plain value: a program reports the
        # value its plain one normalises to, a state the parameter's own, which can be an ulp apart.
        ports_off = differing(test.ports, ref.ports)
        print("    %s: %d of %d PARAMs differ from A (%s); %d of %d of Ardour's saved values (Ports) differ from "
              "Reference's; edited in Ardour: %s, presetDirty: %s, Ardour shows \"%s\""
              % (name, len(off), len(want), files[labels[0]], len(ports_off), len(ref.ports), test.edited,
                 test.dirty, test.label))
        if off:
            print("      " + ", ".join("%s %g for %g%s" % (k, test.params.get(k, float("nan")), want[k],
                                                         " (B's)" if close(test.params.get(k), other[k]) else "")
                                       for k in off))
        if ports_off:
            print("      Ports: " + ", ".join("%s %s for %s" % (k, test.ports.get(k), ref.ports[k]) for k in ports_off))
        bad = bad or off or ports_off or test.edited != "0" or test.dirty != "0"
    if "lantern" in saved and "reopened" in saved:
        for track in ("Test", "Reference"):
            before, after = saved["lantern"][track], saved["reopened"][track]
            same_chunk = before.chunk_text == after.chunk_text
            same_ports = not differing(after.ports, before.ports) and before.ports.keys() == after.ports.keys()
            print("    %s saved, opened and saved again: chunk %s, Ports %s"
                  % (track, "byte-identical" if same_chunk else "changed", "equal" if same_ports else "changed"))
            if not same_ports:
                print("      Ports: " + ", ".join("%s %s then %s" % (k, before.ports.get(k), after.ports.get(k))
                                                 for k in differing(after.ports, before.ports)))
            bad = bad or not same_chunk or not same_ports
    return 1 if bad else 0


# ACE Compressor's release, the control its presets and lanes change (automation.lua, gui.lua).
ACE_PORT = "rel"


def presets_of(text):
    """Each plug-in's presets A, B and C from the log's PRESETS lines: names, and the automated
    control's value as Ardour holds it."""
    found = {}
    line = r'^PRESETS (\S+): A "(.*)" (\S+), B "(.*)" (\S+), lane at C "(.*)" (\S+)$'
    for flavour, *rest in re.findall(line, text, re.M):
        found[flavour] = ({k: rest[2 * i] for i, k in enumerate("ABC")},
                          {k: float(rest[2 * i + 1]) for i, k in enumerate("ABC")})
    return found


def results_of(text):
    """What each plug-in read and what its lane held in each case, from the AUTOMATION and LANE
    lines: the readings without the time a choice took, the lane without its times."""
    cases = {}
    for flavour, case, rest in re.findall(r"^AUTOMATION (\S+) (.*?): (.*)$", text, re.M):
        items = rest.split("; ")
        cases.setdefault(case, {})[flavour] = {
            "chose": "no choice" not in items,
            "readings": [i for i in items if not i.startswith("choice returned") and i != "no choice"],
        }
    for flavour, case, rest in re.findall(r"^LANE (\S+) (.*?): (.*)$", text, re.M):
        if flavour in cases.get(case, {}):
            cases[case][flavour]["lane"] = rest.split(" (events")[0]
    return cases


class Held:
    """What one plug-in holds in a snapshot: the preset whose value of the automated control it
    plays, the preset Ardour last loaded, Ardour's mark, and the text of Ardour's preset box."""

    def __init__(self, route, flavour, presets, resources):
        names, values = presets[flavour]
        element = next(route.iter("vst3" if flavour == "Lantern" else "lv2"))
        if flavour == "Lantern":
            state = Instance(element)
            value = state.params.get("filterCutoff")
            files = preset_files(resources)
            own = {k: preset_params(resources, files[names[k]])["filterCutoff"] for k in "ABC"}
            self.dirty = state.dirty
        else:
            ports = [p for p in element.findall("Port") if p.get("symbol") == ACE_PORT]
            value = float(ports[0].get("value")) if ports else None
            own = values
            self.dirty = None
        held = [k for k in "ABC" if close(value, own[k])]
        self.plays = "/".join(held) or ("%g" % value if value is not None else "nothing")
        label = element.get("last-preset-label") or ""
        self.preset = next((k for k in "ABC" if names[k] == label), label or "none")
        self.mark = element.get("parameter-changed-since-last-preset") in ("1", "yes")
        # PlugUIBase::update_preset and update_preset_modified: the label, and "*" beside it.
        if not element.get("last-preset-uri"):
            self.box = "(none)"
        else:
            self.box = ("* " if self.mark else "") + label

    def boxed(self, mark):
        """The box's text in presets named A, B, C, with or without the mark."""
        return ("* " if mark else "") + self.preset


def compare(case, runs, snapshots, vst3_marked_at_stop):
    """Lantern's readings, lane and saved states in one case against the compressor's; prints
    each and a FAIL line for each difference. Returns whether they agree.

    `runs` holds each plug-in's parsed results, `snapshots` each snapshot's Held per plug-in."""
    bad = []
    lantern, ace = runs["Lantern"], runs["ACE"]
    for mine, theirs in zip(lantern["readings"], ace["readings"]):
        if mine != theirs:
            bad.append('Lantern read "%s", the compressor "%s"' % (mine, theirs))
    if len(lantern["readings"]) != len(ace["readings"]):
        bad.append("Lantern read %d times, the compressor %d" % (len(lantern["readings"]), len(ace["readings"])))
    if lantern.get("lane") != ace.get("lane"):
        bad.append('the lane holds "%s" for Lantern, "%s" for the compressor' % (lantern.get("lane"), ace.get("lane")))
    if not bad:
        print("    %s: Lantern read what the compressor read, and its lane holds what the compressor's holds" % case)
    for name, held in snapshots:
        mine, theirs = held["Lantern"], held["ACE"]
        if name == "stopped":
            print('    %s, stopped: Lantern plays %s (presetDirty %s), Ardour\'s preset box shows "%s"; '
                  'the compressor plays %s, its box shows "%s"'
                  % (case, mine.plays, mine.dirty, mine.box, theirs.plays, theirs.box))
        else:
            print("    %s, %s: Lantern plays %s (presetDirty %s), Ardour's mark %d; the compressor plays %s, mark %d"
                  % (case, name, mine.plays, mine.dirty, mine.mark, theirs.plays, theirs.mark))
        if mine.plays != theirs.plays:
            bad.append("%s: Lantern plays %s, the compressor %s" % (name, mine.plays, theirs.plays))
        if mine.preset != theirs.preset:
            bad.append("%s: Ardour's last preset is %s for Lantern, %s for the compressor" % (name, mine.preset, theirs.preset))
        # Ardour 7.3 marks a VST3 plug-in's preset modified whenever it sets one of its values
        # (VST3Plugin::set_parameter calls Plugin::set_parameter unconditionally), an LV2 plug-in's
        # only when the value changes; stopping the transport sets every lane's value.
        want = theirs.mark or (name == "stopped" and vst3_marked_at_stop)
        if mine.mark != want:
            bad.append('%s: Ardour\'s preset box shows "%s" for Lantern, where the compressor\'s shows "%s"%s'
                       % (name, mine.boxed(mine.mark), theirs.boxed(theirs.mark),
                          ' and Ardour\'s rule for VST3 predicts "%s"' % mine.boxed(want) if want != theirs.mark else ""))
    for line in bad:
        print("    FAIL %s: %s" % (case, line))
    return not bad


def automation(lantern_work, ace_work, resources):
    """One lane mode of run.sh's automation mode: each plug-in's process in its own folder."""
    runs, presets, snapshots = {}, {}, []
    for flavour, work in (("Lantern", lantern_work), ("ACE", ace_work)):
        text = open(os.path.join(work, "ardour.log")).read()
        presets.update(presets_of(text))
        found = results_of(text)
        if len(found) != 1 or flavour not in next(iter(found.values())):
            print("    FAIL: %s's log holds no AUTOMATION line" % flavour)
            return 1
        case = next(iter(found))
        runs[flavour] = found[case][flavour]
    for name in ("rolling", "stopped"):
        held = {}
        for flavour, work in (("Lantern", lantern_work), ("ACE", ace_work)):
            path = os.path.join(work, "session", name + ".ardour")
            if not os.path.exists(path):
                print("    FAIL %s: %s's snapshot \"%s\" was not saved" % (case, flavour, name))
                return 1
            held[flavour] = Held(ET.parse(path).getroot().find(".//Route[@name='Test']"), flavour, presets, resources)
        snapshots.append((name, held))
    # Headless, the case that shows Ardour's own marks is not run: the marks are compared as they are.
    return 0 if compare(case, runs, snapshots, False) else 1


def gui_automation(folder, log, resources):
    """The GUI session's automated cases, each a Lantern and an ACE track (gui.lua)."""
    text = open(log).read()
    presets, found = presets_of(text), results_of(text)
    roots = {}
    for name in ("rolling", "stopped"):
        path = os.path.join(folder, name + ".ardour")
        if not os.path.exists(path):
            print("    FAIL: snapshot \"%s\" was not saved" % name)
            return 1
        roots[name] = ET.parse(path).getroot()

    def held(name, case):
        return {flavour: Held(roots[name].find(".//Route[@name='%s %s']" % (flavour, case)), flavour, presets, resources)
                for flavour in ("Lantern", "ACE")}

    # What Ardour's stop does to each preset mark where no preset was chosen: the mark it sets on
    # Lantern alone is its own.
    idle = [case for case, runs in found.items() if not runs["Lantern"]["chose"]]
    vst3_marked_at_stop = False
    for case in idle:
        stopped = held("stopped", case)
        vst3_marked_at_stop = vst3_marked_at_stop or (stopped["Lantern"].mark and not stopped["ACE"].mark)
    print("    Ardour's own mark, with no preset chosen (%s): %s" % (
        ", ".join(idle) or "no such case",
        "its stop marks Lantern's preset modified, not the compressor's" if vst3_marked_at_stop
        else "none on Lantern that the compressor does not get"))
    agree = True
    for case, runs in found.items():
        if set(runs) != {"Lantern", "ACE"}:
            print("    FAIL %s: the log reads only %s" % (case, ", ".join(runs)))
            agree = False
            continue
        agree = compare(case, runs, [(name, held(name, case)) for name in ("rolling", "stopped")], vst3_marked_at_stop) and agree
    return 0 if agree and found else 1


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "userpreset":
        return userpreset(*sys.argv[2:5])
    if len(sys.argv) == 5 and sys.argv[1] == "automation":
        return automation(*sys.argv[2:5])
    if len(sys.argv) == 5 and sys.argv[1] == "gui-automation":
        return gui_automation(*sys.argv[2:5])
    print(__doc__)
    return 64


if __name__ == "__main__":
    sys.exit(main())
