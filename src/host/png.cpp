/*
 * Turns pictures into PNG files through libpng and reads them back. Both writers go through
 * write_file, which owns the libpng structs and the output file and calls back for the header and
 * rows. libpng reports errors by a long jump, so each function that creates a png struct has a
 * cleanup branch behind setjmp. read_png uses the simplified interface and converts to RGB, while
 * read_indexed_png reads row by row so that the stored indices stay as they are.
 */
#include "host/png.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/wholefile.h"

namespace host {

namespace {
// libpng's own lines would stand beside the host's: the caller says what failed.
[[noreturn]] void png_fail(png_structp png, png_const_charp) {
  // libpng requires that an error handler never returns; the jump lands in write_file's setjmp
  // branch.
  png_longjmp(png, 1);
}
void png_quiet(png_structp, png_const_charp) {}

// What libpng writes goes to `f`; the first write that fails keeps its errno.
struct Sink {
  std::FILE* f;
  int error = 0;
};
void png_put(png_structp png, png_bytep data, size_t n) {
  auto* s = static_cast<Sink*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, n, s->f) != n) {
    // EIO stands in when errno is 0, because write_file takes a zero error to mean that no write
    // failed.
    s->error = errno ? errno : EIO;
    png_longjmp(png, 1);
  }
}
// Empty but needed: given null, libpng would use its own flush, which treats the io pointer as a
// FILE.
void png_flush(png_structp) {}

// Writes `path` whole or not at all, libpng quiet: `rows` sets the header and writes the
// rows. False with errno set when the file cannot be made or written.
template <class Rows>
bool write_file(const std::string& path, Rows rows) {
  WholeFile out;
  if (!out.open(path)) return false;
  Sink sink{out.file()};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A later libpng error comes back here with setjmp non-zero; returning before commit leaves the
  // file at path unreplaced.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    errno = sink.error ? sink.error : ENOMEM;
    return false;
  }
  png_set_write_fn(png, &sink, png_put, png_flush);
  rows(png, info);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out.commit();
}

}  // namespace

bool write_png(const std::string& path, const Image& img) {
  return write_file(path, [&](png_structp png, png_infop info) {
    png_set_IHDR(png, info, png_uint_32(img.width), png_uint_32(img.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < img.height; ++y)
      png_write_row(png, img.rgb.data() + size_t(y) * img.width * 3);
  });
}

bool read_png(const std::string& path, Image& img) {
  png_image im;
  std::memset(&im, 0, sizeof im);
  im.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&im, path.c_str())) return false;
  // Set before PNG_IMAGE_SIZE, which computes the buffer size from it.
  im.format = PNG_FORMAT_RGB;
  img.width = int(im.width);
  img.height = int(im.height);
  // The zero fill counts: with no background given, transparent pixels blend onto the buffer, here
  // black.
  img.rgb.assign(PNG_IMAGE_SIZE(im), 0);
  if (!png_image_finish_read(&im, nullptr, img.rgb.data(), 0, nullptr)) {
    png_image_free(&im);
    return false;
  }
  return true;
}

bool write_indexed_png(const std::string& path, const Indexed& img) {
  // The palette loop reads 256 * 3 = 768 bytes and the rows read width * height, so 320 by 200
  // needs exactly 64000 indices.
  if (img.rgb.size() != 768 || img.pixels.size() != size_t(img.width) * img.height) return false;
  return write_file(path, [&](png_structp png, png_infop info) {
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, png_uint_32(img.width), png_uint_32(img.height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color pal[256];
    for (int i = 0; i < 256; ++i) pal[i] = {img.rgb[i * 3], img.rgb[i * 3 + 1], img.rgb[i * 3 + 2]};
    png_set_PLTE(png, info, pal, 256);
    png_write_info(png, info);
    for (int y = 0; y < img.height; ++y)
      png_write_row(png, img.pixels.data() + size_t(y) * img.width);
  });
}

bool read_indexed_png(const std::string& path, Indexed& img) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  png_colorp pal = nullptr;
  int colours = 0;
  // Only in this form is a row exactly width bytes, one index each, delivered in a single pass.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
      png_get_bit_depth(png, info) != 8 ||
      png_get_interlace_type(png, info) != PNG_INTERLACE_NONE ||
      !png_get_PLTE(png, info, &pal, &colours)) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  img.width = int(png_get_image_width(png, info));
  img.height = int(png_get_image_height(png, info));
  // A shorter palette leaves the rest black: 16 colours fill the first 48 bytes.
  img.rgb.assign(768, 0);
  for (int i = 0; i < colours && i < 256; ++i) {
    img.rgb[i * 3] = pal[i].red;
    img.rgb[i * 3 + 1] = pal[i].green;
    img.rgb[i * 3 + 2] = pal[i].blue;
  }
  img.pixels.assign(size_t(img.width) * img.height, 0);
  for (int y = 0; y < img.height; ++y)
    png_read_row(png, img.pixels.data() + size_t(y) * img.width, nullptr);
  // Reads on to the end chunk, so a file cut off after its last row still fails.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

}  // namespace host
