"""Process start to the main window's first paint, on a copy of the demo data under an X server.

The program runs with its GUI tests' socket, which notes the first paint of every top-level
window on the system's monotonic clock; the figure is that moment less the moment just before
the process was started (the same clock). Each run has a fresh home, so every run is a first
start of the day's data. Prints one line: the median over the runs, with the fastest and slowest.

  startup_paint.py --program PATH --source-root DIR [--runs N] [--window NAME]
"""

import argparse
import os
import statistics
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--source-root", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--window", default="MainForm")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        raise SystemExit("run under an X server (xvfb-run)")
    figures = []
    for _ in range(max(1, args.runs)):
        with tempfile.TemporaryDirectory(prefix="woc-bench-") as work:
            figures.append(one_run(args, work))
    print("process start to the main window's first paint: %.0f ms median (%.0f-%.0f ms, %d runs)"
          % (statistics.median(figures), min(figures), max(figures), len(figures)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
