#!/usr/bin/python3
"""A UTF-8 caller read by a second, independent terminal emulator (pyte).

  pyte_caller.py DOOR FIXTURES EXAMPLES

Runs the built door with /U for each screen (adopt, thanks, command-line
error), the caller on a socket pair, and feeds every byte up to the key prompt
to a pyte screen of 80x25 reading UTF-8. Rows 1-24 must equal the expected
page: each cell's glyph (CP437 as Unicode), its background, and the
foreground of every cell that is not blank; the spinner's cell may hold any
of its glyphs. Exit code 0 when every screen matches.
"""

import os
import subprocess
import sys
import tempfile

import pyte

from page_text import SPINNER, glyph, load_page

SESSION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "install",
                       "door_session.py")
SCREENS = [
    ("adopt", ["MyDoor", "ADOPT"], "adopt.page"),
    ("thanks", ["MyDoor", "THANKS", "users.txt"], "thanks_three_users.page"),
    ("error", ["MyDoor", "NOPE"], "command_line_error.page"),
]
# pyte's colour names in ANSI order, and the PC colour each ANSI digit is.
ANSI_NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]


def pc_colour(name, bold, default):
    if name not in ANSI_NAMES:
        return default
    return ANSI_TO_PC[ANSI_NAMES.index(name)] + (8 if bold else 0)


def differences(screen, page_path):
    chars, attrs, spinner = load_page(page_path)
    found = []
    for row in range(24):
        for col in range(80):
            cell = screen.buffer[row][col]
            want_char = glyph(chars[row][col])
            attr = attrs[row][col]
            want_fore, want_back = attr & 0x0F, (attr >> 4) & 0x07
            got_char = cell.data or " "
            fore = pc_colour(cell.fg, cell.bold, 7)
            back = pc_colour(cell.bg, False, 0)
            if spinner == (col + 1, row + 1) and got_char in SPINNER:
                got_char = want_char
            blank = want_char == " " and got_char == " "
            if got_char != want_char or back != want_back or (not blank and fore != want_fore):
                found.append(f"({col + 1},{row + 1}) {got_char!r} {fore}/{back} "
                             f"instead of {want_char!r} {want_fore}/{want_back}")
    return found


def main():
    door, fixtures, examples = (os.path.abspath(arg) for arg in sys.argv[1:4])
    failed = False
    for name, words, page in SCREENS:
        with tempfile.TemporaryDirectory() as node:
            with open(os.path.join(examples, "vrasko.cfg"), "rb") as sample:
                lines = sample.read().split(b"\r\n")
            lines[5] = b"0"  # the bar takes no time
            with open(os.path.join(node, "vrasko.cfg"), "wb") as cfg:
                cfg.write(b"\r\n".join(lines))
            for copied in ("DOOR.SYS", "users.txt"):
                with open(os.path.join(examples, copied), "rb") as src, \
                        open(os.path.join(node, copied), "wb") as dst:
                    dst.write(src.read())
            saved = os.path.join(node, "caller.bin")
            subprocess.run([sys.executable, SESSION, "remote", "--save", saved, "--",
                            door, *words, "/U"], cwd=node, check=True)
            with open(saved, "rb") as caller:
                received = caller.read()
        screen = pyte.Screen(80, 25)
        pyte.ByteStream(screen).feed(received)
        found = differences(screen, os.path.join(fixtures, "pages", page))
        if found:
            failed = True
            print(f"{name}: {len(found)} cells differ, first: " + "; ".join(found[:5]))
        else:
            print(f"{name}: every cell of rows 1-24 as on the page")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
