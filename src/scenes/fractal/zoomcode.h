// The zoom's picture levels: the doubled centre of a level, and the quadtree code of deltas
// that turns it into the next level, read bit by bit.
#pragma once

#include <cstdint>

namespace vq {

// Bit reader: the byte holding the next bit, the bit's mask (0x80 first), and how many bytes
// of the chunk's storage are left from datas on; past them every bit reads 0.
extern const uint8_t* datas;
extern uint8_t datamask;
extern uint32_t dataleft;
extern uint8_t* globalbmp;  // the plane the deltas go to

constexpr int chunk_spare = 32;  // bytes of storage after each chunk

// Rows 16 * stripno .. + 15 of `to` from the centre of `from`, each pixel doubled.
void roughsplit(const uint8_t* from, uint8_t* to, int stripno);
// Block no (0..35) of the chunk `bits` of `len` bytes into bmp; blocks go in order, block 0
// starting the reader at the chunk's first byte.
void finemask(const uint8_t* bits, uint8_t* bmp, int no, uint32_t len);
// The quadrant code of the len x len square at (x, y).
void CTEST(int x, int y, int len);
int popbit();

}  // namespace vq
