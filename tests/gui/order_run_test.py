"""Several orders in one run of the program against the demo lab server (WIPE), with real X input,
as a customer meets them after the first order: the built program under an X server
(with_xvfb.py) on a copy of the demo data that names a lab server of its own, as in
order_road_test.py.

  order_run_test.py --program PATH --source-root DIR --labserver PATH [--xclick PATH]

On the way:
- the cart's pencil of the prints row opens the prints page; F1 there opens the help on the
  prints topic; the cart button leads back;
- the first order, at a store of the lab's list: the overview of the unchanged cart shows no
  notice of changed prices and offers "Edit user account" (the lab keeps no separate account
  data); its Back leads to the store search, whose Next leads to the overview again; the order
  then completes;
- the second order of the run, by mail: while the customer is on the cart the lab raises the
  price of the prints' format; the login succeeds (it asked the lab for the store of the first
  order by a wrong id before); the overview names the price change and shows the new price; its
  Back leads the logged-in customer to the login page, not to an address form, and the next
  overview keeps the new price without the notice; while a file is on its way the customer
  cancels the upload and answers "Yes": the upload stops, the lab has no finished second order,
  and the program shows the cart again.
"""

import os
import subprocess
import sys
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
import order_road_test as road  # noqa: E402

check = road.check
text_of = road.text_of

PRINTS_TOPIC = "Ordering prints"
# The cart's controls, named below their page: the pages of the first order stay made, with
# controls of the same names.
CART_NEXT = "FrameOrderMain/NextButton"
CART_DELIVERY = "FrameOrderMain/ShippingCombo"
PRICE_NOTICE = "Due to price changes"
# The lab's product of the demo prints' format (data/XChg.dat), the price it changes to in cents
# and the summary's words for that unit price.
PRINTS_PRODUCT = 1010
CHANGED_PRICE = 29
CHANGED_PRICE_TEXT = "0.29 €* each:"


def post(lab, path):
    url = "https://127.0.0.1:%d%s" % (lab.port, path)
    request = urllib.request.Request(url, data=b"", method="POST")
    with urllib.request.urlopen(request, context=lab.context, timeout=60) as answer:
        return answer.read().decode("utf-8", "replace")


def finished_orders(lab):
    return lab.get("/wipe/control/actions").split().count("finishOrder")


def uploads(lab):
    return len([line for line in lab.get("/wipe/control/uploads").splitlines() if line.strip()])


def visible(client, name):
    control = client.find(name)
    return bool(control and control["visible"] and control["width"] > 0)


def key(name):
    subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True, timeout=60)


def pencil_and_help(client, click, process):
    """On the cart: the prints row's pencil opens the prints page, F1 there its help topic."""
    h.click_control(client, click, "FrameOrderMain/SetupButton")
    client.wait_visible("FrameSetupPrints", 60, process)
    h.wait_until(lambda: not visible(client, "FrameOrderMain"), 60, "the cart page to give way", process)
    # The page has the keyboard once the customer clicked into it.
    h.click_control(client, click, "PrintCartLabel")
    key("F1")
    client.wait_visible("HelpFrame", 60, process)
    h.wait_until(lambda: text_of(client, "HelpFrame/TopicTreeView") == PRINTS_TOPIC, 30,
                 "the prints topic (%r shown)" % text_of(client, "HelpFrame/TopicTreeView"), process)
    h.click_control(client, click, "HelpFrame/CloseButton")
    h.wait_until(lambda: not visible(client, "HelpFrame"), 30, "the help to close", process)
    h.click_control(client, click, "FrameSetupPrints/CartButton")
    client.wait_visible("FrameOrderMain", 60, process)
    h.wait_until(lambda: client.find(CART_NEXT)["enabled"], 120, "an enabled Next on the cart", process)


def answer_box(client, click, process, button):
    client.wait_visible("FormInfoBox", 60, process)
    h.click_control(client, click, "FormInfoBox/" + button)
    h.wait_until(lambda: not visible(client, "FormInfoBox"), 30, "the question to close", process)


def to_overview(client, click, type_text, process, seen):
    """From the cart's Next (or the overview's Back) to the overview. A page the road passed
    may stay shown beneath the later ones: the caller names those in `seen`."""
    seen.append(road.follow_road(client, click, type_text, process, "WIPE", seen, "FrameOrderOverview"))
    # The summary is built on entry.
    h.wait_until(lambda: text_of(client, "FrameOrderOverview/ConfirmHTMLView"), 60, "the order summary", process)


def first_order(client, click, type_text, lab, process):
    check(text_of(client, CART_DELIVERY) == road.PRESELECTED_DELIVERY,
          "the delivery preselected: %r" % text_of(client, CART_DELIVERY))
    h.click_control(client, click, CART_NEXT)
    h.wait_until(lambda: not visible(client, "FrameOrderMain"), 120, "the cart to give way", process)
    seen = ["FrameOrderMain"]
    to_overview(client, click, type_text, process, seen)
    check("FrameStoreSearch" in seen, "no store search on a pickup order: %s" % seen)
    summary = text_of(client, "FrameOrderOverview/ConfirmHTMLView")
    check(PRICE_NOTICE not in summary, "a price notice on an unchanged cart: %r" % summary)
    first_summary = summary
    check(visible(client, "FrameOrderOverview/ShippingProfileButton"), "no Edit user account")

    # Back on a pickup order leads to the store search, whose Next (the chosen store kept)
    # leads to the overview again.
    h.click_control(client, click, "FrameOrderOverview/OrderInfoBackButton")
    h.wait_until(lambda: visible(client, "FrameStoreSearch") and not visible(client, "FrameOrderOverview"), 60,
                 "the store search after Back", process)
    h.wait_until(lambda: client.find("FrameStoreSearch/NextButton")["enabled"], 30, "the chosen store kept", process)
    h.click_control(client, click, "FrameStoreSearch/NextButton")
    h.wait_until(lambda: visible(client, "FrameOrderOverview") and not visible(client, "FrameStoreSearch"), 60,
                 "the overview after the store search", process)
    h.wait_until(lambda: text_of(client, "FrameOrderOverview/ConfirmHTMLView"), 60, "the order summary", process)

    road.pass_road_page("FrameOrderOverview", client, click, type_text, process, "WIPE")
    seen.append("UploadFrame")
    page = road.current_page(client, process, seen)
    check(page == "FrameOrderConfirmation", "after the upload: %s" % page)
    number = h.wait_until(lambda: text_of(client, "OrderNumberLabel"), 60, "the order number", process)
    print("first order", number, flush=True)
    check(finished_orders(lab) == 1, "the lab finished %d orders" % finished_orders(lab))
    h.click_control(client, click, "FrameOrderConfirmation/OKButton")
    client.wait_visible("XNFAction_ViewGroup_Prints", 120, process)
    return first_summary


def second_order_cancelled(client, click, type_text, lab, process, first_summary):
    h.click_control(client, click, "XNFAction_OrderMain")
    client.wait_visible("FrameOrderMain", 60, process)
    h.wait_until(lambda: client.find(CART_NEXT)["enabled"], 120, "an enabled Next on the cart", process)
    # Mail, the entry above the pickup: the open list by keyboard.
    h.click_control(client, click, CART_DELIVERY)
    subprocess.run(["xdotool", "key", "--delay", "100", "Up", "Return"], check=True, timeout=60)
    h.wait_until(lambda: text_of(client, CART_DELIVERY) == "Mail", 30, "mail chosen", process)
    # The cart shows the prices the customer knows; meanwhile the lab changes one.
    check(CHANGED_PRICE_TEXT not in first_summary, "the first order already had the new price: %r" % first_summary)
    post(lab, "/wipe/control/price/%d?cents=%d" % (PRINTS_PRODUCT, CHANGED_PRICE))
    h.click_control(client, click, CART_NEXT)
    h.wait_until(lambda: not visible(client, "FrameOrderMain"), 120, "the cart to give way", process)
    # The first order's store search may stay shown beneath: a mail order does not pass it.
    seen = ["FrameOrderMain", "FrameStoreSearch"]
    to_overview(client, click, type_text, process, seen)
    summary = text_of(client, "FrameOrderOverview/ConfirmHTMLView")
    check(PRICE_NOTICE in summary and CHANGED_PRICE_TEXT in summary,
          "no notice of the lab's new price on the overview: %r" % summary)

    # Back: a logged-in customer of a lab without separate account data goes to the login page.
    h.click_control(client, click, "FrameOrderOverview/OrderInfoBackButton")
    h.wait_until(lambda: visible(client, "FrameLogin") and not visible(client, "FrameOrderOverview"), 60,
                 "the login page after Back", process)
    check(not visible(client, "FrameEditDeliveryInfo"), "the address form after Back")
    seen = ["FrameOrderMain", "FrameStoreSearch"]
    to_overview(client, click, type_text, process, seen)
    # The customer has seen the new price: no notice again.
    summary = text_of(client, "FrameOrderOverview/ConfirmHTMLView")
    check(PRICE_NOTICE not in summary and CHANGED_PRICE_TEXT in summary,
          "the overview after the price was shown: %r" % summary)

    # The files wait at the lab: the customer sees the upload and cancels while one is on its way.
    post(lab, "/wipe/control/upload_gate?open=0")
    before = uploads(lab)
    road.pass_road_page("FrameOrderOverview", client, click, type_text, process, "WIPE")
    client.wait_visible("UploadFrame", 120, process)
    h.wait_until(lambda: visible(client, "CancelUploadButton") and client.find("CancelUploadButton")["enabled"],
                 60, "the upload's Cancel", process)
    h.wait_until(lambda: lab.get("/wipe/control/upload_gate").strip() == "1", 120, "a file on its way", process)
    h.click_control(client, click, "CancelUploadButton")
    client.wait_visible("FormInfoBox", 60, process)
    # The file on its way arrives while the question is open; the rest must wait for the answer.
    post(lab, "/wipe/control/upload_gate?open=1")
    h.wait_until(lambda: uploads(lab) > before, 60, "the file on its way to arrive", process)
    answer_box(client, click, process, "YesButton")
    client.wait_visible("FrameOrderMain", 120, process)
    sent = uploads(lab) - before
    orders = [line.split() for line in lab.get("/wipe/control/orders").splitlines() if line.strip()]
    print("after the cancel: %d files sent; orders %s" % (sent, orders), flush=True)
    check(finished_orders(lab) == 1, "the cancelled order was finished at the lab")
    declared = max(int(o[3]) for o in orders)
    check(sent < declared, "the whole order went to the lab: %d of %d files" % (sent, declared))


def drive(args, client, click, lab, process):
    type_text = road.typer()
    road.cart_of_demo_prints(client, click, process)
    pencil_and_help(client, click, process)
    first_summary = first_order(client, click, type_text, lab, process)
    second_order_cancelled(client, click, type_text, lab, process, first_summary)
    check(road.visible_windows(client) == ["MainForm"], "windows in the way: %s" % road.visible_windows(client))


def run(args, work):
    def adjust_data(data, lab):
        road.point_data_at(data, lab.port, lab.certificate, "WIPE", False)
    road.run_on_lab(args, work, adjust_data, lambda client, click, lab, process: drive(args, client, click, lab, process))


def add_arguments(parser):
    parser.add_argument("--labserver", required=True)
    parser.add_argument("--screenshot-on-failure", metavar="PNG")


def main():
    return h.test_main(run, add_arguments, prefix="woc-run-")


if __name__ == "__main__":
    sys.exit(main())
