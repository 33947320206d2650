#!/usr/bin/env python3
"""Alternates two builds of a bench on one core and compares their costs line by line.

    compare-programs.py OLD_BINARY NEW_BINARY [--rounds 4] [--core 3]

Each round runs both binaries one after the other, pinned to the core with taskset, the order
swapped every round (old-new, new-old, ...), so that a change in the machine's load falls on both
alike. The binaries measure thread CPU time. A line's cost is its least over the rounds, the least
disturbed; the ratio is new over old. Reads lantern_program_bench's tab-separated lines and
lantern_bench's "name  cost %" lines alike. See README.md.
"""

import argparse
import os
import re
import subprocess
import sys

SCENARIO_LINE = re.compile(r"^\s+(.*?)\s+([0-9.]+) %$")


def costs(output):
    found = {}
    for line in output.splitlines():
        if line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) >= 3 and fields[0] != "total":
            found[f"{fields[0]:>3} {fields[1]}"] = float(fields[2])
            continue
        match = SCENARIO_LINE.match(line)
        if match:
            found[match.group(1)] = float(match.group(2))
    return found


def run(binary, core):
    result = subprocess.run(["taskset", "-c", str(core), os.path.abspath(binary)], capture_output=True, text=True, check=True,
                            cwd=os.path.dirname(os.path.abspath(binary)))
    return costs(result.stdout)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--rounds", type=int, default=4)
    parser.add_argument("--core", type=int, default=3)
    parser.add_argument("--limit", type=float, default=1.05, help="ratio above which a line is flagged")
    args = parser.parse_args()

    best = {"old": {}, "new": {}}
    totals = {"old": [], "new": []}
    for round_number in range(args.rounds):
        order = [("old", args.old), ("new", args.new)]
        if round_number % 2:
            order.reverse()
        for label, binary in order:
            found = run(binary, args.core)
            totals[label].append(sum(found.values()))
            for name, cost in found.items():
                best[label][name] = min(cost, best[label].get(name, cost))
            print(f"round {round_number + 1} {label}: total {totals[label][-1]:.1f}", file=sys.stderr, flush=True)

    names = [name for name in best["new"] if name in best["old"]]
    ratios = {name: best["new"][name] / best["old"][name] for name in names}
    print(f"{'line':<52} {'old':>10} {'new':>10} {'new/old':>8}")
    for name in sorted(names, key=lambda n: -ratios[n]):
        flag = "  over" if ratios[name] > args.limit else ""
        print(f"{name:<52} {best['old'][name]:>10.3f} {best['new'][name]:>10.3f} {ratios[name]:>8.3f}{flag}")

    old_total = sum(best["old"][n] for n in names)
    new_total = sum(best["new"][n] for n in names)
    ordered = sorted(ratios.values())
    print(f"\nsum of the least costs: old {old_total:.1f}, new {new_total:.1f}, new/old {new_total / old_total:.3f}")
    print(f"round totals: old {min(totals['old']):.1f}..{max(totals['old']):.1f}, "
          f"new {min(totals['new']):.1f}..{max(totals['new']):.1f}")
    print(f"ratios: median {ordered[len(ordered) // 2]:.3f}, highest {ordered[-1]:.3f}, "
          f"{sum(r > args.limit for r in ordered)} of {len(ordered)} above {args.limit}")


if __name__ == "__main__":
    main()
