#!/usr/bin/env python3
"""Compares two builds of a Google Benchmark program, side by side in one run.

usage: compare.py OLD_PROGRAM NEW_PROGRAM FILTER ROUNDS

Runs the two programs in turn, ROUNDS times, each pinned to core 1, and
prints for each benchmark the median over the rounds of its CPU time and of
its real time, with the ratios new/old. Interleaving the runs lets both
builds meet the same load, and CPU time leaves out the time a busy machine
keeps the program waiting.
"""
import json
import statistics
import subprocess
import sys

if len(sys.argv) != 5:
    sys.exit(__doc__.strip().splitlines()[2])
old, new, flt, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
t = {"old": {}, "new": {}}
for r in range(rounds):
    for tag, exe in (("old", old), ("new", new)):
        out = subprocess.run(["taskset", "-c", "1", exe, "--benchmark_filter=" + flt,
                              "--benchmark_min_time=0.3", "--benchmark_format=json"],
                             capture_output=True, text=True, check=True).stdout
        for b in json.loads(out)["benchmarks"]:
            scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
            t[tag].setdefault(b["name"], []).append((b["cpu_time"] * scale, b["real_time"] * scale))
for name in t["old"]:
    oc = statistics.median(x[0] for x in t["old"][name]); nc = statistics.median(x[0] for x in t["new"][name])
    orl = statistics.median(x[1] for x in t["old"][name]); nr = statistics.median(x[1] for x in t["new"][name])
    print(f"{name:40s} cpu {oc:9.3f} -> {nc:9.3f} us ({nc/oc:.2f})   real {orl:9.3f} -> {nr:9.3f} us ({nr/orl:.2f})")
