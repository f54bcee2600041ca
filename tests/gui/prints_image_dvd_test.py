"""The image DVD of the prints page goes into the cart with the prints, with real X input.

  prints_image_dvd_test.py --program PATH --source-root DIR [--xclick PATH]

The customer adds the demo photos, a folder of the home's pictures opened in the prints page's
folder tree, as prints and ticks "Order Image DVD" under them. The cart then lists the picture DVD
beside the prints; its "Settings" link opens the DVD's dialog, which keeps a title typed there;
ticked off again, the DVD leaves the cart.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
import order_road_test as road  # noqa: E402

check = road.check
text_of = road.text_of

DVD_ROW = "Picture DVD"  # the demo catalogue's name of its image DVD


def cart_rows(client):
    """The names the cart page's rows show, in order."""
    return [t["text"] for t in client.request(cmd="texts")["texts"]
            if t.get("window") == "MainForm" and t.get("name") == "ProductNameLabel"]


def set_dvd(client, click, process, wanted):
    box = client.wait_visible("OrderImageDVDCheckbox", 30, process)
    if bool(box.get("checked")) != wanted:
        h.click_control(client, click, "OrderImageDVDCheckbox")
    h.wait_until(lambda: bool(client.find("OrderImageDVDCheckbox").get("checked")) == wanted, 30,
                 "the image DVD box %s" % ("ticked" if wanted else "cleared"), process)


def open_cart(client, click, process):
    h.click_control(client, click, "CartButton")
    client.wait_visible("FrameOrderMain", 60, process)
    return h.wait_until(lambda: cart_rows(client), 60, "the cart's rows", process)


def run(args, work):
    folder = h.prepare_program(args.program, args.source_root, work, socket_on=True)
    home = h.prepare_home(work)
    h.demo_photo_folder(home, args.source_root)
    socket_path = os.path.join(work, "gui.sock")
    process = h.start_program(folder, home, socket_path)
    try:
        client = h.Client(socket_path, process=process)
        client.wait_visible("MainForm", process=process)
        h.wait_until(lambda: client.find("MainForm")["enabled"], 60, "the enabled main window", process)
        click = h.clicker(args.xclick)
        before = h.open_prints_page(client, click, process)
        h.add_folder_as_prints(client, click, process)
        h.wait_until(lambda: text_of(client, "PriceLabel") != before, 120, "the prints to be priced", process)

        set_dvd(client, click, process, True)
        # Its "Settings" link opens the DVD's dialog; a title typed there and confirmed is shown
        # again the next time.
        for title in ("Summer 2024", None):
            h.wait_until(lambda: client.find("ImageDVDSettingsButton")["enabled"], 30, "an enabled Settings link",
                         process)
            h.click_control(client, click, "ImageDVDSettingsButton")
            client.wait_visible("ImageDVDDialog", 30, process)
            if title:
                h.click_control(client, click, "ImageDVDDialog/edtTitle")
                subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+a"], check=True, timeout=60)
                subprocess.run(["xdotool", "type", "--delay", "50", title], check=True, timeout=60)
                h.wait_until(lambda: text_of(client, "ImageDVDDialog/edtTitle") == title, 30, "the typed title", process)
                h.click_control(client, click, "ImageDVDDialog/OKButton")
            else:
                check(text_of(client, "ImageDVDDialog/edtTitle") == "Summer 2024",
                      "the DVD's title reads %r" % text_of(client, "ImageDVDDialog/edtTitle"))
                h.click_control(client, click, "ImageDVDDialog/CancelButton")
            h.wait_until(lambda: not (client.find("ImageDVDDialog") or {}).get("visible"), 30, "the dialog to close",
                         process)
        rows = open_cart(client, click, process)
        check(DVD_ROW in rows, "the cart lists no image DVD: %s" % rows)

        # The prints row's setup button leads back to the prints page; the box cleared, the DVD goes.
        h.click_control(client, click, "GroupPanel1/SetupButton")
        client.wait_visible("FrameSetupPrints", 60, process)
        set_dvd(client, click, process, False)
        rows = open_cart(client, click, process)
        check(DVD_ROW not in rows, "the image DVD stayed in the cart: %s" % rows)
        client.close()
    finally:
        errors = h.stop_program(process)
    h.check_clean_end(process, errors)


def main():
    return h.test_main(run, prefix="woc-dvd-")


if __name__ == "__main__":
    sys.exit(main())
