#!/usr/bin/env python3
"""Puts a zip's entries in the order of their names, in place.

CPack adds the staged files in the order the file system lists them, which
differs between file systems and even between checkouts. This moves each
entry's bytes as they are (nothing is compressed again) and rewrites the
central directory with the new offsets. It also sets the owner and group that
the Unix extra field records to 0, so the zip does not depend on who made it.
    python3 sort_zip.py FILE.zip
"""
import struct
import sys

CENTRAL = struct.Struct("<IHHHHHHIIIHHHHHII")  # central directory header, 46 bytes
LOCAL = struct.Struct("<IHHHHHIIIHH")  # local file header, 30 bytes
END = struct.Struct("<IHHHHIIH")  # end of central directory record, 22 bytes
UNIX_OWNER_FIELD = 0x7875


def without_owner(extra):
    """The extra field with the uid and gid of a Unix owner subfield set to 0."""
    out = bytearray(extra)
    at = 0
    while at + 4 <= len(out):
        field_id, size = struct.unpack_from("<HH", out, at)
        body = at + 4
        if field_id == UNIX_OWNER_FIELD and size >= 1:
            # version, uid size, uid, gid size, gid
            pos = body + 1
            for _ in range(2):
                width = out[pos]
                out[pos + 1:pos + 1 + width] = bytes(width)
                pos += 1 + width
        at = body + size
    return bytes(out)


def sort_zip(path):
    data = open(path, "rb").read()
    end_at = data.rfind(b"PK\x05\x06")
    if end_at < 0:
        sys.exit(f"sort_zip: {path}: no end of central directory")
    (_, _, _, _, count, _, directory_at, comment_length) = END.unpack_from(data, end_at)

    entries = []  # (name, central header fields, name, extra, comment, local offset)
    at = directory_at
    for _ in range(count):
        fields = list(CENTRAL.unpack_from(data, at))
        name_length, extra_length, comment_length_entry = fields[10], fields[11], fields[12]
        name = data[at + 46:at + 46 + name_length]
        extra = data[at + 46 + name_length:at + 46 + name_length + extra_length]
        comment = data[at + 46 + name_length + extra_length:at + 46 + name_length + extra_length + comment_length_entry]
        entries.append((name, fields, extra, comment))
        at += 46 + name_length + extra_length + comment_length_entry

    # Each local record (header, data, data descriptor) runs up to the next one.
    starts = sorted(fields[16] for _, fields, _, _ in entries) + [directory_at]
    record_end = {start: starts[i + 1] for i, start in enumerate(starts[:-1])}

    body = bytearray()
    directory = bytearray()
    for name, fields, extra, comment in sorted(entries, key=lambda entry: entry[0]):
        start = fields[16]
        record = bytearray(data[start:record_end[start]])
        local = LOCAL.unpack_from(record, 0)
        local_extra_at = 30 + local[9]
        local_extra = bytes(record[local_extra_at:local_extra_at + local[10]])
        record[local_extra_at:local_extra_at + local[10]] = without_owner(local_extra)
        fields[16] = len(body)
        body += record
        directory += CENTRAL.pack(*fields) + name + without_owner(extra) + comment

    end = list(END.unpack_from(data, end_at))
    end[5] = len(directory)
    end[6] = len(body)
    result = bytes(body) + bytes(directory) + END.pack(*end) + data[end_at + 22:end_at + 22 + comment_length]
    with open(path, "wb") as out:
        out.write(result)


if __name__ == "__main__":
    sort_zip(sys.argv[1])
