#!/usr/bin/env python3
"""Reads the Lantern states an Ardour session saved (run.sh's userpreset, automation and gui modes).

    states.py userpreset <session-folder> <log> <resources>
    states.py automation <session-folder> <log> <resources>
    states.py gui-automation <session-folder> <log> <resources>

userpreset: the log's PROGRAMS line names programs A and B. In each of the snapshots "lantern"
(saved at once after the user preset was chosen), "settled" (after the engine ran on) and
"reopened" (by a process that opened the session again) that exists, the instance on track "Test"
must hold A: the PARAMs of its chunk those of A's preset file, Ardour's own copy of each value (its
Port elements) that of the instance on track "Reference" on A, no edit mark in Ardour or the
plug-in. Opening and saving again must leave both instances' chunks and Ports byte for byte as
they were.

automation: what the instance on track "Test" itself holds for the automated cutoff in the
snapshots "rolling" (a second after the choice) and "stopped", named by the program (A, B or C of
the log's PROGRAMS line) whose value it is, with the edit marks; gui-automation: the same for each
mode's Lantern track of the GUI session.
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


def automation(folder, log, resources, tracks=("Test",)):
    """The log names A, B and C in a PROGRAMS line, or the programs are 40, 117 and 92 (gui)."""
    found = re.search(r'^PROGRAMS A "(.*)" \S+, B "(.*)" \S+, lane at C "(.*)" \S+;', open(log).read(), re.M)
    files = preset_files(resources)
    names = found.groups() if found else [list(files)[k] for k in (40, 117, 92)]
    cutoff = {key: preset_params(resources, files[name])["filterCutoff"] for key, name in zip("ABC", names)}
    for name in ("rolling", "stopped"):
        states = snapshot(folder, name)
        if states is None:
            print("    %s: not saved" % name)
            return 1
        for track in tracks:
            test = states[track]
            value = test.params.get("filterCutoff")
            held = [key for key in "ABC" if close(value, cutoff[key])]
            print("    %s, %s: the plug-in plays cutoff %g (%s); edited in Ardour: %s, presetDirty: %s"
                  % (name, track, value, "/".join(held) or "none of A, B, C", test.edited, test.dirty))
    return 0


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "userpreset":
        return userpreset(*sys.argv[2:5])
    if len(sys.argv) == 5 and sys.argv[1] == "automation":
        return automation(*sys.argv[2:5])
    if len(sys.argv) == 5 and sys.argv[1] == "gui-automation":
        return automation(*sys.argv[2:5], tracks=["Lantern " + mode for mode in ("Write", "Touch", "Latch", "Play")])
    print(__doc__)
    return 64


if __name__ == "__main__":
    sys.exit(main())
