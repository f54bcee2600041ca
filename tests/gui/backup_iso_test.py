"""The organizer's backup to disc of the built program under an X server (with_xvfb.py), with real X
input only, on a machine without a disc writer.

The customer's home holds a folder of three photos that the folder tree shows on opening. In the
organizer "Burn backup on CD" opens the backup page (no "copy device not found" notice): its
recorder is "Save as an ISO-Image", as on the CD order page. "Write CD" asks where the image goes,
the path is typed into the save dialog, and the image is written there holding the three photos,
byte for byte, in a folder named for the backup's moment.

  backup_iso_test.py --program PATH --source-root DIR --isoextract PATH [--xclick PATH]
"""

import os
import re
import sys

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
import order_road_test as road  # noqa: E402
from cd_order_test import ISO_ENTRY, answer_save_dialog, read_image  # noqa: E402
from organizer_test import PHOTOS, check, holiday_program, open_organizer, text_of  # noqa: E402


def run(args, work):
    with holiday_program(args, work) as started:
        client, click, process = started.client, started.click, started.process

        open_organizer(client, click, process)
        h.wait_until(lambda: client.find("RecorderButton")["enabled"], 30, "an enabled backup button", process)
        h.click_control(client, click, "RecorderButton")
        client.wait_visible("CDBackupFrame", 60, process)
        check(text_of(client, "RecorderComboBox") == ISO_ENTRY,
              "the backup's recorder: %r" % text_of(client, "RecorderComboBox"))

        h.wait_until(lambda: client.find("CDBackupFrame/CDBurnButton")["enabled"], 30, "an enabled Write CD",
                     process)
        h.click_control(client, click, "CDBackupFrame/CDBurnButton")
        image = os.path.join(work, "backup.iso")
        answer_save_dialog(client, click, road.typer(), process, image)
        h.wait_until(lambda: client.find("CDBackupFrame/CloseButton")["enabled"]
                     and text_of(client, "CDBackupFrame/CloseButton") == "Close", 120,
                     "the written backup (the status reads %r)" % text_of(client, "BurnStatusLabel"), process)
        read_back = os.path.join(work, "image")
        _, files = read_image(args.isoextract, image, read_back)
        names = sorted(os.path.basename(path) for path in files)
        check(names == sorted(PHOTOS), "the image holds %s" % names)
        # Each under the backup's folder named for its moment, byte for byte the folder's photo.
        for path in files:
            check(re.fullmatch(r"Backup \d{4}-\d{2}-\d{2} \d{2}-\d{2}/[^/]+", path.strip("/")),
                  "%s is not in a backup folder" % path)
            with open(os.path.join(read_back, path.strip("/")), "rb") as copy, \
                    open(os.path.join(started.home, "Pictures", "Holiday", os.path.basename(path)), "rb") as photo:
                check(copy.read() == photo.read(), "%s differs from the folder's photo" % path)
        h.click_control(client, click, "CDBackupFrame/CloseButton")
        h.wait_until(lambda: not (client.find("CDBackupFrame") or {}).get("visible"), 30, "the closed backup",
                     process)


def main():
    return h.test_main(run, lambda parser: parser.add_argument("--isoextract", required=True))


if __name__ == "__main__":
    sys.exit(main())
