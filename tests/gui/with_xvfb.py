#!/usr/bin/env python3
"""Runs a command under an X server of its own and gives the command's exit code.

  with_xvfb.py [--screen WxHxD] COMMAND [ARGUMENT...]

Xvfb chooses a free display itself and names it on a pipe once it takes connections
(-displayfd): no display numbers to agree on between tests started together, and no ready
signal that can come before anyone waits for it (xvfb-run waits for SIGUSR1 and hangs for
good when the signal arrives before its `wait`, which happens on a loaded machine).
"""

import os
import select
import signal
import subprocess
import sys
import time

START_SECONDS = 60


def read_display(fd, xvfb):
    """The display number Xvfb writes when it is ready; None when it ended or took too long."""
    data = b""
    end = time.monotonic() + START_SECONDS
    while not data.endswith(b"\n"):
        left = end - time.monotonic()
        if left <= 0 or xvfb.poll() is not None:
            return None
        ready, _, _ = select.select([fd], [], [], min(left, 1.0))
        if ready:
            chunk = os.read(fd, 64)
            if not chunk:
                return None
            data += chunk
    return data.strip().decode("ascii", "replace")


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main():
    arguments = sys.argv[1:]
    screen = "1280x800x24"
    if len(arguments) >= 2 and arguments[0] == "--screen":
        screen, arguments = arguments[1], arguments[2:]
    if not arguments:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    command = None
    # A test run that is stopped (the test's time limit) takes its X server with it.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    try:
        number = read_display(read_end, xvfb)
        if not number:
            print("with_xvfb: the X server did not start", file=sys.stderr)
            return 1
        env = dict(os.environ, DISPLAY=":" + number)
        env.pop("XAUTHORITY", None)
        command = subprocess.Popen(arguments, env=env)
        return command.wait()
    finally:
        if command is not None:
            stop(command)
        stop(xvfb)
        os.close(read_end)


if __name__ == "__main__":
    sys.exit(main())
