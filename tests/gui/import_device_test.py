"""A camera arriving at the built program under an X server (with_xvfb.py): the device detector's
record, sent over the program's hand-off socket as the detector sends it, opens the picture import
page in its dialog, whose question names the camera; the page's "Cancel", clicked with real X
input, closes it; a second camera arriving later is named in its turn; no sanitizer report.

  import_device_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import sys

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from photobook_page_test import text_of, visible  # noqa: E402


def run(args, work):
    folder = h.prepare_program(args.program, args.source_root, os.path.join(work, "on"), socket_on=True)
    h.enable_device_check(folder)
    home = h.prepare_home(os.path.join(work, "on"))
    socket_path = os.path.join(work, "on", "gui.sock")
    process = h.start_program(folder, home, socket_path)
    try:
        client = h.Client(socket_path, process=process)
        client.wait_visible("MainForm", process=process)
        h.wait_until(lambda: client.find("MainForm")["enabled"], 60, "the enabled main window", process)
        click = h.clicker(args.xclick)

        for camera in ("Canon EOS 550D", "NIKON D5300"):
            h.device_arrival(home, process, device_id=camera.encode())
            client.wait_visible("ImageImportFrame", 60, process)
            question = "How should the files on %s be imported?" % camera
            label = "ImageImportFrame/ImportProcedureLabel"
            h.wait_until(lambda: text_of(client, label) == question, 30, "the question naming " + camera, process)
            h.click_control(client, click, "ImageImportFrame/CancelButton")
            h.wait_until(lambda: not visible(client, "ImageImportFrame"), 30, "the import page to close", process)
        client.close()
    finally:
        errors = h.stop_program(process)
    h.check_clean_end(process, errors)


def main():
    return h.test_main(run, prefix="woc-device-")


if __name__ == "__main__":
    sys.exit(main())
