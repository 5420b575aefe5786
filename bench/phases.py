#!/usr/bin/env python3
"""Where a cold start's time goes: runs the program built in BUILD (argument
1) several times against the demo site with ZENDREL_START_TRACE set and
prints, per phase, the median time since exec and since the phase before.
The bare Qt window of the cold-start row is measured alongside. Needs an X
server in $DISPLAY, like bench/table.py; talks to 127.0.0.1 only. Run as

    xvfb-run -a python3 bench/phases.py build-bench
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import table


def traced_start(env):
    """Starts the program; returns {phase: seconds since exec}."""
    start = time.monotonic()
    proc = subprocess.Popen([table.APP], env=dict(env, ZENDREL_START_TRACE="1",
                                                  ZENDREL_EXIT_WHEN_LISTED="0"),
                            stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
    phases = {}
    for line in proc.stderr:
        words = line.split()
        if words[:2] == ["zendrel:", "phase"] and len(words) == 4:
            phases.setdefault(words[2], float(words[3]) - start)
    proc.wait(timeout=120)
    if "list-shown" not in phases:
        raise SystemExit(f"the program never showed its list (exit {proc.returncode})")
    return phases


def main():
    tmp = tempfile.mkdtemp(prefix="zendrel-phases-")
    demo = os.path.join(table.BUILD, "demo-site")
    subprocess.run([os.path.join(table.BIN, "demo-site"), "--out", demo, "--bin", table.BIN],
                   check=True, stdout=subprocess.DEVNULL)
    server = table.Server(demo)
    runs, bare = [], []
    try:
        for _ in range(table.RUNS):
            env = table.app_env(table.new_home(tmp), server.url)
            runs.append(traced_start(env))
            bare.append(table.until_line([os.path.join(table.BIN, "bench_windows"), "1", "0"],
                                         env, "windows shown")[0])
    finally:
        server.stop()
        shutil.rmtree(tmp, ignore_errors=True)
    # Phases in the order they happened in the first run; the worker's and the
    # window's phases overlap, so "since before" is since the one listed above.
    order = sorted(runs[0], key=runs[0].get)
    print(f"| phase | ms since exec (median of {len(runs)}) | ms since the phase above |")
    print("|---|---|---|")
    before = 0.0
    for phase in order:
        at = statistics.median(r[phase] for r in runs if phase in r) * 1000
        print(f"| {phase} | {at:.1f} | {at - before:.1f} |")
        before = at
    print(f"| (bare Qt window shown) | {statistics.median(bare) * 1000:.1f} | |")


if __name__ == "__main__":
    main()
