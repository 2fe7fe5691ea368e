"""The expected pages (tests/fixtures/pages, format in its README) for the
Python tests of a caller's screen: the grids and the spinner's cell."""

SPINNER = "\\|/-"


def load_page(path):
    """(chars, attrs, spinner): rows of bytes, and the spinner's (column, row)."""
    chars, attrs, spinner, grid = [], [], None, None
    with open(path) as page:
        for line in page:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            words = line.split()
            if words[0] in ("chars", "attrs"):
                grid = chars if words[0] == "chars" else attrs
            elif words[0] == "spinner":
                spinner = (int(words[1]), int(words[2]))
            elif words[0] in ("page", "cursor"):
                continue
            elif grid is not None:
                grid.append(bytes.fromhex(line))
    return chars, attrs, spinner


def glyph(ch):
    """A page character as the Unicode glyph a caller's terminal shows."""
    return " " if ch == 0 else bytes([ch]).decode("cp437")
