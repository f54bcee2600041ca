"""Every text the customer reads on the pages and dialogs that scripts/screenshots reaches, checked
in the built program on a copy of the demo data under an X server (with_xvfb.py). The steps are
those of the screenshots (scripts/screenshot_steps.txt), without the pictures; after each step the
test socket lists the texts the shown windows show, and a text fails when it

  - still holds a placeholder: "???" (a price or value not known), "{" (a tag not expanded),
    "%1" or "%s" (a format not filled);
  - holds a German word of a short list in the English demo;
  - is a key rather than a text (one word of joined capitalised words, "ZipCode"), list column
    captions included;
  - is cut by its own label or button, or by its list or tree: a row scrolled sideways past the
    start of its name, running off the view's edge, or cut to an ellipsis;
  - is a row of a list or tree that shows no name at all (a folder as a bare icon).
The texts include what the text boxes hold (a title the program proposes) and every row the
lists and folder trees show.

A text the program fills in after the page shows is waited for (the start page's "from" price
comes with the reload at the end of the start; the start page's product group button must be
shown then too: the first step waits for it).

  render_texts_test.py --program PATH --source-root DIR [--xclick PATH] [--steps FILE] [--only PNG,...]
                      [--labserver PATH]
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
import screenshots as shots  # noqa: E402

PLACEHOLDERS = ("???", "{", "%1", "%s")
# A text that is one word of joined capitalised words is a program key shown as it is ("ZipCode").
RAW_KEY = re.compile(r"[A-Z][a-z]+(?:[A-Z][a-z]+)+")
GERMAN = re.compile(r"(?<!\w)(und|akzeptieren|Sie|Bitte|Öffnen|Löschen|Frau|Herr|Deutschland)(?!\w)")
# One spelling in the English demo: "photo book" and "JPEG 2000", as the lab's own texts write them.
SPELLING = re.compile(r"(?<!\w)(Photobooks?|photobooks?|JPG ?2000)(?!\w)")


def faults_of(entry):
    text = entry.get("text", "")
    faults = ["holds " + p for p in PLACEHOLDERS if p in text]
    faults += ["German word " + m.group(1) for m in GERMAN.finditer(text)]
    faults += ["spelled " + m.group(1) for m in SPELLING.finditer(text)]
    if RAW_KEY.fullmatch(text.strip()):
        faults.append("a key, not a text")
    if entry.get("clipped"):
        faults.append("cut by its control")
    if entry.get("unnamed"):
        faults.append("a row shown without its name")
    return faults


def shown_faults(texts, png):
    faults, seen = [], set()
    for entry in texts:
        key = (entry.get("window"), entry.get("name"), entry.get("text"), entry.get("unnamed"))
        if key in seen:
            continue
        seen.add(key)
        for fault in faults_of(entry):
            faults.append("%s: %s/%s (%s) %r: %s" % (png, entry.get("window"), entry.get("name"), entry.get("class"),
                                                     entry.get("text")[:120], fault))
    return faults


def run(args, work):
    steps = shots.read_steps(args.steps)
    if args.only:
        wanted = set(args.only.split(","))
        unknown = wanted - {step[0] for step in steps}
        if unknown:
            raise h.HarnessError("no step " + ", ".join(sorted(unknown)))
    folder, lab = shots.prepare_walk(args, work)
    home = shots.prepare_walk_home(work, args.source_root)
    socket_path = os.path.join(work, "gui.sock")
    process = h.start_program(folder, home, socket_path, prefix=shots.customer_rights())
    failures = []
    try:
        client = h.Client(socket_path, process=process)
        client.wait_visible("MainForm", process=process)
        h.wait_until(lambda: client.find("MainForm")["enabled"], 120, "the enabled main window", process)
        click = None
        for png, step, wait, _shot, after in steps:
            if click is None and shots.needs_clicks(step, after):
                click = h.clicker(args.xclick)
            if step.startswith("restart:"):
                spec, _, step = step.partition("&")
                client.close()
                process, client = shots.restart(process, (folder, home, socket_path, lab), spec.partition(":")[2])
                step = step or "-"
            shots.perform(client, click, step, process, (folder, home, socket_path, lab))
            shots.wait_for(client, wait, process)
            shots.wait_idle(client, process, 120, wait)
            if not args.only or png in wanted:
                found, last = [], [None]

                def settled():
                    # The same texts twice, the event loop come round between: a page that
                    # places what it lays out while painting has painted.
                    texts = client.request(cmd="texts")["texts"]
                    found[:] = shown_faults(texts, png)
                    same, last[0] = texts == last[0], texts
                    return same and not found

                # A text the program fills in after the page shows (the start page's prices
                # after the start's reload) is waited for; what is still wrong then fails.
                try:
                    h.wait_until(settled, 30, "the texts of " + png, process)
                except h.HarnessError:
                    failures.extend(found)
            shots.perform(client, click, after, process, (folder, home, socket_path, lab))
        client.close()
    finally:
        h.stop_program(process)
        if lab:
            lab.stop()
    for failure in failures:
        print(failure, flush=True)
    if failures:
        raise h.HarnessError("%d texts fail" % len(failures))


def add_arguments(parser):
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--steps", default=os.path.join(root, "scripts", "screenshot_steps.txt"))
    parser.add_argument("--labserver", help="the demo lab server the order road's steps need")
    parser.add_argument("--only", help="check only these steps (PNG names, comma-separated); all run")


if __name__ == "__main__":
    sys.exit(h.test_main(run, add_arguments, prefix="woc-texts-"))
