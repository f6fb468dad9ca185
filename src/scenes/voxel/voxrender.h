// The voxel renderer's set-up and presentation: tables, sky placement and the turned, zoomed
// copy of a 256 x 256 page onto a video page.
#pragma once

#include <cstdint>

namespace vq {

extern float zoomfac;  // screen pixels per page pixel in visvox

// Fills LEAP and reads the ray table and the projection table from VELQUARY.021.
void precalc(uint8_t* lookup, uint8_t* copper);
// The sky into the page, its slots shifted by skyx and its rows by skyy.
void fixsky(uint8_t* page, const uint8_t* sky, int8_t skyx, uint8_t skyy);
// The page turned by camv about its centre and scaled by zoomfac onto the unchained video
// page at screenseg; step 2 samples once for each pair of pixels.
void visvox(const uint8_t* page, float camv, uint16_t screenseg, int step);
// How far from the page's centre visvox looks at this zoom, at any angle, in page pixels (at
// most 128).
uint8_t visvox_reach(float zoom);

}  // namespace vq
