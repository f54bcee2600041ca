"""The demo cart ordered end to end: the built program under an X server (with_xvfb.py) on a copy of
the demo data that names a demo lab server of its own (tools/labserver over TLS on a free port of
127.0.0.1, its certificate trusted through the data folder), driven with real X input through the
pages of the order road. From the start page the prints page adds the demo photos (a folder of the
customer's pictures, opened in the page's folder tree), the cart is priced, the demo account logs
in, a store is chosen when the road asks for one (the store search's Back first leads to the
page before it, the login page, and the road goes on from there), the terms are accepted, the
upload runs and the confirmation shows the order number the server gave, the delivery at the chosen store (the
cheapest, preselected) to the demo customer, or by mail paid on invoice; OK returns to the start
page. The server's side must then list that order as finished with every declared file received.

  order_road_test.py --program PATH --source-root DIR --labserver PATH --protocol XTCI|WIPE
                     [--xclick PATH] [--separate-account-data] [--mail]

--separate-account-data (WIPE): the operator takes orders on separate account data: the customer
does not log in but types the address on the delivery data page, and the lab takes the order on
the account the order names; the store search's Back leads to that page.
--mail: delivery by mail is chosen on the cart in place of the preselected pickup.
--register: on the login page a new customer registers for free in place of the demo login:
Cancel on the form first leads back to the login page, then the form is filled box by box, a zip
code the chosen country refuses gives the country's message, and Register logs the new customer
in and the road goes on.
"""

import os
import re
import shutil
import ssl
import subprocess
import sys
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402

DEMO_LOGIN = "anna.berg@example.com"
DEMO_PASSWORD = "Sommer2026"
SHIPPED_ADDRESS = "127.0.0.1:8443"
# Each side's zip code with demo stores.
STORE_ZIP = {"XTCI": "20095", "WIPE": "50667"}
# The demo customer's street as the lab keeps it, and her address for the delivery data page.
DEMO_STREET = "Lindenweg 12"
DELIVERY_DATA = (("FirstNameEdit", "Anna"), ("LastNameEdit", "Berg"), ("StreetEdit", "Lindenweg"),
                 ("HouseNoEdit", "12"), ("ZipEdit", "50667"), ("CityEdit", "Koeln"), ("EmailEdit", DEMO_LOGIN))
PRESELECTED_DELIVERY = "Branch location pickup"
# A new customer for the registration form, box by box (the demo customer's address, so the
# confirmation reads alike), and the zip codes tried: a country, a zip code, the form's message
# (None: accepted, the last one). The security question's boxes show only where the lab asks
# for one.
NEW_CUSTOMER = (("RegFirstNameEdit", "Lena"), ("RegLastNameEdit", "Vogt"), ("RegStreetEdit", DEMO_STREET),
                ("RegCityEdit", "Koeln"), ("RegEMailEdit", "lena.vogt@example.com"),
                ("RegPasswordEdit", "Winter2026"), ("RegConfirmEdit", "Winter2026"),
                ("RegQuestionEdit", "First pet"), ("RegAnswerEdit", "Mia"))
ZIP_CASES = (("Germany", "5066", "The zip code has 5 digits."),
             ("Switzerland", "812", "The zip code has 4 digits."),
             ("Germany", "50667", None))
# The pages of the road after the cart, as the program names them.
ROAD_PAGES = ("FrameLogin", "FrameStoreSearch", "FrameEditDeliveryInfo", "FrameOrderOverview", "UploadFrame",
              "FrameOrderConfirmation")


def check(condition, text):
    if not condition:
        raise h.HarnessError(text)


def text_of(client, name):
    control = client.find(name)
    return control.get("text") if control else None


class LabServer:
    """The demo lab server on a free port of 127.0.0.1; it ends when its standard input closes."""

    def __init__(self, program, work, data_folder):
        self.certificate = os.path.join(work, "lab.pem")
        self.update_set = updates = os.path.join(work, "updates.txt")
        # The lab's update set answers from this run's data, so the data is up to date.
        shipped = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "labserver",
                               "update_set", "updates.txt")
        with open(shipped, encoding="utf-8") as f:
            lines = [("root\tdata\t" + data_folder) if line.startswith("root\tdata\t") else line
                     for line in f.read().splitlines()]
        with open(updates, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        env = dict(os.environ, WOC_LABSERVER_UPDATE_SET=updates, ASAN_OPTIONS="detect_leaks=0")
        self.process = subprocess.Popen([program, "--https", "--cert-out", self.certificate], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
        line = self.process.stdout.readline().decode("ascii", "replace").split()
        if len(line) != 2 or line[0] != "port":
            self.stop()
            raise h.HarnessError("the lab server did not start")
        self.port = int(line[1])
        self.context = ssl.create_default_context(cafile=self.certificate)

    def get(self, path):
        url = "https://127.0.0.1:%d%s" % (self.port, path)
        with urllib.request.urlopen(url, context=self.context, timeout=60) as answer:
            return answer.read().decode("utf-8", "replace")

    def stop(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(60)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def point_data_at(data, port, certificate, protocol, separate_account_data):
    """The copied demo data names this run's lab server, trusts its certificate, orders by the
    protocol asked for."""
    for root, _dirs, files in os.walk(data):
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                content = f.read()
            if SHIPPED_ADDRESS.encode() in content:
                with open(path, "wb") as f:
                    f.write(content.replace(SHIPPED_ADDRESS.encode(), ("127.0.0.1:%d" % port).encode()))
    shutil.copy2(certificate, os.path.join(data, "TrustedCertificates.pem"))
    app_ini = os.path.join(data, "AppIni.dat")
    with open(app_ini, encoding="utf-8") as f:
        text = f.read()
    text, count = re.subn(r'(<value id="web_protocol">)[^<]*(</value>)', r"\g<1>%s\g<2>" % protocol, text)
    check(count == 1, "no web_protocol setting in the demo data")
    with open(app_ini, "w", encoding="utf-8") as f:
        f.write(text)
    xchg = os.path.join(data, "XChg.dat")
    with open(xchg, encoding="utf-8") as f:
        text = f.read()
    wanted = 'supports_useracc_alt_data="%s"' % ("true" if separate_account_data else "false")
    text, count = re.subn(r'supports_useracc_alt_data="[a-z]*"', wanted, text)
    if count == 0:
        text, count = re.subn(r'(<operator id="4711"[^/]*)/>', r"\1 %s/>" % wanted, text)
    check(count == 1, "no WIPE operator in the demo data")
    with open(xchg, "w", encoding="utf-8") as f:
        f.write(text)


def typer():
    xdotool = shutil.which("xdotool")
    if not xdotool:
        raise h.HarnessError("xdotool is needed to type")

    def type_text(text):
        subprocess.run([xdotool, "key", "--clearmodifiers", "ctrl+a", "BackSpace"], check=True, timeout=60)
        subprocess.run([xdotool, "type", "--clearmodifiers", "--delay", "20", text], check=True, timeout=60)
    return type_text


def fill(client, click, type_text, name, text, process):
    client.wait_visible(name, 60, process)
    h.click_control(client, click, name)
    type_text(text)
    try:
        h.wait_until(lambda: text_of(client, name) == text or name.startswith("Password"), 30,
                     "%s to read %r" % (name, text), process)
    except h.HarnessError as error:
        raise h.HarnessError("%s (it reads %r)" % (error, text_of(client, name))) from error


def tick(client, click, name, process, required):
    """Ticks the named box; one that is not shown is left alone unless required."""
    box = client.find(name)
    if box is None or not box["visible"]:
        check(not required, "no %s to tick" % name)
        return
    if not box.get("checked"):
        # The box itself sits at the left of its caption, at the caption's top.
        click(box["x"] + 8, box["y"] + min(box["height"] // 2, 10))
    h.wait_until(lambda: client.find(name).get("checked"), 30, name + " ticked", process)


def choose_country(client, click, name, process):
    """The country from the form's list: the list opened, the name typed finds it, Return takes it."""
    if text_of(client, "RegCountryCombo") == name:
        return
    h.click_control(client, click, "RegCountryCombo")
    subprocess.run(["xdotool", "type", "--delay", "50", name], check=True, timeout=60)
    subprocess.run(["xdotool", "key", "Return"], check=True, timeout=60)
    h.wait_until(lambda: text_of(client, "RegCountryCombo") == name, 30, name + " chosen", process)


def register_new_customer(client, click, type_text, process):
    """On the login page: Register for free, Cancel back to the login page; again, the form filled
    box by box, each refused zip code giving its country's message, then Register."""
    client.wait_visible("FrameLogin", 240, process)
    for cancel in (True, False):
        h.click_control(client, click, "RegisterButton")
        client.wait_visible("FrameRegister", 120, process)
        check(visible_windows(client) == ["MainForm"], "windows in the way: %s" % visible_windows(client))
        if cancel:
            h.click_control(client, click, "RegBackButton")
            h.wait_until(lambda: not client.find("FrameRegister")["visible"] and client.find("FrameLogin")["visible"],
                         60, "the login page back", process)
    for name, text in NEW_CUSTOMER:
        control = client.find(name)
        if name.startswith(("RegQuestion", "RegAnswer")) and not (control and control["visible"]):
            continue
        fill(client, click, type_text, name, text, process)
    tick(client, click, "PrivacyCheckBox", process, required=False)
    for country, zip_code, message in ZIP_CASES:
        choose_country(client, click, country, process)
        fill(client, click, type_text, "RegZipEdit", zip_code, process)
        h.click_control(client, click, "RegOKButton")
        if message is None:
            break
        h.wait_until(lambda: (client.find("RegErrorLabel") or {}).get("visible"), 30, "the zip code's message", process)
        shown = text_of(client, "RegErrorLabel")
        check(shown == message, "zip code %s in %s: the message %r" % (zip_code, country, shown))
        check(client.find("FrameRegister")["visible"], "the form left on a refused zip code")
    # Registered and logged in: the road goes on past the login page (see follow_road).


def visible_windows(client):
    return [w["name"] for w in client.request(cmd="windows")["windows"] if w["visible"]]


def current_page(client, process, done, pages=ROAD_PAGES):
    """The next road page: a shown one not passed yet (a page passed may stay shown beneath)."""
    def shown():
        for name in pages:
            if name in done:
                continue
            control = client.find(name)
            if control and control["visible"] and control["width"] > 0:
                return name
        # The progress window comes and goes while the server is asked.
        others = [w for w in visible_windows(client) if w not in ("MainForm", "ProgressForm")]
        if others:
            raise h.HarnessError("a window in the way of the order road after %s: %s" % (done, others))
        return None
    return h.wait_until(shown, 240, "the page of the order road after %s" % done, process)


def follow_road(client, click, type_text, process, protocol, seen, until):
    """Passes the road's pages from the one shown now on, as the customer does, until the page
    `until` shows; returns it untouched. `seen` lists the pages passed (a page passed may stay
    shown beneath the later ones) and gains each page passed here."""
    page = current_page(client, process, seen)
    while page != until:
        print("on", page, flush=True)  # where the road stood, should the test's time run out
        seen.append(page)
        pass_road_page(page, client, click, type_text, process, protocol)
        page = current_page(client, process, seen)
    return page


def pass_road_page(page, client, click, type_text, process, protocol):
    """Does on a page of the road what the customer does there to go on. Controls are named
    below the page: a page passed may stay shown beneath with controls of the same names."""
    next_button = page + "/NextButton"
    if page == "FrameLogin":
        fill(client, click, type_text, "EMailEdit", DEMO_LOGIN, process)
        fill(client, click, type_text, "PasswordEdit", DEMO_PASSWORD, process)
        h.click_control(client, click, "LoginButton")
    elif page == "FrameStoreSearch":
        fill(client, click, type_text, "SearchEdit", STORE_ZIP[protocol], process)
        h.click_control(client, click, "BtnSearch")
        h.wait_until(lambda: (client.find("BranchListView") or {}).get("rows", 0) > 0, 120,
                     "stores in the list", process)
        stores = client.find("BranchListView")
        # The first row, below the column header.
        click(stores["x"] + 40, stores["y"] + stores.get("header", 24) + 8)
        h.wait_until(lambda: client.find("BranchListView").get("text"), 30, "a chosen store", process)
        h.click_control(client, click, next_button)
    elif page == "FrameEditDeliveryInfo":
        # The demo customer's address, into the boxes the page shows empty. Without a house
        # number box the street box ("Street and number:") takes both.
        house_number = client.find("HouseNoEdit")
        separate_number = bool(house_number and house_number["visible"] and house_number["enabled"])
        for name, text in DELIVERY_DATA:
            if name == "StreetEdit" and not separate_number:
                text = DEMO_STREET
            control = client.find(name)
            if control and control["visible"] and control["enabled"] and not control.get("text"):
                fill(client, click, type_text, name, text, process)
        tick(client, click, page + "/SellingTermsCheckBox", process, required=False)
        h.wait_until(lambda: client.find(next_button)["enabled"], 30, "an enabled Next", process)
        h.click_control(client, click, next_button)
    elif page == "FrameOrderOverview":
        tick(client, click, page + "/SellingTermsCheckBox", process, required=True)
        confirm = client.find(page + "/ShippingOKButton")
        h.click_control(client, click, page + "/ShippingOKButton" if confirm and confirm["visible"] else next_button)
    elif page == "UploadFrame":
        pass  # the upload runs on its own
    else:
        raise h.HarnessError("the order road reached %s" % page)


def run_on_lab(args, work, adjust_data, drive_road, adjust_home=None, at_start=None):
    """The program on a copy of the demo data that names a lab server of the run's own:
    `adjust_data(data, lab)` edits the copied data before the start, `adjust_home(home)` the
    customer's home, `at_start(client, click, lab, process)` answers what the start asks before
    the main window is enabled, `drive_road(client, click, lab, process)` drives the program; it
    must end without a fault or a sanitizer report."""
    folder = h.prepare_program(args.program, args.source_root, work, socket_on=True)
    data = os.path.join(folder, "Data")
    lab = LabServer(args.labserver, work, data)
    try:
        adjust_data(data, lab)
        home = h.prepare_home(work)
        h.demo_photo_folder(home, args.source_root)
        if adjust_home:
            adjust_home(home)
        socket_path = os.path.join(work, "gui.sock")
        process = h.start_program(folder, home, socket_path)
        try:
            client = h.Client(socket_path, process=process)
            if at_start:
                at_start(client, h.clicker(args.xclick), lab, process)
            client.wait_visible("MainForm", process=process)
            h.wait_until(lambda: client.find("MainForm")["enabled"], 120, "the enabled main window", process)
            drive_road(client, h.clicker(args.xclick), lab, process)
            client.close()
        except h.HarnessError:
            if args.screenshot_on_failure:
                try:
                    h.Client(socket_path, 10).request(cmd="screenshot", path=os.path.abspath(args.screenshot_on_failure))
                except (h.HarnessError, OSError):
                    pass
            raise
        finally:
            errors = h.stop_program(process)
        check(process.returncode == 0, "the program ended with %s:\n%s" % (process.returncode, errors))
        check("Sanitizer" not in errors and "runtime error" not in errors, "sanitizer report:\n" + errors)
    finally:
        lab.stop()


def run(args, work):
    def adjust_data(data, lab):
        point_data_at(data, lab.port, lab.certificate, args.protocol, args.separate_account_data)
    run_on_lab(args, work, adjust_data, lambda client, click, lab, process: drive(args, client, click, lab, process))


def cart_of_demo_prints(client, click, process):
    """From the start page: the prints page adds the demo photos of the customer's folder (see
    run_on_lab), then the cart opens and is priced by the server."""
    before = h.open_prints_page(client, click, process)
    h.add_folder_as_prints(client, click, process)
    h.wait_until(lambda: text_of(client, "PriceLabel") != before, 120, "the prints to be priced", process)
    check(visible_windows(client) == ["MainForm"], "windows in the way: %s" % visible_windows(client))

    h.click_control(client, click, "CartButton")
    client.wait_visible("FrameOrderMain", 60, process)
    h.wait_until(lambda: client.find("NextButton")["enabled"], 120, "an enabled Next on the cart", process)
    check(visible_windows(client) == ["MainForm"], "windows in the way: %s" % visible_windows(client))


def store_search_back(client, click, type_text, process, args, seen):
    """On the way to a store: the store search's Back leads to the page before it, the address
    form when the lab keeps separate account data, else the login page; the road then goes on
    from there."""
    follow_road(client, click, type_text, process, args.protocol, seen, "FrameStoreSearch")
    before = "FrameEditDeliveryInfo" if args.separate_account_data else "FrameLogin"
    check(before in seen, "the store search came after %s, not after %s" % (seen, before))

    def shown(name):
        control = client.find(name)
        return bool(control and control["visible"] and control["width"] > 0)
    h.click_control(client, click, "FrameStoreSearch/OrderInfoBackButton")
    h.wait_until(lambda: shown(before) and not shown("FrameStoreSearch"), 60,
                 "%s after the store search's Back" % before, process)
    seen.remove(before)


def drive(args, client, click, lab, process):
    type_text = typer()
    cart_of_demo_prints(client, click, process)
    # Nothing chosen yet: the cheapest delivery, in both demo offers the free pickup at a store,
    # on every run alike.
    delivery = text_of(client, "ShippingCombo")
    check(delivery == PRESELECTED_DELIVERY, "the delivery preselected: %r" % delivery)
    if args.mail:
        # Mail, the entry above the pickup: the open list by keyboard.
        h.click_control(client, click, "ShippingCombo")
        subprocess.run(["xdotool", "key", "--delay", "100", "Up", "Return"], check=True, timeout=60)
        h.wait_until(lambda: text_of(client, "ShippingCombo") == "Mail", 30, "mail chosen", process)
    h.click_control(client, click, "NextButton")

    seen = ["FrameOrderMain"]
    if args.register:
        register_new_customer(client, click, type_text, process)
        seen.append("FrameLogin")
    if not args.mail:
        store_search_back(client, click, type_text, process, args, seen)
    page = follow_road(client, click, type_text, process, args.protocol, seen, "FrameOrderConfirmation")

    number = h.wait_until(lambda: text_of(client, "OrderNumberLabel"), 60, "the order number", process)
    print("the road:", " > ".join(seen + [page]), "; order", number, flush=True)
    # By mail to the demo customer, paid by the demo's default method, or at the chosen store.
    payment = text_of(client, "PaymentTypeLabel")
    address = text_of(client, "ShippingAddressLabel") or ""
    branch = text_of(client, "PickupBranchLabel")
    branch_caption = text_of(client, "PickupBranchLabel1")
    store_searched = "FrameStoreSearch" in seen
    # The customer's address, as the lab keeps it or as typed, with street and house number.
    check(DEMO_STREET in address, "the customer's address: %r" % address)
    check(payment == "Invoice" or not args.mail, "the payment of a mail order: %r" % payment)
    if payment == "Invoice":
        # By mail: no store, and the road passed no store search.
        check(not branch and not branch_caption, "a store on a mail order: %r %r" % (branch_caption, branch))
        check(not store_searched, "the store search on a mail order: %s" % seen)
    else:
        check(payment == "Payment at pickup" and branch, "the payment %r, the store %r" % (payment, branch))
    check(visible_windows(client) == ["MainForm"], "windows in the way: %s" % visible_windows(client))

    # The lab's side: that order, finished, with every declared file received.
    if args.protocol == "XTCI":
        # "<order id> <finished> <declared> <received>" a line.
        orders = [line.split() for line in lab.get("/control/xtci/orders").splitlines() if line.strip()]
        mine = [o for o in orders if o[0] in number.split(", ")]
        check(mine, "the lab lists no order %s: %s" % (number, orders))
        for order in mine:
            check(order[1] == "1", "order %s is not finished: %s" % (order[0], order))
            check(int(order[2]) > 0 and order[2] == order[3], "files missing of order %s: %s" % (order[0], order))
    else:
        # "<session> <order id> <positions> <files> <received>" a line.
        orders = [line.split() for line in lab.get("/wipe/control/orders").splitlines() if line.strip()]
        mine = [o for o in orders if o[1] in number.split(", ")]
        check(mine, "the lab lists no order %s: %s" % (number, orders))
        for order in mine:
            check(int(order[3]) > 0 and order[3] == order[4], "files missing of order %s: %s" % (order[1], order))

    h.click_control(client, click, "OKButton")
    client.wait_visible("XNFAction_ViewGroup_Prints", 120, process)


def add_arguments(parser):
    parser.add_argument("--labserver", required=True)
    parser.add_argument("--protocol", required=True, choices=("XTCI", "WIPE"))
    parser.add_argument("--separate-account-data", action="store_true")
    parser.add_argument("--mail", action="store_true", help="choose delivery by mail on the cart")
    parser.add_argument("--register", action="store_true", help="register a new customer on the login page")
    parser.add_argument("--screenshot-on-failure", metavar="PNG")


def main():
    return h.test_main(run, add_arguments, prefix="woc-road-")

if __name__ == "__main__":
    sys.exit(main())
