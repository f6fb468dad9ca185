/*
 * Takes over the timer interrupt and derives MIDI ticks from it: each interrupt adds its nominal
 * microseconds to an accumulator, and whole multiples of the tempo move from there into the tick
 * count. The routine's address must be registered by tickint_attach before um_init_timers installs
 * it as the vector.
 */
#include "machine/tickint.h"

#include "machine/restart.h"
#include "machine/timebase.h"
#include "machine/timer.h"

namespace vq {

pc::FarAddr ORIG_CLOCK;
uint32_t CLOCK_INTERVAL = timebase::kTickIntervalUs;
uint32_t US_TIMER = 0;
uint32_t TIMER = 0;
uint32_t TEMPO = 4800;
uint8_t callmidi = 0;
void (*SMIDIGO)() = nullptr;
VQ_RESTARTS(ORIG_CLOCK, CLOCK_INTERVAL, US_TIMER, TIMER, TEMPO, callmidi, SMIDIGO);

namespace {
pc::FarAddr g_clock;
VQ_RESTARTS(g_clock);
}  // namespace

void tickint_attach() {
  g_clock = pc::register_routine(CLOCK);
}

void CLOCK(pc::Regs&) {
  ticks = int32_t(uint32_t(ticks) + 1);
  US_TIMER += CLOCK_INTERVAL;
  // With TEMPO 4800 the first interrupt brings 8334, counts 1 and leaves 3534; the second reaches
  // 11868, counts 2 and leaves 2268.
  if (US_TIMER > TEMPO) {
    const int16_t n = int16_t(uint16_t(US_TIMER / TEMPO));
    US_TIMER -= uint32_t(int32_t(n)) * TEMPO;
    TIMER += uint32_t(int32_t(n));
  }
  if (callmidi && SMIDIGO) SMIDIGO();
  if (!ORIG_CLOCK.null()) pc::chain(ORIG_CLOCK);
}

void um_init_timers() {
  ORIG_CLOCK = pc::getvect(0x08);
  pc::setvect(0x08, g_clock);
  pc::out8(0x43, 0x36);
  pc::out8(0x40, timebase::kTickDivisor & 0xFF);
  pc::out8(0x40, timebase::kTickDivisor >> 8);
}

void um_cleanup_timers() {
  pc::out8(0x43, 0x36);
  pc::out8(0x40, 0x00);
  pc::out8(0x40, 0x00);
  if (!ORIG_CLOCK.null()) pc::setvect(0x08, ORIG_CLOCK);
}

void um_set_tempo(uint32_t tempo, int16_t division) {
  uint32_t t;
  if (division > 0) {
    t = tempo / uint32_t(division);
  } else {
    // A negative division is SMPTE time, with the negated frame rate in the high byte: 0xE728
    // means 25 * 40 = 1000 ticks a second, so t is 1000.
    const int fps = (-int(int8_t(uint16_t(division) >> 8))) % 128;
    const int tpf = division & 0x7F;
    // A division of 0 (or a time code with no frames or ticks) names no time base: take
    // the tempo as given for a quarter note of 96 ticks.
    t = (division == 0 || fps * tpf == 0) ? tempo / 96 : 1000000u / uint32_t(fps * tpf);
  }
  // CLOCK divides by TEMPO, so it must not be 0.
  TEMPO = t ? t : 1;
}

void um_reset_tick_counter() {
  TIMER = 0;
  US_TIMER = 0;
}

int um_wait_for(uint32_t t) {
  return t > TIMER ? 1 : 0;
}

}  // namespace vq
