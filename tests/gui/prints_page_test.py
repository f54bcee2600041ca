"""The prints page of the built program on a copy of the demo data under an X server (with_xvfb.py):
with the demo cart opened (a second start hands it over), the start page's prints entry is
clicked with real X input and opens the prints page; the customer's folder of the demo photos is
opened in the page's folder tree (with a 4:3 photo beside them), "Add pictures" is clicked, and
the price line below the prints changes with no message in the way. A print's problem marker
opens the prints wizard: each problem of a format that does not match its photo shows one
solution chosen; with the demo cart, another chosen and "Reset all" bring back the wizard's
(see prints_wizard). Opened again, the wizard's crop zone moves by its arrows and by the
mouse, "Apply solution" cuts the picture and "Apply to similar" takes the similar problems too
(see crop_and_apply). A photo's menu turns it with "Rotate left". "Manage basket" opens the
cart's menu and the rotation bar's link the rotation wizard. Between the cart and the prints
page the navigation bar's Start leads back to the start page.

With --fresh-start no cart is opened first: the prints are added right after the start, before
the order page was ever shown, so they are priced before any channel was chosen there. A
print's quantity box and its "Add format" are used (see quantity_and_add_format).

With --own-formats the lab lets each print take a format of its own (its prints group is not
of one format): a print's format combo then chooses another format, the price line follows,
the cart lists the prints of both formats, and its "Add product" leads back to the prints page.

With the demo cart, its page's JPEG 2000 "Information" button opens the help on JPEG 2000, and a
gift certificate with the CD order shows the warning that it counts for online orders only.

  prints_page_test.py --program PATH --source-root DIR [--xclick PATH] [--fresh-start] [--own-formats]
"""

import glob
import os
import re
import shutil
import struct
import subprocess
import sys

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402

FOUR_BY_THREE_PHOTO = "Beach_01.jpg"
# A product entry only the start page shows (the prints' entry is on the navigation bar too).
START_PAGE_ENTRY = "XNFAction_ViewGroup_Calendars"


def check(condition, text):
    if not condition:
        raise h.HarnessError(text)


def text_of(client, name):
    control = client.find(name)
    return control.get("text") if control else None


def run(args, work):
    folder = h.prepare_program(args.program, args.source_root, os.path.join(work, "on"), socket_on=True)
    if args.own_formats:
        own_formats(os.path.join(folder, "Data", "Products.dat"))
    # The quantity box's three digits, beyond the demo lab's limit of 99 pieces of a group (which
    # the lab journeys test drives).
    h.limit_pieces(os.path.join(folder, "Data"), 999)
    home = h.prepare_home(os.path.join(work, "on"))
    photos = h.demo_photo_folder(home, args.source_root)
    # A 4:3 photo beside them: the first print format (2:3) does not match it, others do.
    shutil.copyfile(os.path.join(args.source_root, "data", "Samples", "Pictures", FOUR_BY_THREE_PHOTO),
                    os.path.join(photos, FOUR_BY_THREE_PHOTO))
    socket_path = os.path.join(work, "on", "gui.sock")
    process = h.start_program(folder, home, socket_path)
    try:
        client = h.Client(socket_path, process=process)
        client.wait_visible("MainForm", process=process)
        h.wait_until(lambda: client.find("MainForm")["enabled"], 60, "the enabled main window", process)
        click = h.clicker(args.xclick)

        if not args.fresh_start:
            open_demo_cart(client, folder, home, socket_path, process)
            cart_page(client, click, process)
            # Back to the start page by the navigation bar's Start.
            entry = client.find(START_PAGE_ENTRY)
            check(not (entry and entry["visible"]), "the start page shows beside the cart")
            h.click_control(client, click, "XNFAction_Browse")
            client.wait_visible(START_PAGE_ENTRY, 60, process)
        before = h.open_prints_page(client, click, process)
        check(before and before.startswith("Sum: "), "no price line on the prints page: %r" % before)

        # The customer's folder, opened in the page's folder tree, shows its photos on the page's
        # left side; "Add pictures" orders them.
        h.add_folder_as_prints(client, click, process)
        h.wait_until(lambda: text_of(client, "PriceLabel") != before, 60, "the price line to change", process)
        after = text_of(client, "PriceLabel")
        check(after.startswith("Sum: "), "the price line reads %r" % after)
        prints_wizard(client, click, process, reset_all=not args.fresh_start)
        if args.fresh_start:
            quantity_and_add_format(client, click, process)
        else:
            crop_and_apply(client, click, process, home)
        rotate_from_menu(client, click, process, photos)

        # "Manage basket" opens the cart's menu; Escape closes it.
        h.click_control(client, click, "FrameSetupPrints/CartMenuButton")
        h.wait_until(lambda: (client.find("CartMenu") or {}).get("visible") and client.find("CartMenu").get("items"),
                     30, "the cart's menu", process)
        subprocess.run(["xdotool", "key", "Escape"], check=True, timeout=60)
        h.wait_until(lambda: not (client.find("CartMenu") or {}).get("visible"), 30, "the cart's menu to close", process)
        # The rotation bar's "Rotation-Wizard" link opens the rotation wizard; Cancel closes it.
        h.click_control(client, click, "FrameImageRotationControl/WizardButton")
        client.wait_visible("ImageRotationDialog", 60, process)
        h.click_control(client, click, "ImageRotationDialog/CancelButton")
        h.wait_until(lambda: not (client.find("ImageRotationDialog") or {}).get("visible"), 30,
                     "the rotation wizard to close", process)
        shown = [w["name"] for w in client.request(cmd="windows")["windows"] if w["visible"]]
        check(shown == ["MainForm"], "windows in the way: %s" % shown)
        if args.own_formats:
            change_format(client, click, process)
        client.close()
    finally:
        errors = h.stop_program(process)
    h.check_clean_end(process, errors)


WIZARD = "PrintsWizardDialog/"
# The wizard's solutions: those of a format that does not match the photo, then those of a
# resolution too low for the format.
SOLUTIONS = ("StretchAndCropRadio", "KeepWhiteBordersRadio", "AssignMatchingFormatRadio", "AssignVariableFormatRadio",
             "AssignOptimalPrintFormatRadio", "IgnorePrintQualityRadio")


def prints_wizard(client, click, process, reset_all):
    """A print's problem marker opens the prints wizard. Each problem of a format that does not
    match its photo, clicked in the list, shows one solution of its format chosen. With
    `reset_all` (a print of the demo cart, 13 x 18 cm of a 3:2 photo, is offered the matching
    format), another solution chosen there, "Reset all" brings back the wizard's. Close leaves
    the cart as it was."""
    price = text_of(client, "PriceLabel")
    h.wait_until(lambda: (client.find("PrintHasProblemButton") or {}).get("visible"), 60, "a print's problem marker",
                 process)
    h.click_control(client, click, "PrintHasProblemButton")
    client.wait_visible("PrintsWizardDialog", 60, process)

    def choices():
        found = {name: client.find(WIZARD + name) or {} for name in SOLUTIONS}
        return {name: bool(c.get("checked")) for name, c in found.items()}, \
            [name for name, c in found.items() if c.get("visible") and c.get("enabled") and not c.get("checked")]

    def problems():
        return (client.find(WIZARD + "ProblemsListBox") or {}).get("items", [])

    def show(index):
        click(*h.centre(problems()[index]))
        h.wait_until(lambda: problems()[index]["selected"], 30, "problem %d shown" % index, process)

    offering = []
    for index in range(len(problems())):
        show(index)
        if not (client.find(WIZARD + "AspectRatioMismatchLabel") or {}).get("enabled"):
            continue
        chosen, others = choices()
        check(sum(chosen[name] for name in SOLUTIONS[:4]) == 1,
              "problem %d of a format that does not match shows no one solution: %s" % (index, chosen))
        if others:
            offering.append((index, chosen, others))
    check(offering or not reset_all, "no problem with another solution")
    if reset_all:
        index, chosen, others = offering[0]
        show(index)
        h.click_control(client, click, WIZARD + others[0])
        h.wait_until(lambda: choices()[0][others[0]], 30, "%s chosen" % others[0], process)
        h.click_control(client, click, WIZARD + "ResetAllButton")
        h.wait_until(lambda: choices()[0] == chosen, 30, "the wizard's solutions again after Reset all (%s, were %s)"
                     % (choices()[0], chosen), process)
    h.click_control(client, click, WIZARD + "CloseButton")
    h.wait_until(lambda: not (client.find("PrintsWizardDialog") or {}).get("visible"), 30, "the wizard to close",
                 process)
    check(text_of(client, "PriceLabel") == price, "the price line after the wizard: %r, was %r"
          % (text_of(client, "PriceLabel"), price))


def wizard_open(client):
    return bool((client.find("PrintsWizardDialog") or {}).get("visible"))


def problems(client):
    return (client.find(WIZARD + "ProblemsListBox") or {}).get("items", [])


def show_problem(client, click, process, index):
    click(*h.centre(problems(client)[index]))
    h.wait_until(lambda: problems(client)[index]["selected"], 30, "problem %d shown" % index, process)


def crop_zone(client):
    return (client.find(WIZARD + "PreviewImage") or {}).get("zone")


def enabled(client, name):
    control = client.find(name) or {}
    return bool(control.get("visible") and control.get("enabled"))


def similar_count(client):
    """The count the "Apply changes to all similar issues (N)" box names."""
    found = re.search(r"\((\d+)\)", text_of(client, WIZARD + "ApplyToSimilarCheckbox") or "")
    return int(found.group(1)) if found else -1


def jpeg_size(path):
    """Width and height from a JPEG's frame header."""
    with open(path, "rb") as f:
        data = f.read()
    pos = 2
    while pos + 9 < len(data):
        marker, length = data[pos + 1], struct.unpack(">H", data[pos + 2:pos + 4])[0]
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            height, width = struct.unpack(">HH", data[pos + 5:pos + 9])
            return width, height
        pos += 2 + length
    raise h.HarnessError("no frame header in " + path)


def pictures_under(folder):
    # Dot folders too (glob leaves them out), wherever the program puts its work pictures.
    return {os.path.join(root, name) for root, _, names in os.walk(folder) for name in names
            if name.endswith(".jpg")}


# The crop arrows in turn, with the step each moves the zone along its free direction.
ARROW_STEPS = (("forward", 1), ("forward", 1), ("back", -1))


def chosen_solutions(client, click, process):
    """Each listed problem shown in turn: the ratio solution it has chosen (None without one)."""
    chosen = []
    for index in range(len(problems(client))):
        show_problem(client, click, process, index)
        checked = [name for name in SOLUTIONS[:4] if (client.find(WIZARD + name) or {}).get("checked")]
        chosen.append(checked[0] if checked else None)
    return chosen


def crop_and_apply(client, click, process, home):
    """The wizard again: on a problem cropped to the format, the crop arrows move the zone one
    pixel a click; a moved zone is this picture's own, so "Apply changes to all similar issues"
    goes grey. Dragged with the mouse past the picture's edge, the zone stops at the edge, whose
    arrow goes grey until the other arrow moves it back; a shorter drag moves it by the pointer's
    way. "Apply solution" cuts the picture to the zone (a new JPEG of the zone's proportions) and
    takes the problem from the list. Then a problem with similar ones, the box ticked: "Apply
    solution" takes it and all similar ones from the list. The cart keeps the cut: the wizard
    opened again lists the same prints, the cut one without its problem of proportions (a low
    resolution stays a problem, accepted or not)."""
    h.click_control(client, click, "PrintHasProblemButton")
    client.wait_visible("PrintsWizardDialog", 60, process)
    chosen = chosen_solutions(client, click, process)
    before = len(chosen)
    for index in range(before):
        show_problem(client, click, process, index)
        if enabled(client, WIZARD + "StretchAndCropRadio"):
            break
    else:
        raise h.HarnessError("no problem offers to crop its picture")
    cut_quality = enabled(client, WIZARD + "PrintQualityDeficitLabel")
    if not client.find(WIZARD + "StretchAndCropRadio").get("checked"):
        h.click_control(client, click, WIZARD + "StretchAndCropRadio")
    zone = h.wait_until(lambda: crop_zone(client), 30, "the crop zone on the preview", process)
    vertical = (client.find(WIZARD + "CropButton_Down") or {}).get("visible")
    axis = "y" if vertical else "x"
    arrows = {"forward": WIZARD + ("CropButton_Down" if vertical else "CropButton_Right"),
              "back": WIZARD + ("CropButton_Up" if vertical else "CropButton_Left")}
    check(enabled(client, WIZARD + "ApplyToSimilarCheckbox"), "the similar issues' box grey before a move")

    for arrow, step in ARROW_STEPS:
        start = zone[axis]
        h.click_control(client, click, arrows[arrow])
        zone = h.wait_until(lambda: (lambda z: z if z and z[axis] == start + step else None)(crop_zone(client)), 30,
                            "the %s arrow to move the zone from %d by %d (%s)" % (arrow, start, step, crop_zone(client)),
                            process)
    check(not enabled(client, WIZARD + "ApplyToSimilarCheckbox"), "a moved zone still goes to the similar issues")

    def dragged(by):
        start = h.centre(zone)
        end = (start[0], start[1] + by) if vertical else (start[0] + by, start[1])
        h.drag(start, end, steps=max(8, abs(by) // 8))

    # Past the start edge: the preview's own edge lies beyond the picture's.
    preview = client.find(WIZARD + "PreviewImage")
    origin = zone[axis]
    dragged(preview[axis] - origin - 10)
    zone = h.wait_until(lambda: (lambda z: z if z and z[axis] < origin else None)(crop_zone(client)), 30,
                        "the zone dragged toward the edge (%s)" % crop_zone(client), process)
    edge = zone[axis]
    check(not enabled(client, arrows["back"]) and enabled(client, arrows["forward"]),
          "at the picture's edge the arrows read back %s, forward %s" % (enabled(client, arrows["back"]),
                                                                          enabled(client, arrows["forward"])))
    h.click_control(client, click, arrows["forward"])
    h.wait_until(lambda: enabled(client, arrows["back"]), 30, "the back arrow after a step from the edge", process)
    # A shorter drag within the picture: the zone follows the pointer's way.
    way = min(12, origin - edge - 1)
    check(way > 0, "the zone started at the picture's edge")
    zone = crop_zone(client)
    dragged(way)
    zone = h.wait_until(lambda: (lambda z: z if z and z[axis] == edge + 1 + way else None)(crop_zone(client)), 30,
                        "the zone dragged by %d from %d (%s)" % (way, edge + 1, crop_zone(client)), process)

    # Apply: the picture is cut to the zone.
    pictures = pictures_under(home)
    h.click_control(client, click, WIZARD + "ApplyButton")
    h.wait_until(lambda: len(problems(client)) == before - 1 or (before == 1 and not wizard_open(client)), 30,
                 "the cut print to leave the list", process)
    cut = h.wait_until(lambda: pictures_under(home) - pictures, 30, "the cut picture", process)
    check(len(cut) == 1, "cut pictures: %s" % sorted(cut))
    width, height = jpeg_size(cut.pop())
    check(abs(width / height - zone["width"] / zone["height"]) < 0.03,
          "the cut picture %dx%d is not of the zone's proportions %s" % (width, height, zone))
    # Cut to the format, the print has no ratio problem left; a low resolution stays one.
    expected = chosen[:index] + ([None] if cut_quality else []) + chosen[index + 1:]
    del chosen[index]
    check(chosen, "the demo cart has one problem only")

    # A problem with similar ones, given white borders: "Apply solution" with the box ticked.
    for index in range(len(problems(client))):
        show_problem(client, click, process, index)
        if similar_count(client) > 0 and enabled(client, WIZARD + "ApplyToSimilarCheckbox"):
            break
    else:
        raise h.HarnessError("no problem with similar ones")
    together = similar_count(client) + 1
    box = client.find(WIZARD + "ApplyToSimilarCheckbox")
    click(box["x"] + 8, box["y"] + box["height"] // 2)
    h.wait_until(lambda: client.find(WIZARD + "ApplyToSimilarCheckbox").get("checked"), 30, "the box ticked", process)
    h.click_control(client, click, WIZARD + "ApplyButton")
    left = len(chosen) - together
    h.wait_until(lambda: len(problems(client)) == left or (left == 0 and not wizard_open(client)), 30,
                 "%d problems to leave the list together (%d listed)" % (together, len(problems(client))), process)
    if wizard_open(client):
        h.click_control(client, click, WIZARD + "CloseButton")
    h.wait_until(lambda: not wizard_open(client), 30, "the wizard to close", process)

    # The cart kept the solutions.
    h.click_control(client, click, "PrintHasProblemButton")
    client.wait_visible("PrintsWizardDialog", 60, process)
    again = chosen_solutions(client, click, process)
    check(again == expected, "the wizard opened again lists %s, not %s" % (again, expected))
    h.click_control(client, click, WIZARD + "CloseButton")
    h.wait_until(lambda: not wizard_open(client), 30, "the wizard to close", process)


def prints_count(client):
    """The number of prints the price line counts ("Sum: 12 Prints ...")."""
    found = re.match(r"Sum: (\d+) ", text_of(client, "PriceLabel") or "")
    return int(found.group(1)) if found else -1


# Keys into a print's quantity box (after its text is selected), the text it then reads and
# whether "-" is live: letters are dropped, at most three digits, an empty box left reads 1.
QUANTITY_CASES = (("4", "4", True),
                  ("x7y", "7", True),
                  ("12345", "123", True),
                  ("1", "1", False),
                  ("BackSpace Tab", "1", False))
# The step buttons from 2: each step changes the quantity by one.
STEP_CASES = (("IncreaseButton", "3", True), ("DecreaseButton", "2", True), ("DecreaseButton", "1", False))


def quantity_and_add_format(client, click, process):
    """A print's quantity box takes digits only, at most three; the price line counts the
    prints; "+" and "-" step it, "-" grey at 1. "Add format" adds the same picture once more as
    a print of its own."""
    frame = "FrameSetupPrints/FrameItemPrints/"
    others = prints_count(client) - int(text_of(client, frame + "QuantityEdit"))
    check(others >= 0, "the price line counts %d prints" % prints_count(client))

    def reads(text, decrease):
        return (text_of(client, frame + "QuantityEdit") == text and prints_count(client) == others + int(text)
                and enabled(client, frame + "DecreaseButton") == decrease)

    for keys, text, decrease in QUANTITY_CASES:
        h.click_control(client, click, frame + "QuantityEdit")
        # The box lets only digits, Backspace and Ctrl+V through (no Ctrl+A): its text selected
        # from the end.
        subprocess.run(["xdotool", "key", "--clearmodifiers", "End", "shift+Home"], check=True, timeout=60)
        if " " in keys or keys == "BackSpace":
            subprocess.run(["xdotool", "key", "--delay", "50", *keys.split()], check=True, timeout=60)
        else:
            subprocess.run(["xdotool", "type", "--delay", "50", keys], check=True, timeout=60)
        h.wait_until(lambda: reads(text, decrease), 30, "%r typed: the box %r (want %r), %d prints, - live %s"
                     % (keys, text_of(client, frame + "QuantityEdit"), text, prints_count(client),
                        enabled(client, frame + "DecreaseButton")), process)
    h.click_control(client, click, frame + "IncreaseButton")
    h.wait_until(lambda: reads("2", True), 30, "+ from 1", process)
    for button, text, decrease in STEP_CASES:
        h.click_control(client, click, frame + button)
        h.wait_until(lambda: reads(text, decrease), 30, "%s: the box %r (want %r), %d prints" % (
            button, text_of(client, frame + "QuantityEdit"), text, prints_count(client)), process)

    count = prints_count(client)
    h.click_control(client, click, frame + "AddFormatButton")
    h.wait_until(lambda: prints_count(client) == count + 1, 30, "one print more after Add format (%d, were %d)"
                 % (prints_count(client), count), process)


def own_formats(catalogue):
    """The lab lets each print take a format of its own: its prints are no longer of one format."""
    with open(catalogue, encoding="utf-8") as f:
        text = f.read()
    prints = '<group id="Prints" '
    start = text.index(prints)
    end = text.index(">", start)
    group = text[start:end]
    check('uniformat="true"' in group, "the demo prints are not of one format: %s" % group)
    with open(catalogue, "w", encoding="utf-8") as f:
        f.write(text[:start] + group.replace('uniformat="true"', 'uniformat="false"') + text[end:])


def rotate_from_menu(client, click, process, photos):
    """A photo of the picture view clicked and its menu opened with the right button: "Rotate
    left" there turns that photo's file a quarter (width and height swap)."""
    from rotation_bar_test import jpeg_facts  # noqa: E402  (it needs no program of its own)
    view = "FrameSetupPrints/ThumbImageView"
    cell = next(c for c in client.find(view)["cells"] if c["file"] and os.path.dirname(c["file"]) == photos)
    path = cell["file"]
    width, height, _ = jpeg_facts(path)
    click(*h.centre(cell))
    h.wait_until(lambda: [c["file"] for c in client.find(view)["cells"] if c["selected"]] == [path], 30,
                 "the photo alone selected", process)
    h.xdotool("click", "3")

    def entry():
        menu = client.find("ThumbPopupMenu")
        items = [i for i in (menu or {}).get("items", []) if i["name"] == "ActionRotateLeft"] if menu and menu["visible"] else []
        return items[0] if items else None
    h.wait_until(entry, 30, "the picture menu with Rotate left", process)
    check(entry()["enabled"], "Rotate left is disabled for the selected photo")
    click(*h.centre(entry()))
    h.wait_until(lambda: (jpeg_facts(path) or (0, 0))[:2] == (height, width), 60,
                 "the photo turned to %dx%d (it is %s)" % (height, width, jpeg_facts(path)), process)
    h.wait_until(lambda: client.request(cmd="idle").get("idle"), 60, "the program to be idle", process)


COUPON_ONLY_ONLINE = "Please be aware that your certificate is only valid for online orders."


def cart_page(client, click, process):
    """The cart page's controls beside the rows: the JPEG 2000 "Information" button, whole on its
    panel, opens the help on JPEG 2000; a gift certificate typed in, then the CD order chosen, warns
    that certificates count for online orders only and idles the certificate box; the online
    order again takes the warning away."""
    button = client.find("JPG2000InfoButton")
    panel = client.find("FrameOrderMain/BackgroundPanel")
    check(button and button["visible"] and button["text"] == "Information",
          "the JPEG 2000 button: visible %s, %r" % ((button or {}).get("visible"), (button or {}).get("text")))
    check(button["x"] + button["width"] <= panel["x"] + panel["width"], "the JPEG 2000 button sticks out of its panel")
    cut = [t for t in client.request(cmd="texts")["texts"] if t.get("name") == "JPG2000InfoButton" and t.get("clipped")]
    check(not cut, "the JPEG 2000 button's caption is cut")
    h.click_control(client, click, "JPG2000InfoButton")
    client.wait_visible("FormInfoBox", 30, process)
    h.wait_until(lambda: "Faster uploads with JPEG 2000" in (text_of(client, "FormInfoBox/Browser") or ""), 30,
                 "the JPEG 2000 help in the box (%r)" % (text_of(client, "FormInfoBox/Browser") or "")[:80], process)
    h.click_control(client, click, "FormInfoBox/CloseButton")
    h.wait_until(lambda: not (client.find("FormInfoBox") or {}).get("visible"), 30, "the help box to close", process)

    h.click_control(client, click, "CouponEdit")
    subprocess.run(["xdotool", "type", "--delay", "50", "GIFT2026"], check=True, timeout=60)
    h.wait_until(lambda: text_of(client, "CouponEdit") == "GIFT2026", 30, "the typed certificate", process)
    # (the order kind clicked, the error line then shown or None, the certificate box enabled)
    for radio, error, coupon in (("CDBurnAndSendRadio", COUPON_ONLY_ONLINE, False),
                                 ("OnlineOrderRadio", None, True)):
        h.click_control(client, click, radio)
        h.wait_until(lambda: (client.find(radio) or {}).get("checked"), 30, radio + " chosen", process)

        def shown():
            label = client.find("FrameOrderMain/ErrorLabel")
            return label["text"] if label and label["visible"] else None
        h.wait_until(lambda: shown() == error, 30, "the error line %r after %s (%r)" % (error, radio, shown()), process)
        check(client.find("CouponEdit")["enabled"] == coupon,
              "the certificate box enabled %s with %s" % (client.find("CouponEdit")["enabled"], radio))
    check(text_of(client, "CouponEdit") == "GIFT2026", "the certificate box lost the code")


def cart_rows(client):
    """The names the cart page's rows show."""
    return [t["text"] for t in client.request(cmd="texts")["texts"]
            if t.get("window") == "MainForm" and t.get("name") == "ProductNameLabel"]


def change_format(client, click, process):
    """A print's own format combo: the next format chosen there (its list opened, Down, Return)
    changes the price line, and the cart lists the prints of that format."""
    price = text_of(client, "PriceLabel")
    combo = h.wait_until(lambda: (lambda c: c if c and c["visible"] else None)(client.find("FormatCombo")), 30,
                         "a print's format combo", process)
    before = combo["text"]
    h.click_control(client, click, "FormatCombo")
    subprocess.run(["xdotool", "key", "--delay", "100", "Down", "Return"], check=True, timeout=60)
    after = h.wait_until(lambda: (lambda t: t if t and t != before else None)(text_of(client, "FormatCombo")), 30,
                         "another format than %r" % before, process)
    h.wait_until(lambda: text_of(client, "PriceLabel") != price, 30, "the price line of %s to change" % after, process)
    h.click_control(client, click, "FrameSetupPrints/CartButton")
    client.wait_visible("FrameOrderMain", 60, process)
    h.wait_until(lambda: after in cart_rows(client) and before in cart_rows(client), 60,
                 "rows of %r and %r in the cart (%s)" % (before, after, cart_rows(client)), process)
    # "Add product" leads back to the page of the product last chosen: the prints page.
    h.click_control(client, click, "InsertProductButton")
    client.wait_visible("FrameSetupPrints", 60, process)
    check(not (client.find("FrameOrderMain") or {}).get("visible"), "the cart page stays beside the prints page")


def open_demo_cart(client, folder, home, socket_path, process):
    """The demo cart, as the customer opens it: a second start with the file hands it over."""
    second = subprocess.Popen([os.path.join(folder, "photoorder"), os.path.join(folder, "Data", "Samples", "Demo.psc")],
                              cwd=home, env=h.environment(home, socket_path), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    try:
        second.wait(60)
    except subprocess.TimeoutExpired:
        second.kill()
        second.wait()
        raise h.HarnessError("the second start with the demo cart did not end")
    client.wait_visible("FrameOrderMain", 60, process)


def add_arguments(parser):
    parser.add_argument("--fresh-start", action="store_true")
    parser.add_argument("--own-formats", action="store_true")


def main():
    return h.test_main(run, add_arguments)

if __name__ == "__main__":
    sys.exit(main())
