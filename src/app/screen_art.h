// The frame and the logo of the two screens as pipe-coded texts, built at
// compile time from pieces that read like the drawing's token notation:
// P(12) is the code |12, C(220, 2) two characters 220, B(47) 47 blanks.
// Each text is stored as a length byte followed by its characters.
#pragma once
#include <stdint.h>

namespace screen_art {

// One step of a drawing. Its members are public and plain so that a Piece can be a template
// argument, which makes a whole row part of a type.
struct Piece {
  bool isPipe;
  // The colour code when isPipe is set, otherwise the character to draw. Build writes a code as
  // exactly two digits, so it must stay below 100.
  uint8_t value;
  // Repeats of a character; neither kLength nor Build reads it for a code.
  uint8_t count;
};

constexpr Piece P(uint8_t code) {
  return Piece{true, code, 1};
}
constexpr Piece C(uint8_t ch, uint8_t count = 1) {
  return Piece{false, ch, count};
}
constexpr Piece B(uint8_t count = 1) {
  return C(32, count);
}

template <Piece... Pieces>
struct Text {
  // A code takes three bytes whatever its value, so P(12), C(220, 2), B() needs 3 + 2 + 1 = 6. The
  // closing 0 gives an empty list of pieces the length 0.
  static constexpr int kLength = ((Pieces.isPipe ? 3 : Pieces.count) + ... + 0);
  // Build narrows the length to one byte, where 256 would become 0; the check stops the build
  // before that.
  static_assert(kLength <= 255, "a screen text must fit a Str255");

  // The array sits in a struct because a function cannot return a bare array. The extra element
  // holds the length byte.
  struct Bytes {
    uint8_t data[kLength + 1];
  };

  // Expands the pieces in order behind the length byte: P(4), C(220, 2) becomes 5, '|', '0', '4',
  // 220, 220. The index n ends at kLength + 1, so a change to what a piece writes needs the same
  // change in kLength.
  static constexpr Bytes Build() {
    // The closing piece adds nothing; it lets a text have no pieces at all.
    const Piece pieces[] = {Pieces..., Piece{false, 0, 0}};
    Bytes out{};
    int n = 0;
    out.data[n++] = static_cast<uint8_t>(kLength);
    for (const Piece& piece : pieces) {
      if (piece.isPipe) {
        out.data[n++] = '|';
        // The tens digit is written even when it is 0, because VisibleWidth counts on three
        // characters for each code.
        out.data[n++] = static_cast<uint8_t>('0' + piece.value / 10);
        out.data[n++] = static_cast<uint8_t>('0' + piece.value % 10);
        continue;
      }
      for (int i = 0; i < piece.count; ++i) {
        out.data[n++] = piece.value;
      }
    }
    return out;
  }

  // Static storage lets T hand out a plain pointer that stays valid for the whole run. Rows made
  // of the same pieces, such as frame rows 6 to 15, share one array.
  static constexpr Bytes kBytes = Build();
};

// A length-prefixed text.
template <Piece... Pieces>
inline constexpr const uint8_t* T = Text<Pieces...>::kBytes.data;

// Screen columns a text covers: its characters less the three of each code.
constexpr int VisibleWidth(const uint8_t* text) {
  int width = 0;
  // Index 0 is the length, so the characters run from 1 up to and including text[0].
  for (int i = 1; i <= text[0]; ++i) {
    // A bar counts as the start of a code, so character 124 cannot serve as part of a drawing.
    if (text[i] == '|') {
      // Steps over the two digits, and the loop's own increment over the bar; "|12AB" has width 2.
      i += 2;
      continue;
    }
    ++width;
  }
  return width;
}

// clang-format off
inline constexpr const uint8_t* kFrameRows[22] = {
  /*  1 */ T<P(12), P(16), C(220, 2), P(4), C(220), P(12), C(220), P(4), C(220, 2), B(), C(220, 3), B(), C(220, 2), B(), C(220), B(), P(8), C(220), B(47), C(220), B(), P(4), C(220), B(), C(220, 2), B(), C(220, 3), B(), C(220), P(12), C(220), P(4), C(220), P(12), C(220)>,
  /*  2 */ T<P(20), C(178), P(16), B(77), P(20), C(178)>,
  /*  3 */ T<P(4), P(16), C(178), B(77), C(178)>,
  /*  4 */ T<C(177), B(77), C(177)>,
  /*  5 */ T<C(176), B(77), C(176)>,
  /*  6 */ T<B(79)>,
  /*  7 */ T<B(79)>,
  /*  8 */ T<B(79)>,
  /*  9 */ T<B(79)>,
  /* 10 */ T<B(79)>,
  /* 11 */ T<B(79)>,
  /* 12 */ T<B(79)>,
  /* 13 */ T<B(79)>,
  /* 14 */ T<B(79)>,
  /* 15 */ T<B(79)>,
  /* 16 */ T<P(8), C(176), B(77), C(176)>,
  /* 17 */ T<C(176), B(77), C(176)>,
  /* 18 */ T<P(4), C(176), B(77), C(176)>,
  /* 19 */ T<C(177), B(77), C(177)>,
  /* 20 */ T<C(178), B(77), C(178)>,
  /* 21 */ T<P(12), P(20), C(178), P(16), B(77), P(20), C(178)>,
  /* 22 */ T<P(16), C(223, 2), P(4), C(223), P(12), C(223), P(4), C(223, 2), B(), C(223, 3), B(), C(223, 2), B(), C(223), B(), P(8), C(223), B(47), C(223), B(), P(4), C(223), B(), C(223, 2), B(), C(223, 3), B(), C(223), P(12), C(223), P(4), C(223), P(12), C(223)>,
};

// Logo rows 3 to 8, each written from column 3; rows 4 to 8 in two texts.
struct LogoRow {
  // Written before second, which carries on at the cursor and in the colours left here: row 5 ends
  // this text with P(4) because its second text sets no foreground before drawing.
  const uint8_t* first;
  const uint8_t* second;  // empty when the row is one text
};

// The entries hold no row number, so their order places them. Each row ends on background code 16,
// which the leading blanks of the next one rely on.
inline constexpr LogoRow kLogoRows[6] = {
  /* 3 */ {T<P(16), B(21), P(4), C(178), C(177), C(176), B(17), P(12), P(20), C(178), C(177), C(176), P(16), B(27), P(15), C(220, 2), P(8), C(220)>,
           T<>},
  /* 4 */ {T<B(9), P(4), C(219, 3), C(223), P(12), P(20), C(176), C(177), C(178), P(16), B(), P(4), C(219, 3), C(223), C(219), C(178), C(177), B(), P(12), P(20), C(178), C(177), C(176), P(4), P(16), C(223), C(178), C(177), C(176), B(), C(219, 3), C(223), P(12), P(20), C(176), C(177), C(178), P(16), B(), P(20), C(177), C(176), P(4), P(16), C(219, 4), P(12), P(20), C(222)>,
           T<P(16), B(4), P(4), C(219, 3), C(223), C(219, 2), C(223), C(178), C(177), C(176), B(), C(176), C(177), C(178), C(223), C(219, 2), P(12), P(20), C(222), P(16), B(), P(15), C(219), P(7), C(219), P(8), C(219)>},
  /* 5 */ {T<B(9), P(4), C(223, 3), B(), C(219), P(12), P(20), C(176), C(177), P(16), B(), P(4), C(219, 3), B(), C(219, 2), C(178), B(), P(12), P(20), C(177), C(176), P(4), P(16), C(219), B(), C(219), C(178), C(177), B(), C(219, 3), B(), C(219), P(12), P(20), C(176), C(177), P(16), B(), P(20), C(176), P(4)>,
           T<P(16), C(219, 2), B(8), C(219, 3), B(), C(219, 2), B(), C(219), C(178), C(177), B(), C(177), C(178), C(219), B(), C(223, 3), B(), P(15), C(219), P(7), C(219), P(8), C(219)>},
  /* 6 */ {T<B(9), P(4), C(178), C(219, 2), C(223), C(219, 2), P(12), P(20), C(176), P(16), B(), P(20), C(176), P(4), P(16), C(219, 2), B(), C(219, 2), P(12), P(20), C(222), P(16), B(), P(20), C(176), P(4), P(16), C(219, 2), B(), C(219, 2), C(178), B(), C(178), C(219, 2), C(220), C(219, 2), P(12), P(20), C(176)>,
           T<P(16), B(), P(4), C(219, 3), B(), C(219, 2), C(178), B(4), C(178), C(219, 2), B(), C(219, 2), B(), C(219, 2), C(178), B(), C(178), C(219, 5), P(12), P(20), C(222), P(16), B(), P(15), C(219), P(7), C(219), P(8), C(219)>},
  /* 7 */ {T<B(9), P(4), C(177), C(178), C(219), B(), C(219, 2), P(12), P(20), C(222), P(16), B(), P(20), C(177), C(176), P(4), P(16), C(219), B(), C(219, 2), P(12), P(20), C(222), P(16), B(), P(4), C(219, 3), B(), C(219, 2), P(12), P(20), C(222), P(16), B(), P(4), C(177), C(178), C(219), B(5), C(219, 3), B(), C(219), C(178), C(177), B(4), C(177), C(178), C(219), B(), C(219, 2), B(), C(219, 2), P(12), P(20), C(222)>,
           T<P(16), B(), P(4), C(219, 3), B(), C(220, 3), B(), P(8), C(223, 3)>},
  /* 8 */ {T<B(9), P(4), C(176), C(177), C(178), C(220), C(219, 2), P(12), P(20), C(222), P(16), B(), P(20), C(178), C(177), C(176), P(4), P(16), C(220), C(219, 2), P(12), P(20), C(222), P(16), B(), P(4), C(219, 3), C(220), C(219, 2), P(12), P(20), C(222), P(16), B(), P(4), C(176), C(177), C(178), B(5), C(219, 3), C(220), C(178), C(177), C(176), B(4), C(176), C(177), C(178), B(), C(219, 2), B(), C(219, 2), P(12), P(20), C(222)>,
           T<P(16), B(), P(4), C(219, 3), C(220), C(219, 2), P(12), P(20), C(222), P(16), B(), P(15), P(23), C(219), C(223), P(8), C(219), P(16)>},
};
// clang-format on

// Every frame row spans columns 1 to 79; every logo row columns 3 to 76.
constexpr bool ArtFitsItsColumns() {
  for (const uint8_t* row : kFrameRows) {
    // Codes do not count: row 2 is 1 + 77 + 1 = 79, whatever its colours.
    if (VisibleWidth(row) != 79) {
      return false;
    }
  }
  for (const LogoRow& row : kLogoRows) {
    // The halves are summed because they form one line. Row 3 gives 21 + 3 + 17 + 3 + 27 + 3 = 74
    // and its empty second text adds 0.
    if (VisibleWidth(row.first) + VisibleWidth(row.second) != 74) {
      return false;
    }
  }
  return true;
}
// Checked by the compiler, so a miscounted piece stops the build instead of showing as a crooked
// edge.
static_assert(ArtFitsItsColumns(), "a frame or logo row has the wrong width");

}  // namespace screen_art
