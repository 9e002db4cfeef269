#!/usr/bin/env python3
"""Writes the release's debug zip: one folder holding the programs' debug
information (<program>.exe.debug, as objcopy --only-keep-debug leaves it).

    debug_zip.py ZIP FOLDER FILE...

Every entry gets the time SOURCE_DATE_EPOCH and the same mode, in the order
of the names, so the same files give the same zip bytes.
"""
import os
import sys
import time
import zipfile


def main():
    out, folder, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    stamp = time.gmtime(int(os.environ["SOURCE_DATE_EPOCH"]))[:6]
    with zipfile.ZipFile(out, "w") as archive:
        for path in sorted(files, key=os.path.basename):
            entry = zipfile.ZipInfo(folder + "/" + os.path.basename(path), date_time=stamp)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = 3  # Unix, so that the mode below is read
            entry.external_attr = 0o100644 << 16
            with open(path, "rb") as data:
                archive.writestr(entry, data.read(), compresslevel=9)


if __name__ == "__main__":
    main()
