// The data files and their one reader. Each file's entry names it, the routine that reads it
// and the bytes that routine reads at the least: the scenes read by these entries, and the
// start-up check holds every file to them before the screen changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace vq {

struct datafile_S {
  const char* name;   // in the current directory
  const char* scene;  // the routine that reads it
  uint32_t size;
};

namespace datafile {
inline constexpr uint32_t palette_bytes = 768;  // 256 x red, green, blue

inline constexpr datafile_S world{"VELQUARY.002", "surface", 65536};
inline constexpr datafile_S worldpal{"VELQUARY.003", "surface", palette_bytes};
inline constexpr datafile_S zoomrows{"VELQUARY.004", "zoom", 14720};
inline constexpr datafile_S zoomchunks{"VELQUARY.005", "zoom", 0};  // as long as zoomlengths says
inline constexpr datafile_S zoomlevel0{"VELQUARY.006", "zoom", 192 * 192};
inline constexpr datafile_S zoomlengths{"VELQUARY.007", "zoom", 33 * 2};
inline constexpr datafile_S voxelpal{"VELQUARY.008", "voxel", palette_bytes};
inline constexpr datafile_S sky{"VELQUARY.009", "voxel", 65536};
inline constexpr datafile_S ifsfloor{"VELQUARY.010", "ifs", 64000};
inline constexpr datafile_S zoompal{"VELQUARY.011", "zoom", palette_bytes};
inline constexpr datafile_S eyepicture{"VELQUARY.013", "eye", 65536};
inline constexpr datafile_S eyepal{"VELQUARY.014", "eye", palette_bytes};
inline constexpr datafile_S plasma1{"VELQUARY.015", "dune", 256 * 200};
inline constexpr datafile_S plasma2{"VELQUARY.016", "dune", 256 * 200};
inline constexpr datafile_S morphpoints{"VELQUARY.017", "morph", 3};  // its header: counts follow
inline constexpr datafile_S morphpal{"VELQUARY.018", "morph", palette_bytes};
inline constexpr datafile_S dunepal{"VELQUARY.019", "dune", palette_bytes};
inline constexpr datafile_S title{"VELQUARY.020", "eye", 303 * 19};
inline constexpr datafile_S rays{"VELQUARY.021", "voxel", 128 * 96 * 3 + 96 * 256};
inline constexpr datafile_S ifspal{"VELQUARY.022", "ifs", palette_bytes};
inline constexpr datafile_S tiles{"VELQUARY.101", "flamscrl", 14 * 256};
inline constexpr datafile_S font{"VELQUARY.103", "flamscrl", 420 * 19};
inline constexpr datafile_S flamepal{"VELQUARY.104", "flamscrl", 32 + palette_bytes};

// Every file, in the order of the scenes that read them.
inline constexpr const datafile_S* all[] = {
    &morphpoints, &morphpal,   &plasma1,     &plasma2,  &dunepal,  &eyepicture, &eyepal,   &title,
    &tiles,       &font,       &flamepal,    &voxelpal, &sky,      &rays,       &zoomrows, &zoompal,
    &zoomlevel0,  &zoomchunks, &zoomlengths, &world,    &worldpal, &ifsfloor,   &ifspal,
};
}  // namespace datafile

// A data file read from its start. Past its end, or when it cannot be opened, it reads zeros:
// the start-up check has refused a short file, so these are only what a file changed behind
// the program's back gives, the same on every run.
class datafile_C {
 public:
  explicit datafile_C(const char* name);
  explicit datafile_C(const datafile_S& file) : datafile_C(file.name) {}
  ~datafile_C();
  datafile_C(const datafile_C&) = delete;
  datafile_C& operator=(const datafile_C&) = delete;

  // Neither reaches the machine, so neither throws (a call in a scene with cleanups to do
  // then needs no landing pad).
  uint8_t byte() noexcept;
  // The next n bytes; returns how many of them came from the file.
  size_t read(uint8_t* to, size_t n) noexcept;

 private:
  std::FILE* f_;
};

// The file's first `file.size` bytes.
void readdata(const datafile_S& file, uint8_t* to);

}  // namespace vq
