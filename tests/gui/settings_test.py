"""The settings dialog of the built program under an X server (with_xvfb.py), with real X input
only: the navigation bar's Settings opens it on its order tab; an option clicked there and kept
by OK shows changed when the dialog opens again, and written into the customer's registry; an
option clicked and left by Cancel shows as it was. The test socket only finds controls and reads
what they hold.

  settings_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import sys

sys.dont_write_bytecode = True  # the imported test leaves no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from photobook_page_test import check, visible  # noqa: E402

# "Display BMP, TIFF, PNG, JP2 formats in folders." on the order tab.
OPTION = "SettingsFrame/ExtTypes"


def open_settings(client, click, process):
    """The navigation bar's Settings, as the customer opens the dialog from every page."""
    h.click_control(client, click, "XNFAction_Settings")
    client.wait_visible("SettingsFrame", 60, process)
    client.wait_visible(OPTION, 30, process)


def close_with(client, click, process, button):
    h.click_control(client, click, "SettingsFrame/" + button)
    h.wait_until(lambda: not visible(client, "SettingsFrame"), 30, "the settings to close by " + button, process)


def checked(client):
    option = client.find(OPTION)
    check(option is not None and "checked" in option, "the option %s shows no check state: %s" % (OPTION, option))
    return option["checked"]


def toggle(client, click, process):
    """Clicks the option's box; returns the state it shows then."""
    before = checked(client)
    option = client.find(OPTION)
    # The box at the left of the caption.
    click(option["x"] + 8, option["y"] + option["height"] // 2)
    h.wait_until(lambda: checked(client) != before, 30, "the option to change on a click", process)
    return not before


def registry_text(home):
    with open(os.path.join(home, ".config", "photoorder", "registry.ini"), encoding="utf-8") as registry:
        return registry.read()


def run(args, work):
    folder = h.prepare_program(args.program, args.source_root, os.path.join(work, "on"), socket_on=True)
    home = h.prepare_home(os.path.join(work, "on"))
    with h.running_program(args, folder, home, os.path.join(work, "on", "gui.sock")) as started:
        client, click, process = started.client, started.click, started.process
        client.wait_visible("XNFAction_Settings", 60, process)

        # Changed and kept by OK: the dialog opened again shows the change.
        open_settings(client, click, process)
        first = checked(client)
        registry_before = registry_text(home)
        kept = toggle(client, click, process)
        close_with(client, click, process, "OKButton")
        h.wait_until(lambda: registry_text(home) != registry_before, 30, "OK to write the option into the registry",
                     process)
        open_settings(client, click, process)
        check(checked(client) == kept, "the option OK kept reads %s after reopening, not %s" % (checked(client), kept))

        # Changed and left by Cancel: the dialog opened again shows the kept state.
        dropped = toggle(client, click, process)
        check(dropped == first, "the second click did not give the first state back")
        close_with(client, click, process, "CancelButton")
        open_settings(client, click, process)
        check(checked(client) == kept, "the option Cancel dropped reads %s after reopening" % checked(client))
        close_with(client, click, process, "CancelButton")
        shown = [w["name"] for w in client.request(cmd="windows")["windows"] if w["visible"]]
        check(shown == ["MainForm"], "windows in the way: %s" % shown)


def main():
    return h.test_main(run)


if __name__ == "__main__":
    sys.exit(main())
