"""Holds parameters.py against the processor's parameter layout.

Usage: check_parameters.py <lantern_parameter_dump>

The dump prints the layout as JSON in host order (tests/presets/ParameterDump.cpp). Every ID, kind,
range, step, default and choice list must match, in the same order; the process exits with 1 and
names each difference otherwise. Skews are not compared: the generator writes plain values.
"""

import json
import os
import struct
import subprocess
import sys

# Run from the build, it leaves nothing in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import parameters  # noqa: E402


def as_float32(x):
    return struct.unpack("f", struct.pack("f", float(x)))[0]


def float_fields(p):
    return {"start": p.lo, "end": p.hi, "interval": p.step, "default": p.default}


def differences(layout):
    found = []
    ids = [e["id"] for e in layout]
    ours = [p.id for p in parameters.PARAMETERS]
    if ids != ours:
        known = set(ids)
        missing = [i for i in ids if i not in parameters.BY_ID]
        extra = [i for i in ours if i not in known]
        if missing:
            found.append("missing from parameters.py: " + ", ".join(missing))
        if extra:
            found.append("not in the layout: " + ", ".join(extra))
        if not missing and not extra:
            at = next(n for n, (a, b) in enumerate(zip(ids, ours)) if a != b)
            found.append("order differs from host index %d: layout %s, parameters.py %s" % (at, ids[at], ours[at]))

    for entry in layout:
        p = parameters.BY_ID.get(entry["id"])
        if p is None:
            continue
        where = entry["id"]
        if p.kind != entry["kind"]:
            found.append("%s: kind %s, layout %s" % (where, p.kind, entry["kind"]))
        elif p.kind == "float":
            for name, value in float_fields(p).items():
                if as_float32(value) != as_float32(entry[name]):
                    found.append("%s: %s %r, layout %r" % (where, name, value, entry[name]))
        else:
            if p.kind == "choice" and p.choices != entry["choices"]:
                found.append("%s: choices %r, layout %r" % (where, p.choices, entry["choices"]))
            if int(p.default) != entry["default"]:
                found.append("%s: default %r, layout %r" % (where, p.default, entry["default"]))
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    layout = json.loads(subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout)
    found = differences(layout)
    for line in found:
        print(line)
    if found:
        print("parameters.py differs from the layout in %d places" % len(found))
        sys.exit(1)
    print("parameters.py matches the layout's %d parameters" % len(layout))


if __name__ == "__main__":
    main()
