"""The pack panel of the prints page, with real X input against the demo lab server (WIPE, whose
shop prices packs), on a copy of the demo data as in order_road_test.py in which the lab offers
its pocket prints as a group of their own with one format, hides the format controls of such
groups and names the group on its start page.

  prints_pack_test.py --program PATH --source-root DIR --labserver PATH [--xclick PATH]

The start page's entry opens the pocket group without the bulk format and quantity panel but
with the pack panel: the pack's name ("10-pack" from the lab's tiers), the pack price below the
prints, and what is still to choose, which follows the prints the customer adds (the demo photos
of a folder of the home's pictures, opened in the page's folder tree) and their quantities:
empty, some more to choose, one more, full, and beyond the pack.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
import order_road_test as road  # noqa: E402

# The demo photos, which the customer's folder holds.
DEMO_PHOTOS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "Samples", "Demo-files")

check = road.check
text_of = road.text_of

POCKET_GROUP = """  <group id="Pocket" edit="prints" dispname="Pocket prints" dispname_pl="Pocket prints" is_pocket="true">
    <subgroup name="Format" select="combo" defchild="6x8"/>
    <product id="6x8" dispname="Pocket prints 6 x 8 cm" size="6x8" is_pocket="true"/>
  </group>
"""
POCKET_ARTICLE = '  <xchg id="Pocket.6x8" type="wipe"><product_id>1020</product_id><cd_article_id>PPOCKET</cd_article_id></xchg>\n'
POCKET_ENTRY = '  <text left="0" top="330" width="230" height="20" style="Link" onclick="ViewGroup(Pocket)">Pocket prints</text>'
POCKET_ENTRY_NAME = "XNFAction_ViewGroup_Pocket"
PACK_SIZE = 10  # the lab's pocket tiers: the second starts at 11 pieces


def edit(path, pattern, replacement):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text, count = re.subn(pattern, replacement, text, count=1)
    check(count == 1, "%s: no %r" % (path, pattern))
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def adjust_data(data, lab):
    road.point_data_at(data, lab.port, lab.certificate, "WIPE", False)
    # The pocket prints move from the prints group into a group of their own.
    products = os.path.join(data, "Products.dat")
    edit(products, r"\n *<product id=\"pocket\"[^\n]*", "")
    edit(products, r"(\n  <group id=\"PrintsPanorama\")", "\n" + POCKET_GROUP + r"\1")
    xchg = os.path.join(data, "XChg.dat")
    edit(xchg, r"\n *<xchg id=\"Prints.pocket\"[^\n]*", "")
    edit(xchg, r"(\n</xchgdef>)", "\n" + POCKET_ARTICLE.rstrip("\n") + r"\1")
    edit(xchg, r"(\n *<group id=\"Teaser\")", '\n    <group id="Pocket" product_class_id="1"/>' + r"\1")
    edit(os.path.join(data, "AppIni.dat"), r"(<value id=\"web_protocol\">)",
         r'<value id="hide_controls_if_one_format">true</value>\n    \1')
    # The lab's start page leads to the group.
    edit(os.path.join(data, "Overview.xnf"), r"(\n</page>)", "\n" + POCKET_ENTRY.replace("\\", "\\\\") + r"\1")


def visible(client, name):
    control = client.find(name)
    return bool(control and control["visible"] and control["width"] > 0)


def pack_texts(client):
    return text_of(client, "PocketInfoLabel"), text_of(client, "PocketStatusLabel")


def drive(client, click, lab, process):
    # The group from its entry on the start page.
    client.wait_visible(POCKET_ENTRY_NAME, 60, process)
    h.click_control(client, click, POCKET_ENTRY_NAME)
    client.wait_visible("FrameSetupPrints", 60, process)
    client.wait_visible("NimbrelPanel", 60, process)
    check(not visible(client, "FormatAndQuantityPanel"), "the format and quantity panel beside the pack")
    check(text_of(client, "ProductNameLabel") == "%d-pack" % PACK_SIZE,
          "the pack's name: %r" % text_of(client, "ProductNameLabel"))
    check(visible(client, "PriceLabelEx") and not visible(client, "PriceLabel"), "no pack price below the prints")
    check((text_of(client, "PriceLabelEx") or "").startswith("Price for %d-pack" % PACK_SIZE),
          "the pack price: %r" % text_of(client, "PriceLabelEx"))
    check(text_of(client, "PocketInfoLabel") == "Nimbrel is empty", "empty pack: %r" % (pack_texts(client),))

    # All demo photos, then one print's quantity stepped up.
    photos = len([name for name in os.listdir(DEMO_PHOTOS) if name.lower().endswith(".jpg")])
    check(1 < photos < PACK_SIZE - 1, "%d demo photos do not fit the steps below" % photos)
    h.add_folder_as_prints(client, click, process)
    expected = ("Please select %d more images" % (PACK_SIZE - photos), "%d/%d selected" % (photos, PACK_SIZE))
    h.wait_until(lambda: pack_texts(client) == expected, 120, "%s (%s)" % (expected, pack_texts(client)), process)
    steps = [(9, ("Please select 1 more image", "9/10 selected")),
             (10, ("Nimbrel is full", "10/10 selected")),
             (11, ("Nimbrel is full", "10 + 1 selected"))]
    count = photos
    for total, expected in steps:
        while count < total:
            h.click_control(client, click, "VirtualScrollBox/IncreaseButton")
            count += 1
            h.wait_until(lambda: (text_of(client, "PocketStatusLabel") or "").startswith(
                "%d" % min(count, PACK_SIZE)), 30, "%d prints counted (%s)" % (count, pack_texts(client)), process)
        h.wait_until(lambda: pack_texts(client) == expected, 30, "%s (%s)" % (expected, pack_texts(client)), process)
    check(road.visible_windows(client) == ["MainForm"], "windows in the way: %s" % road.visible_windows(client))


def run(args, work):
    road.run_on_lab(args, work, adjust_data, drive)


def add_arguments(parser):
    parser.add_argument("--labserver", required=True)
    parser.add_argument("--screenshot-on-failure", metavar="PNG")


def main():
    return h.test_main(run, add_arguments, prefix="woc-pack-")


if __name__ == "__main__":
    sys.exit(main())
