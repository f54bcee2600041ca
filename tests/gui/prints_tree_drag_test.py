"""The prints page's folder tree of the built program under an X server (with_xvfb.py), with real X
input only.

The customer's home holds a folder of three photos that the folder tree shows on opening (the folder
the customer had open last time). The prints page is opened from the start page; the folder is
pressed in the page's tree and dragged into the prints box: the box takes the folder's three photos
as prints and the price line counts them.

  prints_tree_drag_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import sys

sys.dont_write_bytecode = True  # the imported test leaves no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from gui_harness import centre, drag  # noqa: E402
from organizer_test import check, holiday_program, text_of  # noqa: E402


def tree_node(client, caption):
    tree = client.find("FrameSetupPrints/TreeView")
    for node in (tree or {}).get("nodes", []):
        if node["text"] == caption:
            return node
    return None


def run(args, work):
    with holiday_program(args, work) as started:
        client, click, process = started.client, started.click, started.process

        client.wait_visible("XNFAction_ViewGroup_Prints", 60, process)
        h.click_control(client, click, "XNFAction_ViewGroup_Prints")
        client.wait_visible("FrameSetupPrints", 60, process)
        client.wait_visible("PriceLabel", 30, process)
        h.wait_until(lambda: tree_node(client, "Holiday") is not None, 60, "the folder of last time in the tree",
                     process)
        before = text_of(client, "PriceLabel")
        check((before or "").startswith("Sum: 0 "), "the price line reads %r before the drag" % before)

        # The folder, pressed in the tree and dragged into the prints box.
        drag(centre(tree_node(client, "Holiday")), centre(client.find("VirtualScrollBox")))
        h.wait_until(lambda: (text_of(client, "PriceLabel") or "").startswith("Sum: 3 "), 60,
                     "three prints in the price line (it reads %r)" % text_of(client, "PriceLabel"), process)


def main():
    return h.test_main(run)


if __name__ == "__main__":
    sys.exit(main())
