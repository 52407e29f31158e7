"""Median of per-pair ratios A/B with their quartiles, from "A B" lines on stdin,
and the load the pairs ran under.

Each line is one pair run back to back, so slow drift of the machine cancels
within a pair instead of landing in the ratio.
Usage: pair_ratios.py NAME_A NAME_B UNIT
"""
import statistics
import sys


def quartiles(values):
    ordered = sorted(values)
    if len(ordered) < 4:
        return ordered[0], ordered[-1]
    q = statistics.quantiles(ordered, n=4)
    return q[0], q[2]


def load_average():
    try:
        with open("/proc/loadavg") as f:
            return " ".join(f.read().split()[:3])
    except OSError:
        return "unknown"


def main():
    name_a, name_b, unit = sys.argv[1:4]
    pairs = [tuple(map(float, line.split())) for line in sys.stdin if line.strip()]
    if not pairs:
        sys.exit("no pairs")
    a = [p[0] for p in pairs]
    b = [p[1] for p in pairs]
    ratios = [x / y for x, y in pairs]
    low, high = quartiles(ratios)
    print(f"{len(pairs)} pairs")
    print(f"  A {name_a}: median {statistics.median(a):.3f} {unit}")
    print(f"  B {name_b}: median {statistics.median(b):.3f} {unit}")
    print(f"  ratio A/B: median {statistics.median(ratios):.3f}, quartiles {low:.3f}..{high:.3f}, "
          f"range {min(ratios):.3f}..{max(ratios):.3f}")
    print(f"  load (/proc/loadavg, 1 5 15 min): {load_average()}")


main()
