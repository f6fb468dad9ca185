/*
 * Pulls a MIDI file byte by byte through Mf_getc and builds a linked list of tracks whose events
 * stay undecoded. mfinit must come first, then the caller sets the callbacks, then mfread takes
 * the header and track chunks until readmt reports the end. Mf_toberead counts down the bytes left
 * in the current chunk. Reading errors go through mferror, which does not return, so whatever a
 * function holds must be freed before calling it.
 */
#include "music/midifile.h"

#include <cstring>

#include "music/messages.h"
#include "pc/pc.h"

namespace vq {

namespace {

// Records hold host pointers, so they sit on a paragraph boundary inside their far block
// (which the far heap places four bytes past one); the block's own address is kept just
// below the record.
template <class T>
T* far_record() {
  void* raw = pc::farmalloc(sizeof(T) + 24);
  if (!raw) return nullptr;
  // The record lands 8 to 23 bytes past raw, which leaves room for a pointer below it and fits the
  // 24 spare bytes. For raw 0x1004 the sum is 0x101B, rounded down to 0x1010.
  void* rec = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(raw) + 8 + 15) & ~uintptr_t(15));
  std::memcpy(static_cast<char*>(rec) - sizeof raw, &raw, sizeof raw);
  return static_cast<T*>(rec);
}

void far_record_free(void* rec) {
  if (!rec) return;
  void* raw;
  std::memcpy(&raw, static_cast<char*>(rec) - sizeof raw, sizeof raw);
  pc::farfree(raw);
}

[[noreturn]] void mferror(MIDILIB* ml, const char* text) {
  if (ml && ml->Mf_error) ml->Mf_error(text);
  pc::dos_exit(1);
}

int32_t to32bit(int c1, int c2, int c3, int c4) {
  uint32_t value = uint32_t(c1 & 0xFF);
  value = (value << 8) + uint32_t(c2 & 0xFF);
  value = (value << 8) + uint32_t(c3 & 0xFF);
  value = (value << 8) + uint32_t(c4 & 0xFF);
  return int32_t(value);
}

int16_t to16bit(int c1, int c2) {
  // The top bit becomes the sign: 0xE7 and 0x28 give 0xE728, which is -6360. A negative division
  // is tested for when the song starts.
  return int16_t(((c1 & 0xFF) << 8) + (c2 & 0xFF));
}

int egetc(MIDILIB* ml) {
  const int c = ml->Mf_getc();
  if (c == -1) mferror(ml, "EOF reached, corrupt midi file");
  ml->Mf_toberead = int32_t(uint32_t(ml->Mf_toberead) - 1);  // wraps like the 32-bit count
  return c;
}

int32_t read32bit(MIDILIB* ml) {
  // Separate declarations fix the reading order; as arguments of one call the reads could happen
  // in any order.
  const int c1 = egetc(ml), c2 = egetc(ml), c3 = egetc(ml), c4 = egetc(ml);
  return to32bit(c1, c2, c3, c4);
}

int16_t read16bit(MIDILIB* ml) {
  const int c1 = egetc(ml), c2 = egetc(ml);
  return to16bit(c1, c2);
}

// Matches a chunk type where one must start; a DOS end-of-file mark there ends the file.
int readmt(MIDILIB* ml, const char* type) {
  int c = -1;
  for (int n = 0; n < 4; ++n) {
    c = ml->Mf_getc();
    if (c == -1) break;
    if (c != uint8_t(type[n])) {
      if (c == 0x1A) return -1;
      char buff[40];
      std::strcpy(buff, "Expecting ");
      std::strcat(buff, type);
      std::strcat(buff, ", corrupt midi file?");
      mferror(ml, buff);
    }
  }
  // The last matched character, which is nonzero, or -1 at the end of the data.
  return c;
}

int readheader(MIDILIB* ml) {
  if (readmt(ml, "MThd") == -1) return 0;
  // egetc lowers this count, so after the six bytes taken below, what is left of a longer header
  // is drained and the next chunk starts in the right place.
  ml->Mf_toberead = read32bit(ml);
  const int16_t format = read16bit(ml);
  const int16_t ntrks = read16bit(ml);
  const int16_t division = read16bit(ml);
  if (ml->Mf_header) ml->Mf_header(format, ntrks, division);
  while (ml->Mf_toberead > 0) egetc(ml);
  return 1;
}

void mftrack(MIDILIB* ml, track* t) {
  // Appending at the tail keeps the tracks in file order, the order in which the player visits
  // them.
  if (!ml->Mp_tracks) {
    ml->Mp_tracks = t;
    return;
  }
  track* last = ml->Mp_tracks;
  while (last->next_track) last = last->next_track;
  last->next_track = t;
}

int readtrack(MIDILIB* ml) {
  if (readmt(ml, "MTrk") == -1) return 0;
  ml->Mf_toberead = read32bit(ml);
  auto* t = far_record<track>();
  if (!t) mferror(ml, "Out of memory - read_track()");
  t->length = uint32_t(ml->Mf_toberead);
  // Not even the end-of-track event: nothing a player could start on.
  if (!t->length) {
    far_record_free(t);
    mferror(ml, "Empty track, corrupt midi file");
  }
  t->data = static_cast<uint8_t*>(pc::farmalloc(t->length));
  if (!t->data) {
    far_record_free(t);
    mferror(ml, "Out of memory - read_track()");
  }
  uint8_t* p = t->data;
  while (ml->Mf_toberead > 0) {
    // Calls Mf_getc directly because egetc would end the program on end of data before the two
    // blocks could be freed.
    const int c = ml->Mf_getc();
    if (c == -1) {
      pc::farfree(t->data);
      far_record_free(t);
      mferror(ml, "EOF reached, corrupt midi file");
    }
    ml->Mf_toberead = int32_t(uint32_t(ml->Mf_toberead) - 1);  // wraps like the 32-bit count
    *p++ = uint8_t(c);
  }
  t->playp = t->data;
  t->position = 0;
  t->play_time = 0;
  t->status = 0;
  t->play_state = MPS_BEGIN;
  t->next_track = nullptr;
  mftrack(ml, t);
  return 1;
}

}  // namespace

MIDILIB* mfinit(void (*errorfunc)(const char*)) {
  auto* ml = far_record<MIDILIB>();
  if (!ml) {
    if (errorfunc) errorfunc("Couldn't initialize midi library - out of memory\n");
    pc::dos_exit(1);
  }
  // Zeroing leaves the callbacks null and the track list empty; mfread and the player rely on that
  // when they test a routine before calling it.
  std::memset(ml, 0, sizeof *ml);
  ml->Mf_error = errorfunc;
  return ml;
}

void mfread(MIDILIB* ml) {
  midi_message("Reading MIDI file");
  ml->tracknum = 0;
  if (!ml->Mf_getc) mferror(ml, "mfread() called without setting Mf_getc");
  readheader(ml);
  while (readtrack(ml)) {
  }
}

// Frees the tracks but keeps the record. Clearing the list head makes a second call harmless, as
// when mfclose follows an explicit cleanup.
void mfcleanup(MIDILIB* ml) {
  if (!ml) return;
  track* t = ml->Mp_tracks;
  while (t) {
    track* next = t->next_track;
    pc::farfree(t->data);
    far_record_free(t);
    t = next;
  }
  ml->Mp_tracks = nullptr;
}

// Takes the pointer's address so that the caller's copy becomes null and a repeated close does
// nothing.
void mfclose(MIDILIB** ml) {
  if (!*ml) return;
  mfcleanup(*ml);
  far_record_free(*ml);
  *ml = nullptr;
}

}  // namespace vq
