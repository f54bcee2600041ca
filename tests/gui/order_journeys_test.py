"""Journeys of the order road in the built program under an X server (with_xvfb.py), with real X
input against the demo lab server (WIPE), on a copy of the demo data as in order_road_test.py.
One run carries three journeys, a second start the last one's end:

- The terms box on the order overview: a click in the middle of its two lines (not on its small
  box) ticks it.
- A disc order after a login: the customer logged in for an online order, goes back to the cart
  and orders on a disc instead; the address page shows the address of the account.
- The cart after a restart: the customer closes the program (the window manager's close, which
  these tests run without), answers the question with "Save" and names a file; the next start
  shows the cart again.

  order_journeys_test.py --program PATH --source-root DIR --labserver PATH --xclose PATH
                         [--xclick PATH]
"""

import os
import subprocess
import sys

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
import order_road_test as road  # noqa: E402

check = road.check
text_of = road.text_of

# The demo customer's address as the lab keeps it (order_road_test.py logs in as her).
ACCOUNT_FIELDS = (("FirstNameEdit", "Anna"), ("LastNameEdit", "Berg"), ("ZipEdit", "50667"))
SAVE_QUESTION = "Do you want to save the shopping cart contents?"


def visible(client, name):
    control = client.find(name)
    return bool(control and control["visible"] and control["width"] > 0)


def choose_mail(client, click, process):
    """Delivery by mail on the cart (no store to choose on the way)."""
    h.click_control(client, click, "ShippingCombo")
    subprocess.run(["xdotool", "key", "--delay", "100", "Up", "Return"], check=True, timeout=60)
    h.wait_until(lambda: text_of(client, "ShippingCombo") == "Mail", 30, "mail chosen", process)


def terms_box(client, click, type_text, process):
    """Cart, login, overview: the terms box ticked by a click in its middle."""
    road.cart_of_demo_prints(client, click, process)
    # The lab prices the cart by the way of delivery: the value with the cart's first choice.
    value = text_of(client, "OrderPriceLabel")
    choose_mail(client, click, process)
    h.click_control(client, click, "NextButton")
    road.follow_road(client, click, type_text, process, "WIPE", ["FrameOrderMain"], "FrameOrderOverview")
    box = client.wait_visible("FrameOrderOverview/SellingTermsCheckBox", 60, process)
    check(box["height"] >= 30, "the terms box is one line high: %s" % box)
    check(not box.get("checked"), "the terms box came ticked")
    x, y = box["x"] + box["width"] // 2, box["y"] + box["height"] // 2 + 4
    click(x, y)
    h.wait_until(lambda: client.find("FrameOrderOverview/SellingTermsCheckBox").get("checked"), 30,
                 "the terms box ticked by a click in its middle", process)
    return value


def disc_order_after_login(client, click, process):
    """From the overview back to the cart, the disc order chosen: the address page shows the
    account's address."""
    h.click_control(client, click, "XNFAction_OrderMain")
    h.wait_until(lambda: visible(client, "FrameOrderMain") and not visible(client, "FrameOrderOverview"), 60,
                 "the cart", process)
    h.click_control(client, click, "CDBurnAndSendRadio")
    h.wait_until(lambda: client.find("CDBurnAndSendRadio").get("checked"), 30, "the disc order chosen", process)
    h.wait_until(lambda: client.find("FrameOrderMain/NextButton")["enabled"], 60, "an enabled Next", process)
    h.click_control(client, click, "FrameOrderMain/NextButton")
    client.wait_visible("FrameEditDeliveryInfo", 120, process)
    for name, text in ACCOUNT_FIELDS:
        shown = text_of(client, "FrameEditDeliveryInfo/" + name)
        check(shown == text, "%s of the disc order's address: %r" % (name, shown))
    h.click_control(client, click, "FrameEditDeliveryInfo/OrderInfoBackButton")
    h.wait_until(lambda: visible(client, "FrameOrderMain") and not visible(client, "FrameEditDeliveryInfo"), 60,
                 "the cart again", process)
    h.wait_until(lambda: client.find("FrameOrderMain/NextButton")["enabled"], 60, "the cart ready again", process)


def main_window_id(client, process):
    """The X window titled as the main window: the close goes to it, not to whichever window of
    the program the search lists first."""
    titles = [w["title"] for w in client.request(cmd="windows")["windows"] if w["name"] == "MainForm"]
    if not titles:
        raise h.HarnessError("no main window to close")
    found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(process.pid), "--name", "."],
                           capture_output=True, text=True, timeout=60).stdout.split()
    for window in found:
        name = subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True,
                              timeout=60).stdout.rstrip("\n")
        if name == titles[0]:
            return window
    raise h.HarnessError("no window of the program titled %r among %s" % (titles[0], found))


def close_saving_the_cart(client, click, type_text, process, xclose, cart_file):
    """The window manager's close; the cart question answered "Save" and a file named."""
    subprocess.run([xclose, main_window_id(client, process)], check=True, timeout=60)
    try:
        client.wait_visible("FormInfoBox", 60, process)
    except h.HarnessError as error:
        shown = [(w["name"], w["title"]) for w in client.request(cmd="windows")["windows"] if w["visible"]]
        raise h.HarnessError("%s after the close; windows shown: %s" % (error, shown)) from error
    question = " ".join(shown_texts(client))
    check(SAVE_QUESTION in question, "the closing question: %r" % question[:300])
    h.click_control(client, click, "FormInfoBox/SaveButton")
    client.wait_visible("fileNameEdit", 60, process)
    road.fill(client, click, type_text, "fileNameEdit", cart_file, process)
    subprocess.run(["xdotool", "key", "--clearmodifiers", "Return"], check=True, timeout=60)
    try:
        process.wait(120)
    except subprocess.TimeoutExpired as error:
        raise h.HarnessError("the program did not end after the cart was saved") from error
    check(os.path.isfile(cart_file), "no cart file %s" % cart_file)


def shown_texts(client):
    return [t.get("text") or "" for t in client.request(cmd="texts")["texts"]]


def run(args, work):
    folder = h.prepare_program(args.program, args.source_root, work, socket_on=True)
    data = os.path.join(folder, "Data")
    lab = road.LabServer(args.labserver, work, data)
    try:
        road.point_data_at(data, lab.port, lab.certificate, "WIPE", False)
        home = h.prepare_home(work)
        h.demo_photo_folder(home, args.source_root)
        socket_path = os.path.join(work, "gui.sock")
        click = h.clicker(args.xclick)
        type_text = road.typer()
        cart_file = os.path.join(home, "Holiday prints.psc")

        process = h.start_program(folder, home, socket_path)
        try:
            client = h.Client(socket_path, process=process)
            client.wait_visible("MainForm", process=process)
            h.wait_until(lambda: client.find("MainForm")["enabled"], 120, "the enabled main window", process)
            value = terms_box(client, click, type_text, process)
            disc_order_after_login(client, click, process)
            close_saving_the_cart(client, click, type_text, process, args.xclose, cart_file)
            client.close()
        finally:
            errors = h.stop_program(process)
        h.check_clean_end(process, errors, "the first run")

        # The next start shows the cart saved when closing.
        if os.path.exists(socket_path):
            os.unlink(socket_path)
        with h.running_program(args, folder, home, socket_path) as program:
            h.click_control(program.client, program.click, "XNFAction_OrderMain")
            program.client.wait_visible("FrameOrderMain", 60, program.process)
            h.wait_until(lambda: program.client.find("FrameOrderMain/NextButton")["enabled"], 120,
                         "the saved cart's prints on the cart page", program.process)
            try:
                h.wait_until(lambda: text_of(program.client, "OrderPriceLabel") == value, 120,
                             "the saved cart's order value %r" % value, program.process)
            except h.HarnessError as error:
                raise h.HarnessError("%s (it reads %r)" % (error, text_of(program.client, "OrderPriceLabel"))) from error
    finally:
        lab.stop()


def add_arguments(parser):
    parser.add_argument("--labserver", required=True)
    parser.add_argument("--xclose", required=True)


def main():
    return h.test_main(run, add_arguments, prefix="woc-orderjourneys-")


if __name__ == "__main__":
    sys.exit(main())
