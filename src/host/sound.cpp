#include "host/sound.h"

#include "host/player.h"
#include "host/renderer.h"

namespace host {

std::unique_ptr<Audio> open_audio(const Audio::Config& c, std::string& err) {
  std::unique_ptr<Audio> a;
  if (c.device) {
    auto p = DevicePlayer::start(c);
    // Without a device the WAV asked for is rendered as it would be headless.
    if (p->has_device() || (c.wav.empty() && c.stream_fd < 0)) a = std::move(p);
  }
  if (!a) a = std::make_unique<WavRenderer>(c);
  if (!a->prepare(err)) return nullptr;
  return a;
}

}  // namespace host
