"""An online order whose upload was broken off by the end of the program goes on after the next
start, with real X input against the demo lab server (XTCI, the protocol that offers resuming),
on a copy of the demo data as in order_road_test.py.

  order_resume_test.py --program PATH --source-root DIR --labserver PATH [--xclick PATH]

The customer orders the demo prints to a store. The lab holds the upload's questions for the next
file, once before the first file and once after some files came, and while the second one waits
the session ends the program (SIGTERM, as a logout does). The lab then has the order declared but
not all its files. On the next start the program says that an aborted order was discovered; the
customer answers "Yes", the upload goes on where it stopped, the confirmation shows the order's
number, and the lab lists that order finished with every declared file. (The cart itself is not
kept: the program saves it only when the customer answers the closing question.)
"""

import os
import sys
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
import order_road_test as road  # noqa: E402

check = road.check
text_of = road.text_of

UPLOAD_QUESTION = "uploadctrl_request"
# The demo lab's words for the question.
RESUME_QUESTION = "is unfinished."


def post(lab, path, body=b""):
    url = "https://127.0.0.1:%d%s" % (lab.port, path)
    request = urllib.request.Request(url, data=body, method="POST")
    with urllib.request.urlopen(request, context=lab.context, timeout=60) as answer:
        return answer.read().decode("utf-8", "replace")


def lab_log(lab):
    return [line.strip() for line in lab.get("/control/xtci/log").splitlines() if line.strip()]


def orders(lab):
    """"<ord_id> <finished 0/1> <declared> <received>" a line."""
    return [line.split() for line in lab.get("/control/xtci/orders").splitlines() if line.strip()]


def visible(client, name):
    control = client.find(name)
    return bool(control and control["visible"] and control["width"] > 0)


def questions_asked(lab):
    return lab_log(lab).count(UPLOAD_QUESTION)


def order_until_upload_broken(client, click, lab, process):
    """The demo prints, picked up at a store, up to the upload; returns once the lab holds the question for a
    file after at least one file came."""
    type_text = road.typer()
    road.cart_of_demo_prints(client, click, process)
    h.click_control(client, click, "NextButton")
    page = road.follow_road(client, click, type_text, process, "XTCI", ["FrameOrderMain"], "FrameOrderOverview")
    # The first question for a file waits at the lab.
    post(lab, "/control/xtci/hold/" + UPLOAD_QUESTION)
    before = questions_asked(lab)
    road.pass_road_page(page, client, click, type_text, process, "XTCI")
    client.wait_visible("UploadFrame", 120, process)
    h.wait_until(lambda: questions_asked(lab) > before, 120, "the first question for a file", process)
    # Let it go and hold the next ones: the file asked for comes, the next question waits.
    asked = questions_asked(lab)
    post(lab, "/control/xtci/release")
    post(lab, "/control/xtci/hold/" + UPLOAD_QUESTION)
    h.wait_until(lambda: any(line.startswith("upload ") for line in lab_log(lab)), 120, "a file at the lab", process)
    h.wait_until(lambda: questions_asked(lab) > asked, 120, "the question for the next file", process)
    check(visible(client, "UploadFrame"), "the upload page gave way before the end")


def run(args, work):
    folder = h.prepare_program(args.program, args.source_root, work, socket_on=True)
    data = os.path.join(folder, "Data")
    lab = road.LabServer(args.labserver, work, data)
    try:
        road.point_data_at(data, lab.port, lab.certificate, "XTCI", False)
        home = h.prepare_home(work)
        h.demo_photo_folder(home, args.source_root)
        socket_path = os.path.join(work, "gui.sock")
        click = h.clicker(args.xclick)

        # The first run, ended by the session during the upload.
        process = h.start_program(folder, home, socket_path)
        try:
            client = h.Client(socket_path, process=process)
            client.wait_visible("MainForm", process=process)
            h.wait_until(lambda: client.find("MainForm")["enabled"], 120, "the enabled main window", process)
            order_until_upload_broken(client, click, lab, process)
            client.close()
        finally:
            errors = h.stop_program(process)
        check(process.returncode == 0, "the first run ended with %s:\n%s" % (process.returncode, errors))
        check("Sanitizer" not in errors and "runtime error" not in errors, "sanitizer report:\n" + errors)
        post(lab, "/control/xtci/release")
        broken = orders(lab)
        print("orders after the first run:", broken, flush=True)
        check(len(broken) == 1 and broken[0][1] == "0" and int(broken[0][3]) < int(broken[0][2]),
              "the lab has no broken-off order: %s" % broken)

        # The second run offers to go on.
        if os.path.exists(socket_path):
            os.unlink(socket_path)
        process = h.start_program(folder, home, socket_path)
        try:
            client = h.Client(socket_path, process=process)
            client.wait_visible("FormInfoBox", 120, process)
            question = text_of(client, "FormInfoBox/Browser") or ""
            check(RESUME_QUESTION in question, "the question at the start: %r" % question)
            # The splash gives way to the question: it covers neither it nor the resumed order.
            h.wait_until(lambda: "SplashForm" not in road.visible_windows(client), 30,
                         "the splash to give way to the question", process)
            h.click_control(client, click, "FormInfoBox/YesButton")
            h.wait_until(lambda: visible(client, "FrameOrderConfirmation"), 240, "the confirmation", process)
            number = h.wait_until(lambda: text_of(client, "OrderNumberLabel"), 60, "the order number", process)
            print("resumed order", number, flush=True)
            done = orders(lab)
            check(len(done) == 1 and done[0][1] == "1" and done[0][2] == done[0][3],
                  "the lab's orders after the resume: %s" % done)
            check(done[0][0] in number.split(", "), "the confirmation names %r, the lab %s" % (number, done[0][0]))
            h.click_control(client, click, "FrameOrderConfirmation/OKButton")
            client.wait_visible("XNFAction_ViewGroup_Prints", 120, process)
            check(road.visible_windows(client) == ["MainForm"], "windows in the way: %s" % road.visible_windows(client))
            client.close()
        finally:
            errors = h.stop_program(process)
        check(process.returncode == 0, "the second run ended with %s:\n%s" % (process.returncode, errors))
        check("Sanitizer" not in errors and "runtime error" not in errors, "sanitizer report:\n" + errors)
    finally:
        lab.stop()


def add_arguments(parser):
    parser.add_argument("--labserver", required=True)


def main():
    return h.test_main(run, add_arguments, prefix="woc-resume-")


if __name__ == "__main__":
    sys.exit(main())
