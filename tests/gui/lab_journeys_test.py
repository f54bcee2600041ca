"""Two journeys of a customer in one start of the built program under an X server (with_xvfb.py),
with real X input, the program's lab being the demo lab server (WIPE) on 127.0.0.1:

- The lab's information page ("About our lab" on the start page): its link to the prices page
  shows that page of the lab's own files, and its mail link goes to the desktop's mail program
  (here a stand-in for the desktop's opener on the program's PATH, which notes what it is given).
- The lab's limit of pieces of a group (max_products_count, set to 10 in this run's data): twelve
  photos added as prints give ten and the limit's message; "Adjust all" to three each is refused
  with the same message; the prints page, which holds the ten prints, still opens from the
  navigation bar.

  lab_journeys_test.py --program PATH --source-root DIR --labserver PATH [--xclick PATH]
"""

import os
import re
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
import order_road_test as road  # noqa: E402

ABOUT_LINK = "XNFAction_Browse_Data_HTML_LabInfo_html"
PRICES_HREF = "Browse({Data}\\Details.xnf)"
MAIL_ADDRESS = "mailto:service@quelmo-lab.example"
PIECE_LIMIT = 10
LIMIT_TEXT = "With Prints you can order a maximum of %d pieces." % PIECE_LIMIT
PHOTO_FOLDER = ("home", "Pictures", "Holiday")


def check(condition, text):
    if not condition:
        raise h.HarnessError(text)


def text_of(client, name):
    control = client.find(name)
    return control.get("text") if control else None


def shown_texts(client):
    return [t.get("text") or "" for t in client.request(cmd="texts")["texts"]]


def desktop_opener(work):
    """A stand-in for the desktop's opener (xdg-open), first on the program's PATH: it notes every
    address it is given, one a line. Returns the file of the notes."""
    folder = os.path.join(work, "desktop")
    os.makedirs(folder)
    notes = os.path.join(work, "opened.txt")
    script = os.path.join(folder, "xdg-open")
    with open(script, "w", encoding="utf-8") as out:
        out.write('#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\n' % notes)
    os.chmod(script, 0o755)
    os.environ["PATH"] = folder + os.pathsep + os.environ.get("PATH", "")
    return notes


def limit_pieces(data, limit):
    path = os.path.join(data, "AppIni.dat")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text, count = re.subn(r'(<value id="max_products_count">)[^<]*(</value>)', r"\g<1>%d\g<2>" % limit, text)
    check(count == 1, "no max_products_count in the demo data")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def holiday_photos(home, source_root, count):
    """The customer's folder of `count` photos (copies of the demo's first sample photo)."""
    samples = os.path.join(source_root, "data", "Samples", "Demo-files")
    first = sorted(name for name in os.listdir(samples) if name.lower().endswith(".jpg"))[0]
    folder = os.path.join(home, *PHOTO_FOLDER[1:])
    os.makedirs(folder)
    for i in range(count):
        shutil.copyfile(os.path.join(samples, first), os.path.join(folder, "holiday%02d.jpg" % i))


def click_link(client, click, browser, href, process):
    def link():
        for found in (client.find(browser) or {}).get("links", []):
            if found["href"] == href:
                return found
        return None
    found = h.wait_until(link, 60, "the link %s on the page" % href, process)
    click(found["x"], found["y"])


def answer_limit_message(client, click, process):
    """The limit's message shows; OK closes it."""
    client.wait_visible("FormInfoBox", 120, process)
    check(any(LIMIT_TEXT in text for text in shown_texts(client)), "the limit's message: %s" %
          [t for t in shown_texts(client) if "maximum" in t])
    h.click_control(client, click, "FormInfoBox/OKButton")
    h.wait_until(lambda: not (client.find("FormInfoBox") or {}).get("visible"), 30, "the message to close", process)


def prints_sum(client):
    return text_of(client, "PriceLabel") or ""


def lab_page_links(client, click, process, notes):
    client.wait_visible(ABOUT_LINK, 60, process)
    h.click_control(client, click, ABOUT_LINK)
    client.wait_visible("FrameBrowser", 60, process)
    click_link(client, click, "FrameBrowser/Browser", PRICES_HREF, process)
    h.wait_until(lambda: (client.find("FrameBrowser") or {}).get("visible") is False, 60, "the prices page", process)
    h.wait_until(lambda: any(t == "Prices and products" for t in shown_texts(client)), 60,
                 "the prices page's title", process)
    check(not any("could not be read" in t for t in shown_texts(client)), "the prices page was not read")

    h.click_control(client, click, "XNFAction_Browse")
    client.wait_visible(ABOUT_LINK, 60, process)
    h.click_control(client, click, ABOUT_LINK)
    client.wait_visible("FrameBrowser", 60, process)
    click_link(client, click, "FrameBrowser/Browser", MAIL_ADDRESS, process)
    opened = h.wait_until(lambda: h.content_of(notes).decode("utf-8", "replace").split(), 60,
                          "the mail program to be asked", process)
    check(opened == [MAIL_ADDRESS], "the desktop was given %s" % opened)


def piece_limit(client, click, process):
    before = h.open_prints_page(client, click, process)
    h.add_folder_as_prints(client, click, process, PHOTO_FOLDER)
    answer_limit_message(client, click, process)
    h.wait_until(lambda: prints_sum(client) != before and prints_sum(client).startswith("Sum: %d " % PIECE_LIMIT),
                 120, "the ten prints in the sum", process)

    # Adjust all: three of each would make thirty.
    h.click_control(client, click, "ApplyQuantityEdit")
    # The edit holds "-" (no quantity): the 3 replaces it selected.
    subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+a"], check=True, timeout=60)
    subprocess.run(["xdotool", "type", "--delay", "50", "3"], check=True, timeout=60)
    h.wait_until(lambda: (client.find("ApplyButton") or {}).get("enabled"), 30,
                 "an enabled OK of Adjust all (the quantity reads %r)" % text_of(client, "ApplyQuantityEdit"), process)
    h.click_control(client, click, "ApplyButton")
    answer_limit_message(client, click, process)
    h.wait_until(lambda: prints_sum(client).startswith("Sum: %d " % PIECE_LIMIT), 60, "still ten pieces", process)

    # The page that holds the prints opens again from the navigation bar.
    h.click_control(client, click, "XNFAction_Browse")
    h.wait_until(lambda: not (client.find("FrameSetupPrints") or {}).get("visible"), 60, "the start page", process)
    h.click_control(client, click, "XNFAction_ViewGroup_Prints")
    client.wait_visible("FrameSetupPrints", 60, process)
    check(not (client.find("FormInfoBox") or {}).get("visible"), "the prints page was refused")
    check(prints_sum(client).startswith("Sum: %d " % PIECE_LIMIT), "the prints page's sum: %r" % prints_sum(client))


def run(args, work):
    notes = desktop_opener(work)
    folder = h.prepare_program(args.program, args.source_root, os.path.join(work, "on"), socket_on=True)
    data = os.path.join(folder, "Data")
    limit_pieces(data, PIECE_LIMIT)
    lab = road.LabServer(args.labserver, work, data)
    try:
        road.point_data_at(data, lab.port, lab.certificate, "WIPE", False)
        home = h.prepare_home(os.path.join(work, "on"))
        holiday_photos(home, args.source_root, PIECE_LIMIT + 2)
        with h.running_program(args, folder, home, os.path.join(work, "on", "gui.sock")) as program:
            lab_page_links(program.client, program.click, program.process, notes)
            piece_limit(program.client, program.click, program.process)
    finally:
        lab.stop()


def add_arguments(parser):
    parser.add_argument("--labserver", required=True)


def main():
    return h.test_main(run, add_arguments, prefix="woc-journeys-")


if __name__ == "__main__":
    sys.exit(main())
