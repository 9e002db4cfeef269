#!/usr/bin/env python3
"""Writes the seed corpora of the fuzzers: corpus/ for the table format,
corpus-recording/ for the recording writer, corpus-transcript/ for
transcript's reader of recordings.

A table seed is a 4-byte little-endian table length, the table file and then
the side file: sound tables of every column type, and the damaged ones the
checks exist for. A recording seed is the file before (recording_fuzz_steps.h)
and a few calls of the writer; a transcript seed is a recording file. Run it
again after changing it; the files are small and committed.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
TYPES = {"byte": 1, "short": 2, "int": 3, "int64": 4, "float": 5, "double": 6, "bool": 7,
         "datetime": 8, "subpointer": 9, "text": 10, "bytes": 11, "memo": 12}


def table(columns, records, record_size, count=None, magic=b"WEDB", version=0x10000, word20=1):
    header = bytearray(112)
    header[0:4] = magic
    struct.pack_into("<iiii", header, 4, version, 0, 0, 0)
    struct.pack_into("<iii", header, 16, len(records) if count is None else count, word20, record_size)
    out = bytes(header) + struct.pack("<i", len(columns))
    for name, kind, offset, width in columns:
        entry = bytearray(72)
        entry[0:len(name)] = name
        struct.pack_into("<Iii", entry, 20, TYPES.get(kind, kind) if isinstance(kind, str) else kind,
                         offset, width)
        out += bytes(entry)
    return out + b"".join(records)


def side(blocks, block_count=None, version=0x10000, magic=b"WEDT"):
    head = bytearray(512)
    head[0:4] = magic
    struct.pack_into("<i", head, 4, version)
    struct.pack_into("<i", head, 16, len(blocks) + 1 if block_count is None else block_count)
    out = bytes(head)
    for nxt, data, used in blocks:
        block = bytearray(512)
        struct.pack_into("<ii", block, 4, nxt, len(data) if used is None else used)
        block[12:12 + len(data)] = data
        out += bytes(block)
    return out


def seed(name, table_bytes, side_bytes=b""):
    with open(os.path.join(HERE, "corpus", name), "wb") as f:
        f.write(struct.pack("<I", len(table_bytes)) + table_bytes + side_bytes)


def keyed(count, memo=False):
    cols = [(b"number", "int", 4, 0), (b"text", "memo" if memo else "text", 8, 8)]
    recs = [struct.pack("<ii", 0, k) + (struct.pack("<i", k) + b"\0" * 4 if memo else b"r%d" % k + b"\0" * (8 - len(b"r%d" % k)))
            for k in range(1, count + 1)]
    return cols, recs


def main():
    os.makedirs(os.path.join(HERE, "corpus"), exist_ok=True)
    cols, recs = keyed(3)
    seed("text-table", table(cols, recs, 16))
    seed("count-above-records", table(cols, recs, 16, count=5) + b"xx")
    seed("empty-table", table(cols, [], 16))
    seed("protected", table(cols, recs, 16, magic=b"WCDB"))
    seed("newer-version", table(cols, recs, 16, version=0x10001))
    seed("bad-descriptor", table([(b"number", 13, 4, 0)], recs, 16))
    seed("slot-outside-record", table([(b"wide", "text", 8, 100), (b"past", "int64", 12, 0)], recs, 16))

    cols, recs = keyed(3, memo=True)
    chains = side([(2, b"m" * 500, None), (0, b"tail\0rest", None), (0, b"two", None)])
    seed("memo-table", table(cols, recs, 16), chains)
    seed("memo-loop", table(cols, recs, 16), side([(1, b"loop", None), (1, b"x", None), (0, b"", None)]))
    seed("memo-used-too-big", table(cols, recs, 16), side([(0, b"x", 501), (0, b"", -1), (0, b"", 0)]))
    seed("memo-few-blocks", table(cols, recs, 16), side([(0, b"x", None)], block_count=9))
    seed("memo-side-version", table(cols, recs, 16), side([(0, b"x", None)], version=0x20000))

    all_cols = [(n.encode(), n, off, 8 if n == "text" else 0) for n, off in
                [("byte", 4), ("short", 5), ("int", 8), ("int64", 12), ("float", 20), ("double", 24),
                 ("bool", 32), ("datetime", 36), ("subpointer", 44), ("text", 48), ("bytes", 56),
                 ("memo", 60)]]
    rec = bytearray(64)
    struct.pack_into("<B", rec, 4, 255)
    struct.pack_into("<h", rec, 5, -2)
    struct.pack_into("<i", rec, 8, -7)
    struct.pack_into("<q", rec, 12, -1)
    struct.pack_into("<f", rec, 20, 0.1)
    struct.pack_into("<d", rec, 24, 2.5)
    rec[32] = 2
    struct.pack_into("<d", rec, 36, 3e6)
    struct.pack_into("<I", rec, 44, 0xFFFFFFFF)
    rec[48:56] = b"ab\0cdefg"
    struct.pack_into("<ii", rec, 56, 1, 2)
    seed("every-type", table(all_cols, [bytes(rec)], 64), side([(0, b"\x00\x01\x02", None), (0, b"memo", None)]))


def gbk(text):
    return text if isinstance(text, bytes) else text.encode("gbk")


def lines(*entries, end=b""):
    out = b""
    for number, speaker, text in entries:
        out += b"[%d]\r\ns=%s\r\nc=%s\r\n" % (number, gbk(speaker), gbk(text))
    return out + end


def recording_seed(name, before, calls):
    """calls: lists of (section, key, value) made in one call; a section of
    None reuses the previous write's."""
    out = struct.pack("<H", 0xFFFF if before is None else len(before)) + (before or b"")
    for call in calls:
        for k, (section, key, value) in enumerate(call):
            out += bytes([(1 if k == 0 else 0) | (2 if section is None else 0) | (4 if k >= 3 else 0)])
            for text in (section or b"", key, value):
                text = gbk(text)
                out += bytes([len(text)]) + text
    with open(os.path.join(HERE, "corpus-recording", name), "wb") as f:
        f.write(out)


def line(number, speaker, text):
    return [(b"%d" % number, "s", speaker), (None, "c", text)]


def recording_corpus():
    os.makedirs(os.path.join(HERE, "corpus-recording"), exist_ok=True)
    two = lines((50001, "沈青", "你好"), (50002, "旁白", "雨下得这么大。"))
    recording_seed("new-file", None, [line(50001, "沈青", "你好"), line(50002, "旁白", "雨")])
    recording_seed("appends", two, [line(50003, "陆鸣", "早"), [(b"50004", "s", "x")], [(b"50004", "c", "y")]])
    recording_seed("recorded-again", two, [line(50001, "陆鸣", "再说一遍"), line(50003, "沈青", "新")])
    recording_seed("withdrawn", two, [line(50002, "", ""), line(50003, "a", "b")])
    recording_seed("same-texts", two, [line(50001, "沈青", "你好")])
    recording_seed("line-break-and-blanks", two,
                   [line(50003, "a ", "one\r\ntwo"), line(50003, "", ""), line(50004, "x", "y  ")])
    recording_seed("duplicate-header", two + b"[50001]\r\nc=hand\r\n",
                   [line(50001, "z", "w"), line(50003, "p", "q")])
    recording_seed("duplicate-header-later", two + b"[50001]\r\nc=hand\r\n",
                   [[(b"50002", "s", "旁白")], [(b"50001", "s", "z")], [(b"50001", "c", "w")]])
    recording_seed("empty-header-in-the-middle", b"[T6]\r\nk=v\r\n[]\r\nx=1\r\n",
                   [[(b"T6", "q", "c"), (b"b", "y", "3"), (b"b", "z", "4"), (b"T6", "r", "d"), (b"b", "y", "5")]])
    recording_seed("hand-edited", b"; note\r\n\r\n[50001]\r\n s = a \r\nc=b\r\n\r\n",
                   [line(50002, "c", "d"), line(50001, "e", "f")])
    recording_seed("trail-byte-bracket", b"[50001]\r\ns=\x81]\r\n", [line(50001, b"\x81[", "x")])
    recording_seed("nul-tail", two + b"\0" * 64, [line(50003, "a", "b")])
    recording_seed("torn-line-nul-tail", two + b"[5000" + b"\0" * 9, [line(50003, "a", "b")])
    recording_seed("utf8-mark", b"\xEF\xBB\xBF[50001]\r\ns=" + "沈青".encode() + b"\r\n",
                   [line(50001, "陆鸣", "好"), line(50002, "旁白", "雨")])
    recording_seed("utf16", b"\xFF\xFE[\x005\x00]\x00", [line(50001, "a", "b")])
    recording_seed("no-final-break", b"[50001]\r\ns=a\r\nc=b", [line(50001, "a", "c"), line(50002, "d", "e")])
    recording_seed("many-in-one-call", b"", [[(b"1", "s", "a"), (b"2", "s", "b"), (b"1", "c", "c")]])
    recording_seed("queue-that-waited", two, [[(b"50003", "s", "a"), (b"50003", "c", "b"), (b"50001", "c", "c"),
                                              (b"50004", "s", "d"), (b"50002", "c", ""), (b"50004", "c", "x\ry  ")]])


def transcript_corpus():
    os.makedirs(os.path.join(HERE, "corpus-transcript"), exist_ok=True)
    two = lines((50001, "沈青", "你好"), (50002, "旁白", "雨下得这么大。"))
    seeds = {
        "recording": two,
        "nul-tail": two + b"\0" * 32,
        "nul-inside": two[:10] + b"\0" + two[10:],
        "utf8-mark": b"\xEF\xBB\xBF[50001]\r\ns=" + "沈青".encode() + b"\r\nc=a\r\n",
        "utf8-without-mark": b"[50001]\r\ns=" + "沈青".encode() + b"\r\n",
        "utf16": b"\xFF\xFE[\x005\x00]\x00",
        "damaged-gbk": b"[50001]\r\ns=\x81\x7F x\r\nc=\x81",
        "names-not-numbers": b"[abc]\r\ns=a\r\n[-7]\r\nc=b\r\n[99999999999]\r\n[]\r\ns=x\r\n",
        "duplicates": b"[1]\r\ns=a\r\n[1]\r\nc=b\r\n[01]\r\nS=c\r\n",
        "no-sections": b"50001\tsome line\r\n",
        "json-and-csv-specials": b'[1]\r\ns="a,b"\r\nc=\\ \x7F|x|\r\n',
    }
    for name, data in seeds.items():
        with open(os.path.join(HERE, "corpus-transcript", name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
    recording_corpus()
    transcript_corpus()
