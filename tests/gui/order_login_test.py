"""The login page's help for a customer who forgot the password, with real X input against the
demo lab server (WIPE): the built program under an X server (with_xvfb.py) on a copy of the demo
data that names a lab server of its own, as in order_road_test.py.

  order_login_test.py --program PATH --source-root DIR --labserver PATH [--xclick PATH] [--update-list]

The customer asked to be asked about updates at every start: the start asks, the customer answers
"Yes", the lab is asked and has nothing new, and the program says that it is up to date.
From the priced cart to the login page; the customer types the login, clicks "I forgot my
password", sees the dialog with the address the password goes to, and OK: the lab is asked for a
new password once, the dialog closes and a notice names the address the password goes to; its
OK leaves the login page as it was.
--update-list: the lab has a newer program, which the login's update check offers in the update list: a click on
the item's title, size or picture collapses it when expanded and expands it (its details shown,
the row taller) when collapsed; Cancel leaves the list.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
import order_road_test as road  # noqa: E402
import screenshots  # noqa: E402

check = road.check
text_of = road.text_of


def visible(client, name):
    control = client.find(name)
    return bool(control and control["visible"] and control["width"] > 0)


STARTUP_QUESTION = "Do you want to search for updates now?"
UP_TO_DATE = "No program-update found."


def asked_at_start(home):
    """The customer chose to be asked about updates at every start."""
    registry = os.path.join(home, ".config", "photoorder", "registry.ini")
    with open(registry, encoding="utf-8") as f:
        text = f.read()
    check("CustomUpdateAtStartupMode=0" in text, "no start-up update choice in the home: %r" % text)
    with open(registry, "w", encoding="utf-8") as f:
        f.write(text.replace("CustomUpdateAtStartupMode=0", "CustomUpdateAtStartupMode=1"))


def box_text(client):
    return (text_of(client, "FormInfoBox/Browser") or "") if visible(client, "FormInfoBox") else ""


def up_to_date_at_start(client, click, lab, process):
    """The start's question answered "Yes" (the question is a window of its own over the starting
    program, clicked like any other): the lab is asked and the program says it is up to date."""
    h.wait_until(lambda: STARTUP_QUESTION in box_text(client), 240, "the start-up update question", process)
    asked = lab.get("/control/log").count("/update")
    h.click_control(client, click, "FormInfoBox/YesButton")
    h.wait_until(lambda: UP_TO_DATE in box_text(client), 240, "the program to say it is up to date (%r shown)"
                 % box_text(client), process)
    check(lab.get("/control/log").count("/update") > asked, "up to date without asking the lab")
    h.click_control(client, click, "FormInfoBox/OKButton")
    h.wait_until(lambda: not visible(client, "FormInfoBox"), 60, "the answer to close", process)


def new_password_requests(lab):
    return lab.get("/wipe/control/actions").split().count("requestNewPassword")


def forgotten_password(client, click, type_text, lab, process):
    client.wait_visible("FrameLogin", 240, process)
    road.fill(client, click, type_text, "EMailEdit", road.DEMO_LOGIN, process)
    h.click_control(client, click, "FrameLogin/ForgotButton")
    client.wait_visible("ForgotPwdFrame", 60, process)
    check(text_of(client, "ForgotPwdFrame/NoQuestionEmailLabel") == road.DEMO_LOGIN,
          "the address the password goes to: %r" % text_of(client, "ForgotPwdFrame/NoQuestionEmailLabel"))
    check(new_password_requests(lab) == 0, "the lab was asked before OK")
    h.click_control(client, click, "ForgotPwdFrame/OKButton")
    h.wait_until(lambda: new_password_requests(lab) == 1, 60, "the lab to be asked for a new password", process)
    h.wait_until(lambda: not visible(client, "ForgotPwdFrame"), 60, "the dialog to close", process)
    # The customer is told where the password goes.
    client.wait_visible("FormInfoBox", 60, process)
    notice = h.wait_until(lambda: text_of(client, "FormInfoBox/Browser"), 30, "the notice's text", process)
    check("new password" in notice and road.DEMO_LOGIN in notice, "the notice: %r" % notice)
    h.click_control(client, click, "FormInfoBox/OKButton")
    h.wait_until(lambda: not visible(client, "FormInfoBox"), 30, "the notice to close", process)
    check(not visible(client, "ForgotPwdFrame"), "the dialog open again")
    check(new_password_requests(lab) == 1, "the lab was asked %d times" % new_password_requests(lab))
    check(visible(client, "FrameLogin"), "the login page gone")
    check(road.visible_windows(client) == ["MainForm"], "windows in the way: %s" % road.visible_windows(client))


# The parts of the update item clicked in turn: each click expands a collapsed item (its details
# shown, the row taller) and collapses an expanded one.
ITEM_PARTS = ("UpdateTitelLabel", "UpdateSizeLabel", "UpdateImage", "UpdateTitelLabel")


def update_list(client, click, type_text, process):
    road.fill(client, click, type_text, "PasswordEdit", road.DEMO_PASSWORD, process)
    h.click_control(client, click, "FrameLogin/LoginButton")
    client.wait_visible("OnlineUpdateDialog", 240, process)
    # The lab offers one item, the newer program.
    item = "OnlineUpdateDialog/Item0"
    h.wait_until(lambda: visible(client, item + "/UpdateTitelLabel"), 60, "the update item", process)

    def form():
        return visible(client, item + "/UpdateDetailsLabel"), client.find(item)["height"]
    expanded, height = form()
    for part in ITEM_PARTS:
        h.click_control(client, click, item + "/" + part)

        def toggled():
            now, now_height = form()
            return now != expanded and (now_height > height) == now
        h.wait_until(toggled, 30, "the item %s after a click on %s (%s)" % (
            "collapsed" if expanded else "expanded", part, form()), process)
        expanded, height = form()
    h.click_control(client, click, "OnlineUpdateDialog/CancelButton")
    h.wait_until(lambda: not visible(client, "OnlineUpdateDialog"), 60, "the update list to close", process)


def drive(args, client, click, lab, process):
    type_text = road.typer()
    road.cart_of_demo_prints(client, click, process)
    h.click_control(client, click, "FrameOrderMain/NextButton")
    forgotten_password(client, click, type_text, lab, process)
    if args.update_list:
        update_list(client, click, type_text, process)


def run(args, work):
    def adjust_data(data, lab):
        road.point_data_at(data, lab.port, lab.certificate, "WIPE", False)
        if args.update_list:
            with open(lab.update_set, "a", encoding="utf-8") as f:
                f.write(screenshots.NEWER_PROGRAM)
    # With a newer program at the lab the start would offer it: only the lab with nothing new asks.
    road.run_on_lab(args, work, adjust_data, lambda client, click, lab, process: drive(args, client, click, lab, process),
                    adjust_home=None if args.update_list else asked_at_start,
                    at_start=None if args.update_list else up_to_date_at_start)


def add_arguments(parser):
    parser.add_argument("--labserver", required=True)
    parser.add_argument("--update-list", action="store_true", help="the lab offers a newer program")
    parser.add_argument("--screenshot-on-failure", metavar="PNG")


def main():
    return h.test_main(run, add_arguments, prefix="woc-login-")


if __name__ == "__main__":
    sys.exit(main())
