"""The organizer's keywords in the built program under an X server (with_xvfb.py), with real X input
only: with three photos selected, a keyword typed into the Edit page's box and created is given to
them and shows as a row counting them, the box empties and "Create" waits for the next text; the
row's "+" and "-" are whole 16-pixel pictures side by side, "+" idle (all have it), and "-" takes
the keyword from the three photos, so its row goes; no sanitizer report.

  keyword_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import subprocess
import sys

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from organizer_test import check, click_into, holiday_program, key, open_organizer, text_of  # noqa: E402

KEYWORD = "Seaside"
ROW_NAMES = ("", "1", "2", "3", "4", "5", "6", "7")


def keyword_row(client):
    """The suffix of the visible row that shows the keyword, or None."""
    for suffix in ROW_NAMES:
        label = client.find("KeywordMasterLabel" + suffix)
        if label and label["visible"] and label.get("text") == KEYWORD:
            return suffix
    return None


def run(args, work):
    with holiday_program(args, work) as started:
        client, click, process = started.client, started.click, started.process

        open_organizer(client, click, process)

        click_into(client, click, "ImageViewer", 20, 20)
        key("ctrl+a")
        h.wait_until(lambda: (lambda cells: len(cells) == 3 and all(c["selected"] for c in cells))(
            client.find("ImageViewer")["cells"]), 30, "the three photos selected", process)

        h.click_control(client, click, "KeywordEditButton")
        client.wait_visible("NewKeywordEdit", 30, process)
        h.click_control(client, click, "NewKeywordEdit")
        subprocess.run(["xdotool", "type", "--delay", "50", KEYWORD], check=True, timeout=60)
        h.wait_until(lambda: text_of(client, "NewKeywordEdit") == KEYWORD, 30, "the typed keyword", process)
        h.wait_until(lambda: client.find("NewKeywordButton")["enabled"], 30, "an enabled Create", process)
        h.click_control(client, click, "NewKeywordButton")
        h.wait_until(lambda: keyword_row(client) is not None, 30, "the keyword's row", process)
        check(text_of(client, "NewKeywordEdit") == "", "the box kept %r" % text_of(client, "NewKeywordEdit"))
        check(not client.find("NewKeywordButton")["enabled"], "Create is enabled on an empty box")

        suffix = keyword_row(client)
        count = "KeywordCountMasterLabel" + suffix
        h.wait_until(lambda: text_of(client, count) == "(3)", 60, "the row to count three photos", process)
        plus = client.find("KeywordAddMasterButton" + suffix)
        minus = client.find("KeywordRemoveMasterButton" + suffix)
        for name, button in (("+", plus), ("-", minus)):
            check(button["visible"] and (button["width"], button["height"]) == (16, 16),
                  "the row's %s is %sx%s" % (name, button["width"], button["height"]))
        check(plus["x"] + plus["width"] <= minus["x"], "the row's + and - overlap")
        # All three have it: "+" has nothing to add; "-" takes it from all three and the row goes.
        check(not plus["enabled"] and minus["enabled"], "+ enabled %s, - enabled %s" % (plus["enabled"], minus["enabled"]))
        h.click_control(client, click, "KeywordRemoveMasterButton" + suffix)
        h.wait_until(lambda: keyword_row(client) is None, 30, "the keyword's row to go", process)


def main():
    return h.test_main(run, prefix="woc-keyword-")


if __name__ == "__main__":
    sys.exit(main())
