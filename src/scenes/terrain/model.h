// The terrain renderer: a flat world of 2048 x 1536 cells built from 256 tiles of 8 x 8,
// cached around each camera in a 256 x 256 wrap-around window and drawn in perspective
// into the three unchained pages, one straight line across the ground per screen row.
#pragma once

#include <cstdint>

#include "machine/seg.h"

namespace vq {

struct coor_C {
  int32_t x = 0, y = 0;  // 8.8 world units
  uint16_t dir = 0;
};

struct player_C {
  coor_C* rc = nullptr;
};

class cam_C {
 public:
  cam_C();
  cam_C(const cam_C&) = delete;
  cam_C& operator=(const cam_C&) = delete;
  void setangle();

  seg_C area;  // the window: cell (x, y) at (y mod 256) x 256 + (x mod 256)
  int32_t lastx = -1000000, lasty = -1000000;  // the window's corner, in cells
  float maxl = 0;                              // distance of the farthest row
  float camz = 0, camx = 0, maxz = 0;
  uint16_t angle = 0;        // heading, 1/8192 turn; 0 looks along +x
  uint16_t* wlen = nullptr;  // the selected view's 240 row distances
};

extern uint16_t* sw_fp;  // the tile address table, as the constructor last exported it

// World positions that keep a camera's window inside the world (8.8 units).
constexpr int32_t kMinPos = 32768;
constexpr int32_t kMaxPosX = 491520, kMaxPosY = 360448;

class model_C {
 public:
  model_C();
  ~model_C();
  model_C(const model_C&) = delete;
  model_C& operator=(const model_C&) = delete;

  void load(const char* filnavn);
  void camangle(int nview);
  void setpos(int camno, int32_t nyx, int32_t nyy);
  void draw();
  void drawover(int32_t xposl, int32_t yposl);
  void newpage();
  void calclen(float camz, float camx, float maxz, int camangle, int h);
  void swapmap(uint8_t* ptr, int32_t nyx, int32_t nyy, int32_t& oldx, int32_t& oldy);

  uint16_t* allwlen = nullptr;  // 3 views x 240 row distances
  float* maxilen = nullptr;     // largest distance of each view
  float* minilen = nullptr;     // smallest distance of each view
  uint16_t screenseg = 0xA000;  // the page being drawn
  uint16_t pageno = 0;
  seg_C map;  // the world file
  uint8_t view = 0;
  player_C player[2];
  cam_C cam[2];
  coor_C coor[6];
};

}  // namespace vq
