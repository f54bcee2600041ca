"""Hostile lab pages in the built program under an X server (with_xvfb.py): thirty tables nested in
1.5 kB whose end tags hide in attribute values, then 300 plainly nested tables. The start page's
link to the lab's information page, clicked with real X input, shows the short notice that the
page cannot be shown instead of laying it out (which never ended: the program stopped
answering); the program keeps answering and goes back to the start page; no sanitizer report.

  lab_page_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import sys

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from organizer_test import check  # noqa: E402

LINK = "XNFAction_Browse_Data_HTML_LabInfo_html"
NOTICE = "This page cannot be shown: it is nested too deeply."


def shown_texts(client):
    return [t.get("text") or "" for t in client.request(cmd="texts")["texts"]]


def run(args, work):
    folder = h.prepare_program(args.program, args.source_root, os.path.join(work, "on"), socket_on=True)
    page = os.path.join(folder, "Data", "HTML", "LabInfo.html")
    check(os.path.isfile(page), "no lab information page in the demo data")
    pages = [("<table title=\"</table>\"><tr><td title='</td></tr></table>'>" * 30, "</td></tr></table>" * 30),
             ("<table><tr><td>" * 300, "</td></tr></table>" * 300)]
    home = h.prepare_home(os.path.join(work, "on"))
    socket_path = os.path.join(work, "on", "gui.sock")
    process = h.start_program(folder, home, socket_path)
    try:
        client = h.Client(socket_path, process=process)
        client.wait_visible("MainForm", process=process)
        h.wait_until(lambda: client.find("MainForm")["enabled"], 60, "the enabled main window", process)
        click = h.clicker(args.xclick)

        for opening, closing in pages:
            with open(page, "w", encoding="utf-8") as out:
                out.write("<html><body>%s<p>Deep inside</p>%s</body></html>" % (opening, closing))
            client.wait_visible(LINK, 60, process)
            h.click_control(client, click, LINK)
            client.wait_visible("FrameBrowser", 60, process)
            h.wait_until(lambda: any(NOTICE in text for text in shown_texts(client)), 60, "the notice on the lab page",
                         process)
            check(not any("Deep inside" in text for text in shown_texts(client)), "the nested page was laid out")

            h.click_control(client, click, "XNFAction_Browse")
            h.wait_until(lambda: not (client.find("FrameBrowser") or {}).get("visible"), 60, "the start page again",
                         process)
        client.close()
    finally:
        errors = h.stop_program(process)
    h.check_clean_end(process, errors)


def main():
    return h.test_main(run, prefix="woc-labpage-")


if __name__ == "__main__":
    sys.exit(main())
