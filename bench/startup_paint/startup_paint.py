"""Process start to the main window's first paint, on a copy of the demo data under an X server.

The program runs with its GUI tests' socket, which notes the first paint of every top-level
window on the system's monotonic clock; the figure is that moment less the moment just before
the process was started (the same clock). Each run has a fresh home, so every run is a first
start of the day's data. With --reference, a bare Qt main window (it prints the same clock at its
first paint) takes turns with the program: reference, program, reference, ...; each program run is
set against the mean of the reference runs beside it. Prints the median over the runs, with the
fastest and slowest, of each and of the ratio, and the load average.

  startup_paint.py --program PATH --source-root DIR [--reference PATH] [--runs N] [--window NAME]
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "gui"))
import gui_harness as h  # noqa: E402


def one_run(args, work):
    folder = h.prepare_program(args.program, args.source_root, work)
    home = h.prepare_home(work)
    socket_path = os.path.join(work, "gui.sock")
    started = time.monotonic() * 1000.0
    process = h.start_program(folder, home, socket_path)
    try:
        client = h.Client(socket_path, process=process)
        painted = h.wait_until(lambda: client.request(cmd="paints")["paints"].get(args.window), 120,
                               "the first paint of " + args.window, process)
        client.close()
    finally:
        h.stop_program(process)
    return painted - started


def reference_run(reference, work):
    """The bare window's start to its first paint, in ms."""
    home = h.prepare_home(work)
    env = h.environment(home, os.path.join(work, "unused.sock"))
    started = time.monotonic() * 1000.0
    process = subprocess.Popen([reference], cwd=home, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    try:
        out, _ = process.communicate(timeout=120)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        raise SystemExit("the reference window did not paint")
    for line in out.decode("ascii", "replace").splitlines():
        if line.startswith("PAINTED "):
            return float(line.split()[1]) - started
    raise SystemExit("the reference window did not paint")


def spread(values):
    return "%.0f ms median (%.0f-%.0f ms, %d runs)" % (statistics.median(values), min(values), max(values),
                                                      len(values))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--source-root", required=True)
    parser.add_argument("--reference")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--window", default="MainForm")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        raise SystemExit("run under an X server (xvfb-run)")
    figures = []
    references = []
    ratios = []
    if args.reference:
        with tempfile.TemporaryDirectory(prefix="woc-bench-") as work:
            references.append(reference_run(args.reference, work))
    for _ in range(max(1, args.runs)):
        with tempfile.TemporaryDirectory(prefix="woc-bench-") as work:
            figures.append(one_run(args, work))
        if args.reference:
            with tempfile.TemporaryDirectory(prefix="woc-bench-") as work:
                references.append(reference_run(args.reference, work))
            ratios.append(figures[-1] / ((references[-2] + references[-1]) / 2))
    print("process start to the main window's first paint: " + spread(figures))
    if args.reference:
        print("a bare Qt main window, start to its first paint: " + spread(references))
        print("ratio to the bare window beside it: %.2f median (%.2f-%.2f; goal 1.5)"
              % (statistics.median(ratios), min(ratios), max(ratios)))
    print("load average: " + " ".join(open("/proc/loadavg").read().split()[:3]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
