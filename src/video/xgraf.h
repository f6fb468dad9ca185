// The unchained VGA library: 320 x 240 with four planes and three pages, palettes, retrace.
#pragma once

#include <cstdint>

namespace vq {

extern uint8_t rgb[768];  // the working palette, 0 to 63 per component

void modex(int not13);
void textmode();
void mode13();  // BIOS mode 13h
// The sequencer's map mask: the planes that writes to video memory go to from now on.
void mapmask(uint8_t planes);
// One CRT controller register.
void crtc(uint8_t index, uint8_t value);
void putpixel(int x, int y, uint8_t color);
uint8_t getpixel(int x, int y);
void updatepalette(const uint8_t* pal);
void yoffset(int yoff);
void frame();
void setrgb(uint8_t color, uint8_t red, uint8_t green, uint8_t blue);
uint8_t bestfit(int resr, int resg, int resb);
void setpalette(const char* filnavn);
void switchpage(uint16_t from, uint16_t to, uint8_t method);
void switch0(uint16_t from, uint16_t to);
void switch1(uint16_t from, uint16_t to);

}  // namespace vq
