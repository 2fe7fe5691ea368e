#!/usr/bin/env python3
"""Holds a page dump of the DOS build against an expected page.

usage: compare_page.py PAGE.DMP EXPECTED.page NODE USER MINUTES

PAGE.DMP: 25 rows of 80 cells (character, attribute), then the cursor's column
and row. The expected page's rows are compared by the rules of
tests/fixtures/pages/README.md (the spinner's cell, the cursor's places). A
page file without row 25 leaves the status line to this script: it is built
from the status line's fields for the given node, user name and minutes left.
Prints the first difference and exits 1, or exits 0 when the page matches.
"""

import os
import sys

# Row 25 is drawn by the same rule the expected pages are made with.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures"))
from make_pages import status_row  # noqa: E402

COLS, ROWS = 80, 25
SPINNER_GLYPHS = [ord(c) for c in "\\|/-"]


def load_expected(path):
    page = {"cursors": [], "chars": [], "attrs": [], "spinner": None}
    grid = None
    with open(path) as f:
        for line in f:
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if words[0] == "page":
                page["cols"], page["rows"] = int(words[1]), int(words[2])
            elif words[0] == "cursor":
                page["cursors"].append((int(words[1]), int(words[2])))
            elif words[0] == "spinner":
                page["spinner"] = (int(words[1]), int(words[2]), int(words[3], 16))
            elif words[0] in ("chars", "attrs"):
                grid = page[words[0]]
            else:
                grid.append([int(words[0][i:i + 2], 16) for i in range(0, len(words[0]), 2)])
    return page


def main():
    dump_path, page_path, node, user, minutes = sys.argv[1:6]
    with open(dump_path, "rb") as f:
        dump = f.read()
    if len(dump) != COLS * ROWS * 2 + 2:
        print("%s: %d bytes, not a page dump" % (dump_path, len(dump)))
        return 1
    page = load_expected(page_path)
    chars, attrs = [list(r) for r in page["chars"]], [list(r) for r in page["attrs"]]
    if page["rows"] < ROWS:
        status = status_row(int(node), user.encode("cp437"), int(minutes))
        chars.append([ch for ch, _ in status])
        attrs.append([attr for _, attr in status])

    for row in range(1, ROWS + 1):
        for col in range(1, COLS + 1):
            at = ((row - 1) * COLS + col - 1) * 2
            got_ch, got_attr = dump[at], dump[at + 1]
            want_ch, want_attr = chars[row - 1][col - 1], attrs[row - 1][col - 1]
            if (got_ch, got_attr) == (want_ch, want_attr):
                continue
            spin = page["spinner"]
            if spin and (col, row) == spin[:2] and got_ch in SPINNER_GLYPHS and got_attr == spin[2]:
                continue
            text = bytes(dump[((row - 1) * COLS + i) * 2] for i in range(COLS)).decode("cp437")
            print("cell %d,%d: shows %02X in %02X, expected %02X in %02X\nrow: %s" %
                  (col, row, got_ch, got_attr, want_ch, want_attr, text))
            return 1
    cursor = (dump[-2], dump[-1])
    if cursor not in page["cursors"]:
        print("cursor at %d,%d; expected one of %s" % (cursor + (page["cursors"],)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
