// Writes the text screen's font table (src/pc/textfont.cpp) from an 8 x 16 PC screen font
// file (PSF 1 or 2 with a Unicode table) on standard input: the 256 characters of code page
// 437 in their order, each found by its Unicode character. The few the font lacks are made
// from their geometry or from glyphs it has, or drawn here.
//
//   gzip -dc /usr/share/consolefonts/Uni2-TerminusBold16.psf.gz | build/mkfont >textfont.cpp
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// Code page 437, with the glyphs its control codes show on the screen.
const char16_t kCp437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0};

// Symbols the font lacks, drawn here: '#' a lit pixel.
struct Drawn {
  char16_t c;
  // Sixteen strings, top row first, with the leftmost character becoming the top bit. made() reads
  // eight characters from each without checking the length, so a row must not be shorter.
  const char* rows[16];
};
// clang-format off
const Drawn kDrawn[] = {
    {0x2665, {"........", "........", "........", ".##.##..", "#######.", "#######.", "#######.", ".#####..", "..###...", "...#....", "........", "........", "........", "........", "........", "........"}},
    {0x2663, {"........", "........", "........", "..###...", "..###...", "#.###.#.", "#######.", "#######.", "#.#.#.#.", "...#....", "..###...", "........", "........", "........", "........", "........"}},
    {0x2660, {"........", "........", "........", "...#....", "..###...", ".#####..", "#######.", "#######.", "#######.", ".#.#.#..", "...#....", "..###...", "........", "........", "........", "........"}},
    {0x25CB, {"........", "........", "........", "........", "........", "..####..", ".##..##.", ".#....#.", ".#....#.", ".##..##.", "..####..", "........", "........", "........", "........", "........"}},
    {0x2642, {"........", "........", "...####.", ".....##.", "....#.#.", "..###...", ".##.##..", "##...##.", "##...##.", "##...##.", ".##.##..", "..###...", "........", "........", "........", "........"}},
    {0x2640, {"........", "........", "..####..", ".##..##.", ".##..##.", ".##..##.", "..####..", "...##...", ".######.", "...##...", "...##...", "........", "........", "........", "........", "........"}},
    {0x266A, {"........", "........", "...####.", "...##.##", "...##..#", "...##...", "...##...", "...##...", ".####...", "#####...", ".###....", "........", "........", "........", "........", "........"}},
    {0x266B, {"........", "........", "..######", "..##..##", "..######", "..##..##", "..##..##", "..##..##", "####.###", "########", ".##..##.", "........", "........", "........", "........", "........"}},
    {0x25BA, {"........", "........", "#.......", "##......", "###.....", "####....", "#####...", "######..", "#####...", "####....", "###.....", "##......", "#.......", "........", "........", "........"}},
    {0x25C4, {"........", "........", "......#.", ".....##.", "....###.", "...####.", "..#####.", ".######.", "..#####.", "...####.", "....###.", ".....##.", "......#.", "........", "........", "........"}},
    {0x25AC, {"........", "........", "........", "........", "........", "........", "........", "........", "........", "#######.", "#######.", "#######.", "#######.", "........", "........", "........"}},
};
// clang-format on

struct Font {
  // Pixel rows per glyph; parse() accepts 16 and nothing else.
  int height = 0;
  // One byte per row, top row first, indexed by the glyph's position in the font file.
  std::vector<std::vector<uint8_t>> glyphs;
  // The values index glyphs. A character without an entry here goes to made().
  std::map<char32_t, size_t> by_char;  // the first glyph of each character
};

// Little-endian number of n bytes, at most 4, starting at `at`. It folds in the highest byte
// first: 72 B5 4A 86 gives 0x864AB572. Nothing is checked against the end of d, so callers test
// the length first.
uint32_t le(const std::vector<uint8_t>& d, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | d[at + size_t(i)];
  return v;
}

// Recognises the header, copies out the glyph bitmaps, then walks the Unicode table that follows
// them to fill by_char. On false, f may be partly filled and should not be used.
bool parse(const std::vector<uint8_t>& d, Font& f) {
  size_t n, size, at, table;
  bool psf2;
  // PSF 1 has a 4-byte header: magic, mode bits, glyph size. Mode bit 0 selects 512 glyphs and bit
  // 1 says a Unicode table follows. At 8 pixels wide a row is one byte, so the glyph size is also
  // the height.
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    psf2 = false;
    n = (d[2] & 1) ? 512 : 256;
    size = d[3];
    f.height = d[3];
    at = 4;
    if (!(d[2] & 2)) return false;
  } else if (d.size() >= 32 && le(d, 0, 4) == 0x864AB572) {
    psf2 = true;
    // PSF 2 states its own header length, so the glyphs start there and not at a fixed 32.
    at = le(d, 8, 4);
    n = le(d, 16, 4);
    size = le(d, 20, 4);
    f.height = int(le(d, 24, 4));
    // Width must be 8, and flag bit 0 must announce the Unicode table, since characters can't be
    // found without it.
    if (le(d, 28, 4) != 8 || !(le(d, 12, 4) & 1)) return false;
  } else {
    return false;
  }
  // The table starts right after the last bitmap: a PSF 1 font of 512 glyphs has it at 4 + 512 *
  // 16 = 8196.
  table = at + n * size;
  // This has to come before the copying below: with table within the file, each glyph's 16 bytes
  // are too.
  if (f.height != 16 || size != 16 || table > d.size()) return false;
  for (size_t g = 0; g < n; ++g)
    f.glyphs.emplace_back(d.begin() + std::ptrdiff_t(at + g * size),
                          d.begin() + std::ptrdiff_t(at + (g + 1) * size));
  // Each glyph's characters up to its terminator; sequences after a separator are skipped.
  size_t p = table;
  // Table entries come in glyph order, so g advances once per terminator. If the data ends between
  // characters, the remaining glyphs simply get no characters; if it ends inside one, the font is
  // refused.
  for (size_t g = 0; g < n && p < d.size(); ++g) {
    // Once set, this stays set until the glyph's terminator, because whatever follows the first
    // separator belongs to sequences and not to single characters.
    bool seq = false;
    while (p < d.size()) {
      char32_t c;
      if (!psf2) {
        if (p + 2 > d.size()) return false;
        // PSF 1 stores each character as two little-endian bytes, with FFFF as the terminator and
        // FFFE as the separator.
        c = char32_t(le(d, p, 2));
        p += 2;
        if (c == 0xFFFF) break;
        if (c == 0xFFFE) {
          seq = true;
          continue;
        }
      } else {
        const uint8_t b = d[p];
        // PSF 2 stores UTF-8. FF and FE never occur in UTF-8, so they serve as terminator and
        // separator and must be tested before the byte is taken as a lead byte.
        if (b == 0xFF) {
          ++p;
          break;
        }
        if (b == 0xFE) {
          seq = true;
          ++p;
          continue;
        }
        // The lead byte gives the length; its remaining low bits start the value and each further
        // byte adds six. E2 96 88 has length 3: 2, then 0x96, then 0x2588.
        const int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (p + size_t(len) > d.size()) return false;
        c = len == 1 ? b : char32_t(b & (0xFF >> (len + 1)));
        for (int k = 1; k < len; ++k) c = c << 6 | (d[p + size_t(k)] & 0x3F);
        p += size_t(len);
      }
      // emplace leaves an existing entry alone, which is what keeps the first glyph when several
      // claim the same character.
      if (!seq) f.by_char.emplace(c, g);
    }
  }
  return true;
}

// A glyph the font lacks, made: the half blocks from their geometry, the dark shade as the
// light one inverted, the inverse bullet and circle as a full cell less the bullet and the
// circle, the other symbols drawn above. False when there is no way.
bool made(const Font& f, char16_t c, uint8_t out[16]) {
  // Looks in the font first and in kDrawn second, so a drawing is used only where the font has no
  // glyph. g is written only on success; after a failure the caller's rows are as they were.
  const auto glyph = [&](char16_t of, uint8_t g[16]) {
    if (const auto it = f.by_char.find(of); it != f.by_char.end()) {
      for (int r = 0; r < 16; ++r) g[r] = f.glyphs[it->second][size_t(r)];
      return true;
    }
    for (const Drawn& d : kDrawn)
      if (d.c == of) {
        for (int r = 0; r < 16; ++r) {
          g[r] = 0;
          // Column b maps to bit 7 - b: "#.#.#.#." becomes 0xAA.
          for (int b = 0; b < 8; ++b)
            if (d.rows[r][b] == '#') g[r] = uint8_t(g[r] | 0x80 >> b);
        }
        return true;
      }
    return false;
  };
  // Fetches the glyph into out and flips it in place: a row "..####.." is 0x3C and becomes 0xC3.
  // The source may itself come from kDrawn, as the circle can; the light shade and the bullet are
  // not drawn there, so the font must supply them.
  const auto inverse = [&](char16_t of) {
    if (!glyph(of, out)) return false;
    for (int r = 0; r < 16; ++r) out[r] = uint8_t(~out[r]);
    return true;
  };
  // Only the half blocks run through all 16 rounds, one row each. The other cases fill the whole
  // glyph themselves and return in the first round.
  for (int r = 0; r < 16; ++r) {
    switch (c) {
      case 0x2580:  // upper half
        out[r] = r < 8 ? 0xFF : 0;
        break;
      case 0x2584:  // lower half
        out[r] = r >= 8 ? 0xFF : 0;
        break;
      case 0x258C:  // left half
        out[r] = 0xF0;
        break;
      case 0x2590:  // right half
        out[r] = 0x0F;
        break;
      case 0x2593:
        return inverse(0x2591);
      case 0x25D8:
        return inverse(0x2022);
      case 0x25D9:
        return inverse(0x25CB);
      default:
        return glyph(c, out);
    }
  }
  return true;
}

}  // namespace

int main() {
  std::vector<uint8_t> d;
  uint8_t buf[4096];
  // Reads to the end of input, since a pipe's length isn't known beforehand.
  for (size_t k; (k = std::fread(buf, 1, sizeof buf, stdin)) > 0;) d.insert(d.end(), buf, buf + k);
  Font f;
  // Parsing comes before any output, so a refused font leaves standard output empty and the exit
  // status 1.
  if (!parse(d, f)) {
    std::fprintf(stderr, "mkfont: not an 8 x 16 PSF font with a Unicode table\n");
    return 1;
  }
  std::printf(
      "// The text screen's font: the 256 characters of code page 437, 16 rows of 8 pixels\n"
      "// each, the leftmost pixel in the top bit. Written by tools/mkfont from\n"
      "// Uni2-TerminusBold16 of Debian's console-setup; the few symbols it lacks are made from\n"
      "// their geometry or its glyphs, or drawn in tools/mkfont.\n"
      "//\n"
      "// Glyphs from Terminus Font, Copyright (c) 2010 Dimitar Toshkov Zhekov, with Reserved\n"
      "// Font Name \"Terminus Font\". This table is a Modified Version under the SIL Open Font\n"
      "// License, Version 1.1 (textfont.OFL.txt beside this file), and carries no Reserved Font\n"
      "// Name.\n"
      "#include \"pc/textfont.h\"\n\nnamespace pc {\n\n"
      "// clang-format off\nconst uint8_t kTextFont[256][16] = {\n");
  // The position in kCp437 is the character code, so rows must be written in this order for the
  // table to be indexed by code.
  for (int ch = 0; ch < 256; ++ch) {
    // Zeroed for each character: when neither the font nor made() has a glyph, these zeros are
    // printed as a blank cell. That case is reported on standard error, away from the generated
    // source, and doesn't change the exit status.
    uint8_t g[16] = {};
    const auto it = f.by_char.find(kCp437[ch]);
    if (it != f.by_char.end())
      for (int r = 0; r < 16; ++r) g[r] = f.glyphs[it->second][size_t(r)];
    else if (!made(f, kCp437[ch], g))
      std::fprintf(stderr, "mkfont: no glyph for %02X (U+%04X): blank\n", ch, unsigned(kCp437[ch]));
    std::printf("  {");
    for (int r = 0; r < 16; ++r) std::printf("0x%02X%s", g[r], r < 15 ? ", " : "");
    std::printf("},  // %02X\n", ch);
  }
  std::printf("};\n// clang-format on\n\n}  // namespace pc\n");
  return 0;
}
