// The run's sound: the device player, or the WAV renderer.
#pragma once

#include <memory>
#include <string>

#include "host/audio.h"

namespace host {

// The device player when a device is asked for and opens (or nothing else is wanted), else
// the WAV renderer. nullptr with `err` set when the WAV file cannot be written or the
// SoundFont asked for cannot be loaded.
std::unique_ptr<Audio> open_audio(const Audio::Config& c, std::string& err);

}  // namespace host
