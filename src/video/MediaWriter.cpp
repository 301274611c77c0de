/*
 * Encodes a sequence of RGB or grey frames into a video file through FFmpeg, writing to a
 * temporary file that takes the target's name at the end. `create` checks the size and rate, then
 * `Impl::open` picks container, codec and pixel format, and fixes how pixels will reach the one
 * reused frame: copied byte for byte or converted by swscale. A write call fills that frame,
 * numbers it and passes it to `encode`, which moves finished packets to the container. `finish`
 * must come last: it drains the encoder, completes the file and renames it. A writer destroyed
 * without a successful `finish` deletes its temporary file.
 */
#include "video/MediaWriter.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/FileIo.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
// Turns on the flush to disk in `finish`, which relies on the POSIX calls from the two headers
// above.
#define ORV_MEDIA_FSYNC 1
#endif

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace orv {

namespace fs = std::filesystem;

namespace {

// The log level belongs to the whole process, so it is set a single time, and a level chosen later
// by other code is not overwritten by the next writer.
void silenceFfmpegOnce() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Joins message pieces by appending (GCC 12 warns wrongly about "literal" + std::string).
std::string text(std::initializer_list<std::string_view> pieces) {
    std::string out;
    for (std::string_view piece : pieces) out += piece;
    return out;
}

// Falls back to the bare number when FFmpeg has no description for the code.
std::string ffmpegText(int err) {
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(err, buffer, sizeof buffer) < 0) return text({"error ", std::to_string(err)});
    return buffer;
}

// The name stays in the target's folder so that the final rename does not have to cross file
// systems. Clock and counter together keep writers for the same target apart: "a.avi" may become
// "./a.avi.tmp5123-0", then "./a.avi.tmp7310-1".
fs::path temporaryPathFor(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    return folder / text({pathText(target.filename()), ".tmp",
                          std::to_string(static_cast<unsigned long long>(stamp) % 1000000007ULL), "-",
                          std::to_string(counter.fetch_add(1))});
}

// Where R, G and B lie in a pixel format of 8-bit RGB samples; such formats are filled directly,
// so every sample is kept exactly.
struct RgbLayout {
    // Indexed by colour, in the order R, G, B: the sample for pixel x lies at data[plane] + offset
    // + x * step within its row. For bgr24 the plane is 0 for all three, the offsets are 2, 1, 0
    // and the step is 3; planar formats use different planes instead.
    int plane[3] = {0, 0, 0};
    int offset[3] = {0, 0, 0};
    int step[3] = {1, 1, 1};
    bool alpha = false;
    int alphaPlane = 0;
    int alphaOffset = 0;
    int alphaStep = 1;
};

// Accepts formats whose samples can be stored as whole bytes; palette, bitstream, hardware and
// float formats are turned down. Returns false before touching `layout`, so a refused format
// leaves the defaults there.
bool rgbLayoutOf(AVPixelFormat format, RgbLayout& layout) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    if (!desc || !(desc->flags & AV_PIX_FMT_FLAG_RGB) ||
        (desc->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL |
                        AV_PIX_FMT_FLAG_FLOAT)) ||
        desc->nb_components < 3)
        return false;
    // Rules out packed formats such as rgb565, whose samples share bytes and have 5 or 6 bits.
    for (int c = 0; c < desc->nb_components; ++c)
        if (desc->comp[c].depth != 8 || desc->comp[c].shift != 0) return false;
    for (int c = 0; c < 3; ++c) {
        layout.plane[c] = desc->comp[c].plane;
        layout.offset[c] = desc->comp[c].offset;
        layout.step[c] = desc->comp[c].step;
    }
    // A padded format such as 0rgb describes three components, so its spare byte does not count as
    // alpha and is not filled with 255.
    layout.alpha = desc->nb_components == 4;
    if (layout.alpha) {
        layout.alphaPlane = desc->comp[3].plane;
        layout.alphaOffset = desc->comp[3].offset;
        layout.alphaStep = desc->comp[3].step;
    }
    return true;
}

// An allow list: a format missing here is refused for raw AVI, even if the encoder would take it.
bool rawLayoutAviNames(AVPixelFormat format) {
    switch (format) {
    case AV_PIX_FMT_BGR24:
    case AV_PIX_FMT_BGRA:
    case AV_PIX_FMT_GRAY8:
    case AV_PIX_FMT_YUYV422:
    case AV_PIX_FMT_UYVY422:
    case AV_PIX_FMT_YUV420P:
        return true;
    default:
        return false;
    }
}

} // namespace

// Owns the FFmpeg objects through raw pointers that `closeAll` releases. `stream` is the
// exception: it belongs to `output` and goes away with it.
struct MediaWriter::Impl {
    fs::path target;
    fs::path temp;
    std::int32_t width = 0;
    std::int32_t height = 0;

    AVFormatContext* output = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr;
    // Counts in ticks of the encoder's time base, one tick for each frame, so at 25 frames per
    // second frame 50 is shown at 2 seconds.
    std::int64_t nextPts = 0;

    // `exactRgb` and `grey` are settled once in `open` and select the fill path for later frames.
    // When both are false, pixels go through `sws`.
    bool exactRgb = false;
    RgbLayout layout;
    bool grey = false;
    std::vector<std::uint8_t> rgbScratch; // grey frames widened for the colour converter

    // Set by `fail` and not cleared again: after an encoder or file error the stream may be
    // incomplete, so later calls are refused.
    bool failed = false;
    bool finished = false;

    // The file is closed before it is removed, since some platforms refuse to delete an open file.
    // `temp` is empty if `open` gave up before choosing a name.
    ~Impl() {
        closeAll();
        if (!temp.empty() && !finished) {
            std::error_code ignored;
            fs::remove(temp, ignored);
        }
    }

    // May run more than once, as it does after `finish` and again in the destructor: the pointers
    // are null after the first pass and the FFmpeg calls accept that. The file handle is closed
    // separately because freeing the format context does not close it.
    void closeAll() {
        if (output) {
            avio_closep(&output->pb);
            avformat_free_context(output);
            output = nullptr;
        }
        avcodec_free_context(&encoder);
        av_frame_free(&frame);
        av_packet_free(&packet);
        sws_freeContext(sws);
        sws = nullptr;
    }

    // Builds the error without changing state, which suits refusals that leave the writer usable,
    // such as a frame of the wrong size. Use `fail` when the output itself can no longer be
    // continued.
    Error failure(ErrorKind kind, std::string_view what) const {
        return makeError(kind, text({"Cannot write ", quotedPath(target), ": ", what}));
    }

    // A negative `err` adds FFmpeg's own explanation in brackets; callers pass 0 when there is no
    // FFmpeg code to explain.
    Status fail(std::string_view what, int err) {
        failed = true;
        return failure(ErrorKind::FileWrite,
                       err < 0 ? text({what, " (", ffmpegText(err), ")"}) : std::string(what));
    }

    // Works in two stages: the choices are checked first, without creating anything on disk, then
    // the encoder, stream, frame and file are set up in the order FFmpeg needs.
    Status open(double frameRate, MediaCodec codec, const std::string& pixelFormat) {
        // Guessed from the target, because the temporary name ends in ".tmp" and digits and would
        // not reveal the container.
        const AVOutputFormat* container = av_guess_format(nullptr, pathText(target).c_str(), nullptr);
        if (!container)
            return failure(ErrorKind::Unsupported, text({"no container is known for the name ending \"",
                                                         pathText(target.extension()), "\""}));

        AVCodecID id = AV_CODEC_ID_FFV1;
        // FFV1 keeps 8-bit RGB only as packed 32-bit pixels in the machine's byte order.
        AVPixelFormat format = AV_PIX_FMT_0RGB32;
        if (codec == MediaCodec::RawVideo) {
            id = AV_CODEC_ID_RAWVIDEO;
            format = AV_PIX_FMT_BGR24;
        } else if (codec == MediaCodec::Mpeg4) {
            id = AV_CODEC_ID_MPEG4;
            format = AV_PIX_FMT_YUV420P;
        }
        // An explicit name replaces the codec's default format, and must then pass the same checks
        // below.
        if (!pixelFormat.empty()) {
            format = av_get_pix_fmt(pixelFormat.c_str());
            if (format == AV_PIX_FMT_NONE)
                return failure(ErrorKind::Unsupported, text({"\"", pixelFormat, "\" is not a pixel format"}));
        }
        const AVCodec* found = avcodec_find_encoder(id);
        if (!found)
            return failure(ErrorKind::Unsupported,
                           text({"this FFmpeg has no ", avcodec_get_name(id), " encoder"}));
        // A null list means the encoder does not say what it takes; the decision is then left to
        // avcodec_open2.
        if (found->pix_fmts) {
            bool supported = false;
            for (const AVPixelFormat* f = found->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
                supported |= *f == format;
            if (!supported)
                return failure(ErrorKind::Unsupported,
                               text({"the ", avcodec_get_name(id), " encoder cannot store ",
                                     av_get_pix_fmt_name(format)}));
        }
        // AVI names raw pixels by bit count and a few four-character codes: any other layout
        // would be written and then read back as something else (rgb24 as bgr24).
        if (id == AV_CODEC_ID_RAWVIDEO && std::string_view(container->name) == "avi" &&
            !rawLayoutAviNames(format))
            return failure(ErrorKind::Unsupported,
                           text({"an AVI file cannot name raw ", av_get_pix_fmt_name(format), " pixels"}));
        // Only 0 is a clear no. A negative answer means FFmpeg cannot tell, and the attempt goes
        // on.
        if (avformat_query_codec(container, id, FF_COMPLIANCE_NORMAL) == 0)
            return failure(ErrorKind::Unsupported, text({"a ", container->name, " file cannot hold ",
                                                         avcodec_get_name(id), " video"}));

        // Containers store the rate as a fraction: 25.0 becomes 25/1, and the time base below is
        // its inverse, 1/25 second.
        const AVRational rate = av_d2q(frameRate, 100000);
        if (rate.num <= 0 || rate.den <= 0)
            return failure(ErrorKind::Unsupported,
                           text({"the frame rate ", std::to_string(frameRate), " cannot be stored"}));

        // From here on the destructor has a file name to clean up, whichever later step fails.
        temp = temporaryPathFor(target);
        int err = avformat_alloc_output_context2(&output, container, nullptr, pathText(temp).c_str());
        if (err < 0 || !output) return fail("the container could not be set up", err);
        encoder = avcodec_alloc_context3(found);
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!encoder || !frame || !packet) return fail("not enough memory", 0);

        encoder->width = width;
        encoder->height = height;
        encoder->pix_fmt = format;
        encoder->time_base = av_inv_q(rate);
        encoder->framerate = rate;
        encoder->sample_aspect_ratio = AVRational{1, 1};
        // MPEG-4 runs at a fixed quantiser of 2 instead of a target bit rate. With B-frames the
        // encoder holds frames back and emits packets in decoding order, which is why `encode` may
        // return without having written anything and `finish` has to drain it.
        if (codec == MediaCodec::Mpeg4) {
            encoder->gop_size = 12;
            encoder->max_b_frames = 2;
            encoder->flags |= AV_CODEC_FLAG_QSCALE;
            encoder->global_quality = FF_QP2LAMBDA * 2;
        } else {
            // Makes each frame a key frame, so a reader can start at any of them.
            encoder->gop_size = 1;
        }
        // Has to be set before the encoder is opened, since that is when it decides whether its
        // headers go into the extradata or into the packets.
        if (container->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* codecOptions = nullptr;
        if (id == AV_CODEC_ID_FFV1 && width >= 16 && height >= 16) {
            // Version 3 with slices: each slice carries a checksum, and a reader can decode the
            // slices of a frame in parallel. Tiny frames cannot be cut into four.
            av_dict_set(&codecOptions, "level", "3", 0);
            av_dict_set(&codecOptions, "slices", "4", 0);
        }
        err = avcodec_open2(encoder, found, &codecOptions);
        av_dict_free(&codecOptions);
        if (err < 0) return fail("the encoder could not be started", err);

        stream = avformat_new_stream(output, nullptr);
        if (!stream) return fail("not enough memory", 0);
        // Copied after avcodec_open2, because the extradata the container needs exists only once
        // the encoder is open.
        err = avcodec_parameters_from_context(stream->codecpar, encoder);
        if (err < 0) return fail("the stream could not be described", err);
        // A request only: avformat_write_header may replace it with a time base the container can
        // store, so `encode` rescales the packets.
        stream->time_base = encoder->time_base;
        stream->avg_frame_rate = rate;

        frame->format = format;
        frame->width = width;
        frame->height = height;
        err = av_frame_get_buffer(frame, 0);
        if (err < 0) return fail("not enough memory for a frame", err);
        // Padding bytes (the unused byte of 0rgb and the like) are written too; keep them fixed.
        for (int p = 0; p < AV_NUM_DATA_POINTERS && frame->buf[p]; ++p)
            std::memset(frame->buf[p]->data, 0, frame->buf[p]->size);

        exactRgb = rgbLayoutOf(format, layout);
        // Grey frames are then copied straight in, but RGB frames still need the converter, so
        // `sws` is created for this format as well.
        grey = format == AV_PIX_FMT_GRAY8;
        if (!exactRgb) {
            // Source and destination have the same size; only the pixel format changes. The source
            // is RGB24 for grey input too, which `writeGrey` widens first.
            sws = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, format,
                                 SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr,
                                 nullptr);
            if (!sws)
                return failure(ErrorKind::Unsupported,
                               text({"RGB cannot be turned into ", av_get_pix_fmt_name(format)}));
        }

        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        // With the prefix FFmpeg takes the rest as a local path, even where it contains a colon
        // that could look like a protocol name.
        std::string url = "file:";
        url += pathText(temp);
        err = avio_open2(&output->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &options);
        av_dict_free(&options);
        if (err < 0) return fail("the file could not be created", err);
        err = avformat_write_header(output, nullptr);
        if (err < 0) return fail("the container header could not be written", err);
        return {};
    }

    Status checkUsable() const {
        if (finished) return failure(ErrorKind::FileWrite, "the file is already finished");
        if (failed) return failure(ErrorKind::FileWrite, "an earlier write failed");
        return {};
    }

    // Sends `frame` (or the end of the input when null) to the encoder and writes what comes out.
    Status encode(const AVFrame* input) {
        // Sending a null frame puts the encoder into draining mode, after which it accepts no more
        // frames.
        int err = avcodec_send_frame(encoder, input);
        if (err < 0) return fail("the encoder refused a frame", err);
        // One frame in may give no packet, one or several. EAGAIN means the encoder wants more
        // input, and EOF that draining is complete; both are normal ends of the loop.
        for (;;) {
            err = avcodec_receive_packet(encoder, packet);
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return {};
            if (err < 0) return fail("a frame could not be encoded", err);
            // Set before the rescaling, while the packet still counts in encoder ticks, where 1 is
            // the length of one frame. With a stream time base of 1/1000 at 25 frames per second,
            // that 1 turns into 40.
            if (packet->duration == 0) packet->duration = 1;
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves `packet` blank, so the loop can use it again
            // without unreferencing it.
            err = av_interleaved_write_frame(output, packet);
            if (err < 0) return fail("a frame could not be written", err);
        }
    }

    // The encoder may still hold a reference to the buffer of the previous frame. This gives the
    // frame a buffer of its own if so, and must therefore run before pixels are written; otherwise
    // a frame waiting to be encoded would change.
    Status prepareFrame() {
        const int err = av_frame_make_writable(frame);
        if (err < 0) return fail("not enough memory for a frame", err);
        return {};
    }

    Status send() {
        frame->pts = nextPts++;
        return encode(frame);
    }

    // Fills the frame from R, G, B triplets; `pixelStep` 1 with the same byte for all three
    // reads a grey frame.
    void fillExact(const std::uint8_t* source, int pixelStep, bool greySource) {
        // Output rows are located through linesize, which may exceed the width because of
        // alignment, while input rows follow each other without gaps. For RGB into bgr24, the red
        // of pixel 1 is read from byte 3 of the row and written to byte 3 + 2 = 5.
        for (std::int32_t y = 0; y < height; ++y) {
            const std::uint8_t* in = source + std::size_t(y) * std::size_t(width) * std::size_t(pixelStep);
            for (int c = 0; c < 3; ++c) {
                std::uint8_t* out = frame->data[layout.plane[c]] +
                                    std::ptrdiff_t(frame->linesize[layout.plane[c]]) * y + layout.offset[c];
                const int step = layout.step[c];
                // A grey source has one byte per pixel, so the same byte serves as R, G and B.
                const int from = greySource ? 0 : c;
                for (std::int32_t x = 0; x < width; ++x)
                    out[std::ptrdiff_t(x) * step] = in[std::ptrdiff_t(x) * pixelStep + from];
            }
            // The source has no alpha, so the picture is stored fully opaque.
            if (layout.alpha) {
                std::uint8_t* out = frame->data[layout.alphaPlane] +
                                    std::ptrdiff_t(frame->linesize[layout.alphaPlane]) * y +
                                    layout.alphaOffset;
                for (std::int32_t x = 0; x < width; ++x) out[std::ptrdiff_t(x) * layout.alphaStep] = 255;
            }
        }
    }

    // Expects packed triplets with no padding between rows. The stride fits an int because
    // `create` limits the whole frame to the int32 maximum.
    Status convert(const std::uint8_t* rgb) {
        const std::uint8_t* planes[4] = {rgb, nullptr, nullptr, nullptr};
        const int strides[4] = {3 * width, 0, 0, 0};
        const int rows = sws_scale(sws, planes, strides, 0, height, frame->data, frame->linesize);
        if (rows != height) return fail("a frame could not be converted", 0);
        return {};
    }

    // The size is checked before the frame or its number is touched, so a refused buffer leaves no
    // gap in the video and the caller can go on with a correct one.
    Status writeRgb(std::span<const std::uint8_t> rgb) {
        if (auto s = checkUsable(); !s) return s;
        if (rgb.size() != std::size_t(width) * std::size_t(height) * 3)
            return failure(ErrorKind::FileWrite,
                           text({"an RGB frame of ", std::to_string(rgb.size()), " bytes does not fit ",
                                 std::to_string(width), " x ", std::to_string(height), " pixels"}));
        if (auto s = prepareFrame(); !s) return s;
        if (exactRgb) {
            fillExact(rgb.data(), 3, false);
        } else if (auto s = convert(rgb.data()); !s) {
            return s;
        }
        return send();
    }

    // Chooses the most direct path: a plain copy for gray8, the same byte in all three colours for
    // exact RGB formats, or widening to RGB and converting for the rest.
    Status writeGrey(std::span<const std::uint8_t> samples) {
        if (auto s = checkUsable(); !s) return s;
        if (samples.size() != std::size_t(width) * std::size_t(height))
            return failure(ErrorKind::FileWrite,
                           text({"a grey frame of ", std::to_string(samples.size()), " bytes does not fit ",
                                 std::to_string(width), " x ", std::to_string(height), " pixels"}));
        if (auto s = prepareFrame(); !s) return s;
        if (grey) {
            for (std::int32_t y = 0; y < height; ++y)
                std::memcpy(frame->data[0] + std::ptrdiff_t(frame->linesize[0]) * y,
                            samples.data() + std::size_t(y) * std::size_t(width), std::size_t(width));
        } else if (exactRgb) {
            fillExact(samples.data(), 1, true);
        } else {
            // Kept between calls, so later frames reuse the memory. A sample of 7 becomes the
            // triplet 7, 7, 7.
            rgbScratch.resize(samples.size() * 3);
            for (std::size_t i = 0; i < samples.size(); ++i)
                rgbScratch[3 * i] = rgbScratch[3 * i + 1] = rgbScratch[3 * i + 2] = samples[i];
            if (auto s = convert(rgbScratch.data()); !s) return s;
        }
        return send();
    }

    // The order matters: frames still held by the encoder must be written before the trailer, and
    // the file must be closed and flushed before the rename. Until the rename succeeds, an
    // existing file at the target stays untouched, and a failure at any step leaves the temporary
    // file for the destructor to remove.
    Status finish() {
        if (auto s = checkUsable(); !s) return s;
        if (auto s = encode(nullptr); !s) return s;
        int err = av_write_trailer(output);
        if (err < 0) return fail("the container index could not be written", err);
        // Closed here instead of in `closeAll`, which ignores the result: buffered data is written
        // at this point, and a full disk may show up only now.
        err = avio_closep(&output->pb);
        if (err < 0) return fail("the file could not be closed", err);
#ifdef ORV_MEDIA_FSYNC
        // On disk before it takes the target's name, so a crash never leaves half a video there.
        const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        if (!synced) return fail("the file could not be flushed to disk", 0);
#endif
        std::error_code ec;
        fs::rename(temp, target, ec);
        if (ec) return fail(text({"the file could not be put in place (", ec.message(), ")"}), 0);
        // Set once the rename has succeeded. From then on `checkUsable` turns further calls away,
        // which they need because `closeAll` frees the encoder and frame they would use.
        finished = true;
        temp.clear();
        closeAll();
        return {};
    }
};

MediaWriter::MediaWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

MediaWriter::~MediaWriter() = default;

// Returns a writer only when the header is already written and frames can follow. If `open` fails,
// `impl` is destroyed on return and takes any partial file with it.
Result<std::unique_ptr<MediaWriter>> MediaWriter::create(const fs::path& path, std::int32_t width,
                                                         std::int32_t height, double frameRate,
                                                         MediaCodec codec, const std::string& pixelFormat) {
    silenceFfmpegOnce();
    auto impl = std::make_unique<Impl>();
    // Set before the checks because `failure` quotes the target in its message.
    impl->target = path;
    // Three bytes per pixel must fit in an int32: 26754 x 26754 passes with 2147329548 bytes,
    // 26755 x 26755 does not with 2147490075.
    if (width <= 0 || height <= 0 ||
        std::int64_t(width) * height * 3 > std::numeric_limits<std::int32_t>::max())
        return impl->failure(ErrorKind::Unsupported,
                             text({"a frame of ", std::to_string(width), " x ", std::to_string(height),
                                   " pixels cannot be stored"}));
    // The finite test is needed for NaN, which would pass the comparison with 0.
    if (!std::isfinite(frameRate) || frameRate <= 0)
        return impl->failure(ErrorKind::Unsupported,
                             text({"the frame rate ", std::to_string(frameRate), " cannot be stored"}));
    impl->width = width;
    impl->height = height;
    if (auto s = impl->open(frameRate, codec, pixelFormat); !s) return s.error();
    return std::unique_ptr<MediaWriter>(new MediaWriter(std::move(impl)));
}

Status MediaWriter::writeRgbFrame(std::span<const std::uint8_t> rgb) {
    return impl_->writeRgb(rgb);
}

Status MediaWriter::writeGreyFrame(std::span<const std::uint8_t> grey) {
    return impl_->writeGrey(grey);
}

Status MediaWriter::finish() {
    return impl_->finish();
}

} // namespace orv
