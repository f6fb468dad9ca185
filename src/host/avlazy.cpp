// The encoder's libraries load when a recording first calls them, not with the program:
// linked, they and what they bring (x264, x265, TLS, SVG and more) cost every run some 20 MB
// and their start-up. Each function the recorder calls is defined here, handing on to the
// library's own; one it starts to call fails to link until it is added.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <dlfcn.h>

namespace {

template <typename F>
F* resolve(const char* name) {
  // libavformat brings libavcodec and libavutil, and a look-up in it covers them.
  static void* const lib =
      dlopen("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
  return lib ? reinterpret_cast<F*>(dlsym(lib, name)) : nullptr;
}

// Without the library every call fails as the library's own calls do.
constexpr int kMissing = AVERROR(ENOSYS);

}  // namespace

#define VQ_AV(ret, name, params, args, missing)           \
  extern "C" ret name params {                            \
    static auto* const real = resolve<ret params>(#name); \
    return real ? real args : missing;                    \
  }
#define VQ_AV_VOID(name, params, args)                     \
  extern "C" void name params {                            \
    static auto* const real = resolve<void params>(#name); \
    if (real) real args;                                   \
  }

// libavutil
VQ_AV(int, av_channel_layout_copy, (AVChannelLayout * dst, const AVChannelLayout* src), (dst, src),
      kMissing)
VQ_AV_VOID(av_channel_layout_default, (AVChannelLayout * layout, int channels), (layout, channels))
VQ_AV_VOID(av_dict_free, (AVDictionary * *m), (m))
VQ_AV(int, av_dict_set, (AVDictionary * *pm, const char* key, const char* value, int flags),
      (pm, key, value, flags), kMissing)
VQ_AV(AVFrame*, av_frame_alloc, (void), (), nullptr)
VQ_AV_VOID(av_frame_free, (AVFrame * *frame), (frame))
VQ_AV(int, av_frame_get_buffer, (AVFrame * frame, int align), (frame, align), kMissing)
VQ_AV(int, av_frame_make_writable, (AVFrame * frame), (frame), kMissing)
VQ_AV_VOID(av_free, (void* ptr), (ptr))
VQ_AV_VOID(av_freep, (void* ptr), (ptr))
VQ_AV_VOID(av_log_set_level, (int level), (level))
VQ_AV(void*, av_malloc, (size_t size), (size), nullptr)

// libavcodec
VQ_AV(AVPacket*, av_packet_alloc, (void), (), nullptr)
VQ_AV(AVPacket*, av_packet_clone, (const AVPacket* src), (src), nullptr)
VQ_AV_VOID(av_packet_free, (AVPacket * *pkt), (pkt))
VQ_AV_VOID(av_packet_rescale_ts, (AVPacket * pkt, AVRational src, AVRational dst), (pkt, src, dst))
VQ_AV_VOID(av_packet_unref, (AVPacket * pkt), (pkt))
VQ_AV(AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), (codec), nullptr)
VQ_AV(const AVCodec*, avcodec_find_encoder, (enum AVCodecID id), (id), nullptr)
VQ_AV(const AVCodec*, avcodec_find_encoder_by_name, (const char* name), (name), nullptr)
VQ_AV_VOID(avcodec_free_context, (AVCodecContext * *ctx), (ctx))
VQ_AV(int, avcodec_open2, (AVCodecContext * ctx, const AVCodec* codec, AVDictionary** options),
      (ctx, codec, options), kMissing)
VQ_AV(int, avcodec_parameters_from_context, (AVCodecParameters * par, const AVCodecContext* ctx),
      (par, ctx), kMissing)
VQ_AV(int, avcodec_receive_packet, (AVCodecContext * ctx, AVPacket* pkt), (ctx, pkt), kMissing)
VQ_AV(int, avcodec_send_frame, (AVCodecContext * ctx, const AVFrame* frame), (ctx, frame), kMissing)

// libavformat
VQ_AV(const AVOutputFormat*, av_guess_format,
      (const char* short_name, const char* filename, const char* mime_type),
      (short_name, filename, mime_type), nullptr)
VQ_AV(int, av_interleaved_write_frame, (AVFormatContext * s, AVPacket* pkt), (s, pkt), kMissing)
VQ_AV(int, av_write_trailer, (AVFormatContext * s), (s), kMissing)
VQ_AV(int, avformat_alloc_output_context2,
      (AVFormatContext * *ctx, const AVOutputFormat* oformat, const char* format_name,
       const char* filename),
      (ctx, oformat, format_name, filename), kMissing)
VQ_AV_VOID(avformat_free_context, (AVFormatContext * s), (s))
VQ_AV(AVStream*, avformat_new_stream, (AVFormatContext * s, const AVCodec* c), (s, c), nullptr)
VQ_AV(int, avformat_query_codec, (const AVOutputFormat* ofmt, enum AVCodecID id, int compliance),
      (ofmt, id, compliance), kMissing)
VQ_AV(int, avformat_write_header, (AVFormatContext * s, AVDictionary** options), (s, options),
      kMissing)
VQ_AV(AVIOContext*, avio_alloc_context,
      (unsigned char* buffer, int buffer_size, int write_flag, void* opaque,
       int (*read_packet)(void*, uint8_t*, int), int (*write_packet)(void*, uint8_t*, int),
       int64_t (*seek)(void*, int64_t, int)),
      (buffer, buffer_size, write_flag, opaque, read_packet, write_packet, seek), nullptr)
VQ_AV_VOID(avio_context_free, (AVIOContext * *s), (s))
VQ_AV_VOID(avio_flush, (AVIOContext * s), (s))
