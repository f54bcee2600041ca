"""A photo book in the cart follows its saved changes at once, on the built program under an X
server (with_xvfb.py): the demo photo book handed over by a second start opens on the photo book
page; the navigation bar's cart puts it into the cart, whose row shows the book's price; the row's
edit button opens the book again; the page's size box, opened with a click and moved on with the
keys, gives the book more pages and a new price; going to the cart asks whether to save the
changed book, and Yes saves it: the cart's row shows the new price at once (the order page's Next,
which would find the book adjusted, is never pressed). The row's delete button then asks whether
to delete the item and, on Yes, whether to keep the book's file; Yes again takes the row out of the
cart and leaves the file. No sanitizer report. The test socket only finds controls and reads what
they hold.

  photobook_cart_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import shutil
import sys

sys.dont_write_bytecode = True  # the imported test leaves no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from gui_harness import xdotool  # noqa: E402
from photobook_page_test import check, text_of, visible  # noqa: E402


def wait_idle(client, process):
    h.wait_until(lambda: client.request(cmd="idle")["idle"], 60, "the program to be idle", process)


def book_rows(client):
    """The cart's rows that show the demo book: (row name, price text)."""
    rows = []
    for index in range(1, 20):
        name = "GroupPanel%d" % index
        row = client.find(name)
        if row is None:
            break
        if row["visible"] and (text_of(client, name + "/ProductNameLabel") or "").startswith("Photo book"):
            rows.append((name, text_of(client, name + "/PriceLabel")))
    return rows


def content_of(path):
    """The bytes of the saved book (kept scrambled: only compared)."""
    with open(path, "rb") as f:
        return f.read()


def to_cart(client, click):
    """The navigation bar's cart, as the customer reaches it from every page."""
    h.click_control(client, click, "XNFAction_OrderMain")


def run(args, work):
    if not shutil.which("xdotool"):
        raise h.HarnessError("xdotool is needed for the keys")
    with h.demo_book_program(args, work) as started:
        client, click, process, book = started.client, started.click, started.process, started.book

        # The book on its page, then into the cart by the navigation bar's cart.
        to_cart(client, click)
        client.wait_visible("FrameOrderMain", 60, process)
        h.wait_until(lambda: book_rows(client), 60, "the book's row in the cart", process)
        rows = book_rows(client)
        check(len(rows) == 1, "the cart shows the book in %d rows" % len(rows))
        row, price_before = rows[0]
        saved_before = content_of(book)

        # The row's edit button opens the book again.
        h.click_control(client, click, row + "/SetupButton")
        client.wait_visible("FramePhotoBook", 60, process)
        h.wait_until(lambda: not visible(client, "FrameOrderMain"), 60, "the cart to give way", process)
        wait_idle(client, process)

        # More pages: the next size of the size box, as the customer picks it.
        if not visible(client, "PageCountSelectCB"):
            raise h.HarnessError("the photo book page shows no size box (PageCountSelectCB) to add pages with")
        page_price = text_of(client, "PriceLabel")
        h.click_control(client, click, "PageCountSelectCB")
        xdotool("key", "--delay", "100", "Down", "Return")
        h.wait_until(lambda: text_of(client, "PriceLabel") != page_price, 60,
                     "a new price for the bigger book (it reads %r)" % page_price, process)
        wait_idle(client, process)
        page_price = text_of(client, "PriceLabel")

        # Back to the cart: the changed book is saved on Yes and its row follows at once.
        to_cart(client, click)
        client.wait_visible("FormInfoBox", 60, process)
        h.click_control(client, click, "FormInfoBox/YesButton")
        client.wait_visible("FrameOrderMain", 60, process)
        h.wait_until(lambda: book_rows(client) and book_rows(client)[0][1] != price_before, 60,
                     "the row's new price (it reads %r)" % (book_rows(client),), process)
        rows = book_rows(client)
        check(len(rows) == 1, "the cart shows the book in %d rows" % len(rows))
        # The page names the product before the price.
        check(page_price.endswith(" " + rows[0][1]), "the cart's row reads %r, the page read %r" % (rows[0][1], page_price))
        saved_after = content_of(book)
        check(saved_after != saved_before, "the book's file was not saved again")
        windows = [w["name"] for w in client.request(cmd="windows")["windows"] if w["visible"]]
        check(windows == ["MainForm"], "windows in the way: %s" % windows)

        # The row's delete button: two questions, each answered Yes, and the row is gone.
        h.click_control(client, click, rows[0][0] + "/DeleteButton")
        answer_question(client, click, process, "Do you really want to delete this item?")
        answer_question(client, click, process, "Do you want to keep the photo album file ' %s ' with the associated files?"
                        % os.path.splitext(os.path.basename(book))[0])
        h.wait_until(lambda: not book_rows(client), 60, "the book's row to leave the cart (%s)" % (book_rows(client),),
                     process)
        check(os.path.exists(book), "the kept book's file was deleted")
        windows = [w["name"] for w in client.request(cmd="windows")["windows"] if w["visible"]]
        check(windows == ["MainForm"], "windows in the way: %s" % windows)


def answer_question(client, click, process, question):
    """Waits for the message box asking the question and clicks its Yes."""
    seen = []

    def asked():
        seen[:] = [text_of(client, "FormInfoBox/Browser") if visible(client, "FormInfoBox") else None]
        return seen[0] == question
    try:
        h.wait_until(asked, 60, "the question %r" % question, process)
    except h.HarnessError as e:
        raise h.HarnessError("%s (the box reads %r)" % (e, seen[0]))
    h.click_control(client, click, "FormInfoBox/YesButton")


def main():
    return h.test_main(run)


if __name__ == "__main__":
    sys.exit(main())
