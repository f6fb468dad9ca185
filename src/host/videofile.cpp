#include "host/videofile.h"

#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace host {

namespace {

constexpr int kSampleRate = 44100;
constexpr AVRational kPictureTime{1, 90000};

}  // namespace

int VideoFile::write_out(void* opaque, uint8_t* buf, int size) {
  auto* v = static_cast<VideoFile*>(opaque);
  int done = 0;
  while (done < size) {
    const ssize_t n = ::write(v->fd_, buf + done, size_t(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      v->errno_ = n < 0 ? errno : EIO;
      return AVERROR(v->errno_);
    }
    done += int(n);
  }
  return size;
}

int64_t VideoFile::seek_out(void* opaque, int64_t offset, int whence) {
  const int fd = static_cast<VideoFile*>(opaque)->fd_;
  if (whence == AVSEEK_SIZE) {
    struct stat st {};
    return fstat(fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
  }
  const off_t at = lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : int64_t(at);
}

std::string VideoFile::check_kind(const std::string& name) {
  const AVOutputFormat* f = av_guess_format(nullptr, name.c_str(), nullptr);
  if (!f || avformat_query_codec(f, AV_CODEC_ID_H264, FF_COMPLIANCE_NORMAL) != 1 ||
      avformat_query_codec(f, AV_CODEC_ID_AAC, FF_COMPLIANCE_NORMAL) != 1)
    return "cannot write a video with sound as " + name + " (try a name ending in .mp4 or .mkv)";
  if (!avcodec_find_encoder_by_name("libx264") || !avcodec_find_encoder(AV_CODEC_ID_AAC))
    return "this libavcodec has no H.264 or AAC encoder (install Debian's libavcodec)";
  return "";
}

std::unique_ptr<VideoFile> VideoFile::open(const std::string& name, int fd, const Config& c,
                                           std::string& err) {
  err = check_kind(name);
  if (!err.empty()) return nullptr;
  av_log_set_level(AV_LOG_QUIET);
  std::unique_ptr<VideoFile> v(new VideoFile());
  v->fd_ = fd;
  auto fail = [&](const std::string& what) {
    err = what;
    return nullptr;
  };
  if (avformat_alloc_output_context2(&v->fmt_, nullptr, nullptr, name.c_str()) < 0)
    return fail("cannot write a video as " + name);
  const int buffer = 1 << 18;
  auto* b = static_cast<uint8_t*>(av_malloc(buffer));
  v->fmt_->pb = avio_alloc_context(b, buffer, 1, v.get(), nullptr, write_out, seek_out);
  if (!v->fmt_->pb) {
    av_free(b);
    return fail("out of memory");
  }
  v->fmt_->flags |= AVFMT_FLAG_CUSTOM_IO;

  const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
  v->video_ = avcodec_alloc_context3(x264);
  AVCodecContext* vc = v->video_;
  vc->width = c.width;
  vc->height = c.height;
  vc->pix_fmt = AV_PIX_FMT_YUV420P;
  vc->time_base = c.fps ? AVRational{1, c.fps} : kPictureTime;
  vc->framerate = AVRational{c.fps ? c.fps : 70, 1};
  vc->colorspace = AVCOL_SPC_SMPTE170M;
  vc->color_range = AVCOL_RANGE_MPEG;
  vc->thread_count = c.threads;
  if (v->fmt_->oformat->flags & AVFMT_GLOBALHEADER) vc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // Pixel art: no deblocking, which would soften the blocks' edges, nor psychovisual or
  // adaptive quantisation, which trade fidelity for seeming detail. Up to 640 x 480 a
  // preset that halves the file, less its weighted prediction, adaptive B-frames, 8x8
  // transform and scene cuts: a quarter of its time, for a smaller file and a fraction of a
  // decibel. Its rate control gives every picture about the same bits, so that a still or
  // nearly still one is kept almost exact for little, and holds the busiest scenes, which
  // would otherwise take most of the file, at a quantiser ceiling that keeps them clean.
  // Above, where x264's time grows with the pixels, its fastest at a constant quantiser.
  const bool big = c.width * c.height > 640 * 480;
  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "preset", big ? "ultrafast" : "veryfast", 0);
  if (big) {
    av_dict_set(&opts, "qp", "20", 0);
    av_dict_set(&opts, "x264-params", "no-deblock=1:psy=0", 0);
  } else {
    av_dict_set(&opts, "crf", "14", 0);
    av_dict_set(
        &opts, "x264-params",
        "no-deblock=1:psy=0:aq-mode=0:mbtree=0:qcomp=0:qpmax=29:trellis=1:weightp=0:b-adapt=0:"
        "8x8dct=0:scenecut=0",
        0);
  }
  const int opened = avcodec_open2(vc, x264, &opts);
  av_dict_free(&opts);
  if (opened < 0) return fail("cannot start the video's encoder");

  const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
  v->audio_ = avcodec_alloc_context3(aac);
  AVCodecContext* ac = v->audio_;
  ac->sample_rate = kSampleRate;
  ac->sample_fmt = AV_SAMPLE_FMT_FLTP;
  av_channel_layout_default(&ac->ch_layout, 2);
  ac->bit_rate = 192000;
  ac->time_base = AVRational{1, kSampleRate};
  if (v->fmt_->oformat->flags & AVFMT_GLOBALHEADER) ac->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // The fast coder: the default search took the sound's thread longer than the show's
  // pictures took x264, and held the machine back through the synthesizer.
  AVDictionary* aopts = nullptr;
  av_dict_set(&aopts, "aac_coder", "fast", 0);
  const int sound_open = avcodec_open2(ac, aac, &aopts);
  av_dict_free(&aopts);
  if (sound_open < 0) return fail("cannot start the sound's encoder");

  v->vs_ = avformat_new_stream(v->fmt_, nullptr);
  v->as_ = avformat_new_stream(v->fmt_, nullptr);
  if (!v->vs_ || !v->as_ || avcodec_parameters_from_context(v->vs_->codecpar, vc) < 0 ||
      avcodec_parameters_from_context(v->as_->codecpar, ac) < 0)
    return fail("out of memory");
  v->vs_->time_base = vc->time_base;
  v->as_->time_base = ac->time_base;
  if (avformat_write_header(v->fmt_, nullptr) < 0) return fail("cannot write " + name + v->why());

  v->canvas_ = av_frame_alloc();
  v->canvas_->format = vc->pix_fmt;
  v->canvas_->width = c.width;
  v->canvas_->height = c.height;
  v->samples_ = av_frame_alloc();
  v->samples_->format = ac->sample_fmt;
  v->samples_->nb_samples = ac->frame_size;
  v->samples_->sample_rate = kSampleRate;
  av_channel_layout_copy(&v->samples_->ch_layout, &ac->ch_layout);
  v->vpkt_ = av_packet_alloc();
  v->apkt_ = av_packet_alloc();
  if (av_frame_get_buffer(v->canvas_, 0) < 0 || av_frame_get_buffer(v->samples_, 0) < 0 ||
      !v->vpkt_ || !v->apkt_)
    return fail("out of memory");
  v->samples_->nb_samples = 0;
  return v;
}

VideoFile::~VideoFile() {
  for (AVPacket* p : waiting_) av_packet_free(&p);
  av_packet_free(&vpkt_);
  av_packet_free(&apkt_);
  av_frame_free(&canvas_);
  av_frame_free(&samples_);
  avcodec_free_context(&video_);
  avcodec_free_context(&audio_);
  if (fmt_) {
    if (fmt_->pb) {
      av_freep(&fmt_->pb->buffer);
      avio_context_free(&fmt_->pb);
    }
    avformat_free_context(fmt_);
  }
}

std::string VideoFile::why() const {
  return errno_ ? std::string(" (") + std::strerror(errno_) + ")" : std::string();
}

AVFrame* VideoFile::canvas() {
  // The encoder may still hold the last picture: then this one is drawn on a new buffer.
  if (av_frame_make_writable(canvas_) < 0) return nullptr;
  return canvas_;
}

bool VideoFile::write(AVPacket* p, AVStream* s, AVCodecContext* c) {
  av_packet_rescale_ts(p, c->time_base, s->time_base);
  p->stream_index = s->index;
  std::lock_guard lk(mux_);
  if (failed_) return false;
  if (av_interleaved_write_frame(fmt_, p) < 0) failed_ = true;
  return !failed_;
}

bool VideoFile::drain(AVCodecContext* c, AVStream* s, bool video) {
  AVPacket* p = video ? vpkt_ : apkt_;
  bool flushed = false;
  for (;;) {
    const int r = avcodec_receive_packet(c, p);
    flushed = r == AVERROR_EOF;
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
    if (r < 0) return false;
    if (!video) {
      if (!write(p, s, c)) return false;
      continue;
    }
    if (first_dts_ == INT64_MIN) first_dts_ = p->dts;
    waiting_.push_back(av_packet_clone(p));
    av_packet_unref(p);
  }
  if (!video) return true;
  // A packet goes out once its picture's time on screen is known.
  while (!waiting_.empty()) {
    AVPacket* w = waiting_.front();
    const auto it = shown_for_.find(w->pts);
    if (it != shown_for_.end() && it->second == 0) break;
    if (it != shown_for_.end()) {
      w->duration = it->second;
      shown_for_.erase(it);
    }
    // The last packet in decoding order lasts until the video's end: an MP4's track runs
    // to the end of its decoding times, and the picture shown last is decoded before the
    // B-frames ahead of it. Its own picture is not shown past the end, which would make the
    // track longer.
    if (flushed && waiting_.size() == 1)
      w->duration = std::max<int64_t>(
          {1, w->duration, std::min(end_pts_ - w->pts, end_pts_ - (w->dts - first_dts_))});
    waiting_.pop_front();
    const bool ok = write(w, s, c);
    av_packet_free(&w);
    if (!ok) return false;
  }
  return true;
}

bool VideoFile::picture(int64_t pts) {
  if (last_pts_ >= 0) shown_for_[last_pts_] = pts - last_pts_;
  shown_for_[pts] = 0;
  last_pts_ = pts;
  canvas_->pts = pts;
  if (avcodec_send_frame(video_, canvas_) < 0) return false;
  ++pictures_;
  return drain(video_, vs_, true);
}

bool VideoFile::sound(const int16_t* frames, size_t n) {
  sound_frames_ += int64_t(n);
  const int per = audio_->frame_size;
  while (n > 0) {
    if (av_frame_make_writable(samples_) < 0) return false;
    auto* l = reinterpret_cast<float*>(samples_->data[0]);
    auto* r = reinterpret_cast<float*>(samples_->data[1]);
    const size_t take = std::min<size_t>(n, size_t(per - samples_->nb_samples));
    for (size_t i = 0; i < take; ++i) {
      l[samples_->nb_samples + int(i)] = float(frames[2 * i]) / 32768.0f;
      r[samples_->nb_samples + int(i)] = float(frames[2 * i + 1]) / 32768.0f;
    }
    samples_->nb_samples += int(take);
    frames += 2 * take;
    n -= take;
    if (samples_->nb_samples < per) break;
    samples_->pts = sound_pts_;
    sound_pts_ += per;
    if (avcodec_send_frame(audio_, samples_) < 0 || !drain(audio_, as_, false)) return false;
    samples_->nb_samples = 0;
  }
  return true;
}

bool VideoFile::end_sound() {
  if (sound_ended_) return true;
  sound_ended_ = true;
  if (samples_->nb_samples > 0) {
    samples_->pts = sound_pts_;
    if (avcodec_send_frame(audio_, samples_) < 0) return false;
  }
  return avcodec_send_frame(audio_, nullptr) >= 0 && drain(audio_, as_, false);
}

bool VideoFile::finish(int64_t end_pts) {
  if (last_pts_ >= 0) shown_for_[last_pts_] = std::max<int64_t>(1, end_pts - last_pts_);
  end_pts_ = end_pts;
  bool ok = end_sound();
  ok = avcodec_send_frame(video_, nullptr) >= 0 && drain(video_, vs_, true) && ok;
  std::lock_guard lk(mux_);
  ok = av_interleaved_write_frame(fmt_, nullptr) >= 0 && ok;
  ok = av_write_trailer(fmt_) >= 0 && ok;
  avio_flush(fmt_->pb);
  return ok && !failed_ && fmt_->pb->error == 0;
}

}  // namespace host
