// Where the scroller keeps things: its far blocks, the column records and the screen.
#pragma once

namespace vq::scroller {

constexpr int kFlameW = 40;        // flame cells per row
constexpr int kFlameCells = 4160;  // rows 0 to 103
constexpr int kFontAt = 4400;      // the font in both blocks
constexpr int kFontBytes = 6300;   // 28 glyphs of 15 lines of 15 cells
constexpr int kRecordsAt = 12600;  // column records in the flame block
constexpr int kRecordLen = 31;     // one compiled stripe
constexpr int kMaxRuns = 5;        // as many as a record holds
constexpr int kDrawn = 80;         // records drawn; 80 and 81 take the newest stripe
constexpr int kLine = 88;          // bytes per screen line (352 pixels)
constexpr int kPage = 32000;       // offset of the second page
constexpr int kStripeCells = 12;   // cells 3 to 14 of a font line can show fire

}  // namespace vq::scroller
