// A video file with sound, written through libavformat onto a descriptor: H.264 pictures
// from x264 and AAC sound, each stream fed from a thread of its own, each packet stamped
// with its own time, so that pictures may come at any times and the sound starts with them.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace host {

class VideoFile {
 public:
  struct Config {
    int width = 0, height = 0;  // even
    int fps = 0;                // 0: pictures stamped in 1/90,000 s; else a constant rate
    int threads = 1;            // the encoder's
  };
  // The kind of file is chosen by `name`'s ending; the bytes go to `fd` (which must seek).
  // nullptr with `err` set when that kind of file cannot hold H.264 and AAC.
  static std::unique_ptr<VideoFile> open(const std::string& name, int fd, const Config& c,
                                         std::string& err);
  // Whether a name ending can hold the video: the error, or empty.
  static std::string check_kind(const std::string& name);
  ~VideoFile();

  // A picture to fill, its planes writable (YUV 4:2:0, BT.601, limited range).
  AVFrame* canvas();
  // Encodes the canvas shown from `pts` (1/90,000 s, or frames at the constant rate). The
  // same canvas may be sent again as a repeat at a later time.
  bool picture(int64_t pts);
  // 16-bit stereo samples at 44.1 kHz, from the video's beginning.
  bool sound(const int16_t* frames, size_t n);
  // The sound has ended.
  bool end_sound();
  // The pictures have ended, the last shown up to `end_pts`; the file is finished.
  bool finish(int64_t end_pts);

  int64_t pictures() const { return pictures_; }
  int64_t sound_frames() const { return sound_frames_; }  // the samples taken, per channel
  // Why a write failed, as " (reason)", or empty.
  std::string why() const;

 private:
  VideoFile() = default;
  bool drain(AVCodecContext* c, AVStream* s, bool video);
  bool write(AVPacket* p, AVStream* s, AVCodecContext* c);
  static int write_out(void* opaque, uint8_t* buf, int size);
  static int64_t seek_out(void* opaque, int64_t offset, int whence);

  AVFormatContext* fmt_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  AVStream* vs_ = nullptr;
  AVStream* as_ = nullptr;
  AVFrame* canvas_ = nullptr;
  AVFrame* samples_ = nullptr;  // the sound's frame being filled
  AVPacket* vpkt_ = nullptr;    // the video's thread's
  AVPacket* apkt_ = nullptr;    // the sound's thread's
  // Video packets wait here until the picture after theirs says how long they are shown.
  std::deque<AVPacket*> waiting_;
  std::map<int64_t, int64_t> shown_for_;  // a picture's time: how long (0: not yet known)
  int64_t last_pts_ = -1;
  int64_t first_dts_ = INT64_MIN, end_pts_ = 0;  // the first packet's, and the video's end
  int fd_ = -1, errno_ = 0;
  int64_t sound_pts_ = 0, pictures_ = 0, sound_frames_ = 0;
  bool sound_ended_ = false, failed_ = false;
  std::mutex mux_;  // the file, shared by the two streams
};

}  // namespace host
