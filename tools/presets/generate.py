#!/usr/bin/env python3
"""Writes the factory preset documents, the preset manifest and the preview images into resources/.

The sounds are described in catalogue.py as overrides on top of the parameter defaults; this script
expands them into complete, unversioned preset documents (every parameter, the four default macros
and the pattern), so that the output is reproducible from the table:

    python3 tools/presets/generate.py
"""

import os
import struct
import sys
import zlib
from xml.sax.saxutils import escape, quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import catalogue  # noqa: E402
import parameters  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
PRESET_DIR = os.path.join(ROOT, "resources", "presets")
PREVIEW_DIR = os.path.join(ROOT, "resources", "previews")
MANIFEST = os.path.join(ROOT, "resources", "manifest.xml")

DEFAULT_MACROS = [("GROW", "drive", 0.35), ("MOTION", "oscDrift", 0.4), ("WEIGHT", "filterCutoff", -0.4),
                  ("AIR", "noiseLevel", 0.55)]


def number(value):
    text = "%.6g" % value
    return "0" if text == "-0" else text


def resolve(pid, value):
    p = parameters.BY_ID.get(pid)
    if p is None:
        raise SystemExit("unknown parameter %r" % pid)
    if p.kind == "choice":
        if isinstance(value, str):
            if value not in p.choices:
                raise SystemExit("%s has no choice %r" % (pid, value))
            return p.choices.index(value)
        value = int(value)
    elif p.kind == "bool":
        value = 1 if value else 0
    else:
        value = float(value)
        if p.step:
            value = float(round(value))
    if not (p.lo <= value <= p.hi):
        raise SystemExit("%s = %r lies outside %g..%g" % (pid, value, p.lo, p.hi))
    return value


def preset_document(preset):
    values = {p.id: p.default for p in parameters.PARAMETERS}
    for pid, value in preset.params.items():
        values[pid] = resolve(pid, value)

    lines = ["<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "", "<PARAMS>"]
    for p in parameters.PARAMETERS:
        lines.append("  <PARAM id=\"%s\" value=\"%s\"/>" % (p.id, number(values[p.id])))

    lines.append("  <MACROS>")
    for index, (name, dest, depth) in enumerate(DEFAULT_MACROS):
        lines.append("    <MACRO index=\"%d\" name=\"%s\" dest=\"%s\" depth=\"%s\"/>" % (index, name, dest, number(depth)))
    lines.append("  </MACROS>")

    steps = preset.pattern_steps()
    if steps is None:
        lines.append("  <PATTERN stepCount=\"16\"/>")
    else:
        lines.append("  <PATTERN stepCount=\"%d\">" % len(steps))
        for index, step in enumerate(steps):
            if step is None:
                continue
            note, tie, accent, velocity = step
            lines.append("    <STEP index=\"%d\" note=\"%d\" tie=\"%d\" accent=\"%d\" vel=\"%s\"/>"
                         % (index, note, tie, accent, number(velocity)))
        lines.append("  </PATTERN>")

    lines.append("</PARAMS>")
    return "\n".join(lines) + "\n"


def manifest_document():
    lines = ["<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "", "<presetManifest version=\"1\">"]
    for category in catalogue.CATEGORIES:
        lines.append("  <category id=%s name=%s displayCount=\"%d\">"
                     % (quoteattr(category.id), quoteattr(category.name), len(category.presets)))
        for preset in category.presets:
            lines.append("    <preset xml=%s displayName=%s flagship=\"%s\" tags=%s>"
                         % (quoteattr(preset.xml), quoteattr(preset.name), "true" if preset.flagship else "false",
                            quoteattr(", ".join(preset.tags))))
            lines.append("      <description>%s</description>" % escape(preset.description))
            if preset.try_this:
                lines.append("      <tryThis>")
                for action in preset.try_this:
                    lines.append("        <action>%s</action>" % escape(action))
                lines.append("      </tryThis>")
            lines.append("    </preset>")
        lines.append("  </category>")
    lines.append("</presetManifest>")
    return "\n".join(lines) + "\n"


def png(width, height, rows):
    """A minimal RGB PNG."""
    raw = b"".join(b"\x00" + bytes(row) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def preview_image(seed):
    """A small waveform sketch, distinct per name: a phase-distorted cosine on a dark ground."""
    import math
    width, height = 96, 48
    shape = 0.15 + 0.7 * ((seed * 37) % 100) / 100.0
    cycles = 1 + seed % 3
    hue = (seed * 53) % 360
    accent = [int(127 + 120 * math.cos(math.radians(hue + k * 120))) for k in range(3)]
    rows = [[18, 20, 26] * width for _ in range(height)]
    previous = None
    for x in range(width):
        phase = (x * cycles / width) % 1.0
        warped = phase / shape * 0.5 if phase < shape else 0.5 + (phase - shape) / (1.0 - shape) * 0.5
        y = int((height - 1) * (0.5 - 0.4 * math.cos(2 * math.pi * warped)))
        span = range(min(y, previous), max(y, previous) + 1) if previous is not None else [y]
        for yy in span:
            rows[yy][x * 3:x * 3 + 3] = accent
        previous = y
    return png(width, height, rows)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(path, mode) as out:
        out.write(data)


def main():
    catalogue.check()

    for name in os.listdir(PRESET_DIR) if os.path.isdir(PRESET_DIR) else []:
        if name.endswith(".xml"):
            os.remove(os.path.join(PRESET_DIR, name))

    for category in catalogue.CATEGORIES:
        for preset in category.presets:
            write(os.path.join(PRESET_DIR, preset.xml), preset_document(preset))

    write(MANIFEST, manifest_document())

    for index, name in enumerate(catalogue.PREVIEW_NAMES):
        write(os.path.join(PREVIEW_DIR, name + "_preview.png"), preview_image(index + 1))

    print("wrote %d presets, the manifest and %d previews"
          % (sum(len(c.presets) for c in catalogue.CATEGORIES), len(catalogue.PREVIEW_NAMES)))


if __name__ == "__main__":
    main()
