"""The built program on a copy of the demo data under an X server (with_xvfb.py): the main window is
found through the test socket, a control found through it is clicked with real X input, and the
result is read back through the socket. Started without the Debug.cfg switch, the program opens
no socket at all.

  main_window_test.py --program PATH --source-root DIR [--xclick PATH]
                      [--window NAME] [--click NAME] [--expect NAME:FIELD=VALUE]

--click names the control to click (default: the main window); the socket must then report one
mouse press, at that point, reaching that control. --expect adds what the socket must then say of
a control (a page shown, say); an expectation must not hold before the click.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402


def parse_expectation(text):
    name, _, rest = text.partition(":")
    field, _, value = rest.partition("=")
    if not name or not field or not value:
        raise SystemExit("--expect wants NAME:FIELD=VALUE")
    return name, field, value


def holds(client, expectation):
    name, field, value = expectation
    control = client.find(name)
    if control is None:
        return value == "absent"
    found = control.get(field)
    if isinstance(found, bool):
        return str(found).lower() == value.lower()
    return str(found) == value


def check(condition, text):
    if not condition:
        raise h.HarnessError(text)


def sanitizer_clean(errors):
    check("Sanitizer" not in errors and "runtime error" not in errors, "sanitizer report:\n" + errors)


def run_with_socket(args, work):
    folder = h.prepare_program(args.program, args.source_root, os.path.join(work, "on"), socket_on=True)
    home = h.prepare_home(os.path.join(work, "on"))
    socket_path = os.path.join(work, "on", "gui.sock")
    process = h.start_program(folder, home, socket_path)
    try:
        client = h.Client(socket_path, process=process)
        window = client.wait_visible(args.window, process=process)
        listed = [w for w in client.request(cmd="windows")["windows"] if w["name"] == args.window]
        check(listed and listed[0]["visible"], "the main window is not among the top-level windows")
        check(window["x"] >= 0 and window["y"] >= 0 and window["width"] <= 1280 and window["height"] <= 800,
              "the main window is off the 1280x800 screen: %s" % window)
        # The start-up ends with the main window enabled (the splash hands it over).
        h.wait_until(lambda: client.find(args.window)["enabled"], 60, "the enabled main window", process)

        expectation = parse_expectation(args.expect) if args.expect else None
        if expectation:
            check(not holds(client, expectation), "%s holds before the click" % args.expect)
        presses = client.request(cmd="presses")["count"]
        target = args.click or args.window
        control = h.click_control(client, h.clicker(args.xclick), target)
        last = h.wait_until(lambda: (lambda p: p if p["count"] > presses else None)(client.request(cmd="presses")),
                            20, "the click to arrive", process)
        check(last["count"] == presses + 1, "one click, %d presses" % (last["count"] - presses))
        press = last["last"]
        check(target in press["names"], "the press reached %s, not %s" % (press["names"], target))
        check(press["x"] == control["x"] + control["width"] // 2 and press["y"] == control["y"] + control["height"] // 2,
              "the press arrived at %s,%s" % (press["x"], press["y"]))
        if expectation:
            h.wait_until(lambda: holds(client, expectation), 20, args.expect, process)

        shot = os.path.join(work, "main.png")
        answer = client.request(cmd="screenshot", name=args.window, path=shot)
        check(os.path.getsize(shot) > 0 and answer["width"] == window["width"], "no picture of the main window")
        client.close()
    finally:
        errors = h.stop_program(process)
    check(process.returncode == 0, "the program ended with %s:\n%s" % (process.returncode, errors))
    sanitizer_clean(errors)


def run_without_socket(args, work):
    folder = h.prepare_program(args.program, args.source_root, os.path.join(work, "off"), socket_on=False)
    home = h.prepare_home(os.path.join(work, "off"))
    socket_path = os.path.join(work, "off", "gui.sock")
    process = h.start_program(folder, home, socket_path)
    try:
        h.wait_until(lambda: h.STARTUP_COMPLETE in h.report_log(home), 120, "the end of the start-up", process)
        check(not os.path.exists(socket_path), "a socket exists without the switch")
        for root, _dirs, files in os.walk(home):
            check("guitest.sock" not in files, "a socket exists without the switch: " + root)
        check(b"GUI test socket" not in h.report_log(home), "the log names a socket without the switch")
    finally:
        errors = h.stop_program(process)
    check(process.returncode == 0, "the program ended with %s:\n%s" % (process.returncode, errors))
    sanitizer_clean(errors)


def add_arguments(parser):
    parser.add_argument("--window", default="MainForm")
    parser.add_argument("--click")
    parser.add_argument("--expect")


def run(args, work):
    run_with_socket(args, work)
    run_without_socket(args, work)


def main():
    return h.test_main(run, add_arguments)

if __name__ == "__main__":
    sys.exit(main())
