"""The organizer's keywords in the built program under an X server (with_xvfb.py), with real X input
only: with three photos selected, a keyword typed into the Edit page's box and created is given to
them and shows as a row counting them, the box empties and "Create" waits for the next text; the
row's "+" and "-" are whole 16-pixel pictures side by side, "+" idle (all have it), and "-" takes
the keyword from the three photos, so its row goes. Given to the first photo alone (Enter in the
box), the keyword shows on the View page's filter beside the photos without one: "None" unchecks
both and empties the picture view, each entry's check box shows or hides the photos it stands for, "All" checks
both and shows all three. A click on the keyword's row opens the rename dialog with it; a new
text typed and confirmed replaces it in the row and in the photo's file. With all three selected,
the row's "+" gives it to the two without it and then idles; no sanitizer report.

  keyword_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import subprocess
import sys

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from organizer_test import PHOTOS, check, click_into, holiday_program, key, open_organizer, text_of  # noqa: E402

KEYWORD = "Seaside"
NO_KEYWORD = "Photos without a keyword (%d)"
RENAMED = "Lagoon"
ROW_NAMES = ("", "1", "2", "3", "4", "5", "6", "7")


def keyword_row(client, keyword=KEYWORD):
    """The suffix of the visible row that shows the keyword, or None."""
    for suffix in ROW_NAMES:
        label = client.find("KeywordMasterLabel" + suffix)
        if label and label["visible"] and label.get("text") == keyword:
            return suffix
    return None


def shown_photos(client):
    return sorted(os.path.basename(c["file"]) for c in client.find("ImageViewer")["cells"])


def filter_entries(client):
    """The keyword filter's entries by caption."""
    return {item["text"]: item for item in (client.find("KeywordFilterBox") or {}).get("items", [])}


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

        # The keyword for the first photo alone; the View page's filter then lists it beside the
        # photos without one, and shows the photos its checked entries pass.
        first = client.find("ImageViewer")["cells"][0]
        click(first["x"] + first["width"] // 2, first["y"] + first["height"] // 2)
        h.wait_until(lambda: [c["selected"] for c in client.find("ImageViewer")["cells"]] == [True, False, False], 30,
                     "the first photo alone selected", process)
        h.click_control(client, click, "NewKeywordEdit")
        subprocess.run(["xdotool", "type", "--delay", "50", KEYWORD], check=True, timeout=60)
        h.wait_until(lambda: client.find("NewKeywordButton")["enabled"], 30, "an enabled Create", process)
        # Enter in the box creates it as Create does.
        key("Return")
        h.wait_until(lambda: keyword_row(client) is not None, 30, "the keyword's row for one photo", process)
        h.click_control(client, click, "KeywordViewButton")
        client.wait_visible("KeywordFilterBox", 30, process)
        entries = {NO_KEYWORD % 2: False, "%s (1)" % KEYWORD: False}
        h.wait_until(lambda: filter_entries(client).keys() == entries.keys(), 30,
                     "the filter's entries %s (it lists %s)" % (list(entries), filter_entries(client)), process)
        # (what the customer does, the entries then checked, the photos then shown)
        for step, checked, shown in (
                ("SelNoneButton", (), ()),
                ("%s (1)" % KEYWORD, ("%s (1)" % KEYWORD,), PHOTOS[:1]),
                (NO_KEYWORD % 2, tuple(entries), PHOTOS),
                (NO_KEYWORD % 2, ("%s (1)" % KEYWORD,), PHOTOS[:1]),
                ("SelAllButton", tuple(entries), PHOTOS)):
            if step in entries:
                entry = filter_entries(client)[step]
                # The entry's check box, at the row's left.
                click(entry["x"] + 8, entry["y"] + entry["height"] // 2)
            else:
                h.click_control(client, click, step)
            want = {text: text in checked for text in entries}
            h.wait_until(lambda: {t: e["checked"] for t, e in filter_entries(client).items()} == want, 30,
                         "the entries checked as %s after %s (%s)" % (want, step, filter_entries(client)), process)
            h.wait_until(lambda: shown_photos(client) == sorted(shown), 30, "%s shown after %s (%s shown)"
                         % (list(shown), step, shown_photos(client)), process)

        # A click on the keyword's row opens the rename dialog with the keyword; the new text, typed
        # and confirmed, replaces it in the photo's file and in the row.
        h.click_control(client, click, "KeywordEditButton")
        h.wait_until(lambda: keyword_row(client) is not None, 30, "the keyword's row on the Edit page", process)
        h.click_control(client, click, "KeywordMasterLabel" + keyword_row(client))
        client.wait_visible("RenameKeywordDialog", 30, process)
        h.wait_until(lambda: text_of(client, "RenameKeywordDialog/KeywordEdit") == KEYWORD, 30,
                     "the keyword in the rename dialog (%r)" % text_of(client, "RenameKeywordDialog/KeywordEdit"), process)
        h.click_control(client, click, "RenameKeywordDialog/KeywordEdit")
        key("ctrl+a")
        subprocess.run(["xdotool", "type", "--delay", "50", RENAMED], check=True, timeout=60)
        h.wait_until(lambda: text_of(client, "RenameKeywordDialog/KeywordEdit") == RENAMED, 30, "the new text", process)
        h.click_control(client, click, "RenameKeywordDialog/OKButton")
        h.wait_until(lambda: not (client.find("RenameKeywordDialog") or {}).get("visible"), 30, "the dialog to close",
                     process)
        h.wait_until(lambda: keyword_row(client, RENAMED) is not None and keyword_row(client) is None, 30,
                     "the row renamed %s" % RENAMED, process)
        photo = os.path.join(started.home, "Pictures", "Holiday", PHOTOS[0])
        h.wait_until(lambda: RENAMED.encode() in h.content_of(photo) and KEYWORD.encode() not in h.content_of(photo), 30,
                     "the photo's file to carry %s in place of %s" % (RENAMED, KEYWORD), process)

        # All three selected, of which one carries the keyword: the row's "+" gives it to the other
        # two and then has nothing left to add.
        click_into(client, click, "ImageViewer", 20, 20)
        key("ctrl+a")
        suffix = keyword_row(client, RENAMED)
        h.wait_until(lambda: text_of(client, "KeywordCountMasterLabel" + suffix) == "(1)", 30,
                     "the row to count one of the three (%r)" % text_of(client, "KeywordCountMasterLabel" + suffix), process)
        h.wait_until(lambda: client.find("KeywordAddMasterButton" + suffix)["enabled"], 30, "an enabled +", process)
        h.click_control(client, click, "KeywordAddMasterButton" + suffix)
        h.wait_until(lambda: keyword_row(client, RENAMED) is not None, 30, "the renamed row", process)
        suffix = keyword_row(client, RENAMED)
        h.wait_until(lambda: text_of(client, "KeywordCountMasterLabel" + suffix) == "(3)", 60,
                     "the row to count all three (%r)" % text_of(client, "KeywordCountMasterLabel" + suffix), process)
        check(not client.find("KeywordAddMasterButton" + suffix)["enabled"], "+ enabled when all three have it")
        for name in PHOTOS:
            h.wait_until(lambda: RENAMED.encode() in h.content_of(os.path.join(started.home, "Pictures", "Holiday", name)),
                         30, "%s to carry %s" % (name, RENAMED), process)


def main():
    return h.test_main(run, prefix="woc-keyword-")


if __name__ == "__main__":
    sys.exit(main())
