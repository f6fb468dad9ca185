// PNG files without the PNG library (the page has none): the image data in stored, that is
// uncompressed, deflate blocks. Pictures are small, and the files are for tests and tools.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/png.h"

namespace host {

namespace {

// The CRC that PNG chunks carry, by a table built on first use. Entry 1 tells whether it is built,
// as entry 0 is zero either way. Passing an earlier result as crc continues it over more bytes.
uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
  static uint32_t table[256];
  if (!table[1])
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Highest byte first, as PNG and the zlib checksum want: 320 becomes 00 00 01 40.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put32(out, uint32_t(data.size()));
  // The length counts the data alone, but the CRC covers type and data, so it starts after the
  // length.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, crc32(out.data() + start, out.size() - start));
}

// Rows of `row_bytes` each, every row after a filter byte of 0, as a zlib stream.
std::vector<uint8_t> zlib_stored(const std::vector<uint8_t>& rows, size_t row_bytes) {
  std::vector<uint8_t> raw;
  raw.reserve(rows.size() + rows.size() / row_bytes + 1);
  // Needs a non-zero row_bytes that divides rows.size() evenly, since each step copies a full row.
  for (size_t at = 0; at < rows.size(); at += row_bytes) {
    raw.push_back(0);
    raw.insert(raw.end(), rows.begin() + long(at), rows.begin() + long(at + row_bytes));
  }
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t at = 0;
  do {
    // A stored block's length has 16 bits: 70000 bytes become blocks of 65535 and 4465, only the
    // last marked final. The length is followed by its complement, both low byte first.
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    z.push_back(at + n == raw.size() ? 1 : 0);
    z.push_back(uint8_t(n));
    z.push_back(uint8_t(n >> 8));
    z.push_back(uint8_t(~n));
    z.push_back(uint8_t(~n >> 8));
    z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
    at += n;
  } while (at < raw.size());
  // Adler-32 over the raw bytes, filter bytes included but block headers not: bytes 0, 5 give a =
  // 6, b = 7, stored as 00 07 00 06.
  uint32_t a = 1, b = 0;
  for (uint8_t c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  put32(z, b << 16 | a);
  return z;
}

bool write_file(const std::string& path, int w, int h, uint8_t colour_type,
                const std::vector<uint8_t>& rows, size_t row_bytes,
                const std::vector<uint8_t>* palette) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  put32(ihdr, uint32_t(w));
  put32(ihdr, uint32_t(h));
  for (uint8_t b : {uint8_t(8), colour_type, uint8_t(0), uint8_t(0), uint8_t(0)}) ihdr.push_back(b);
  chunk(out, "IHDR", ihdr);
  // The palette has to come before the image data.
  if (palette) chunk(out, "PLTE", *palette);
  chunk(out, "IDAT", zlib_stored(rows, row_bytes));
  chunk(out, "IEND", {});
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // Closing comes first so that it happens even after a short write; its own failure counts too,
  // as buffered bytes may only be written then.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

bool write_png(const std::string& path, const Image& img) {
  return write_file(path, img.width, img.height, 2, img.rgb, size_t(img.width) * 3, nullptr);
}

bool write_indexed_png(const std::string& path, const Indexed& img) {
  // Colour type 3 means palette indices, one byte a pixel, so a row is width bytes; type 2 above
  // is RGB.
  return write_file(path, img.width, img.height, 3, img.pixels, size_t(img.width), &img.rgb);
}

}  // namespace host
