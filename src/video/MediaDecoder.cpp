#include "video/MediaDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/FileIo.h"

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

constexpr const char* unusableVideo = "Incorrect formated file or unknown compressor.";

// A recording cut before a key frame starts with pictures that cannot be decoded; the first
// picture that can is taken as the start, but only this far in, so that a file of nothing but
// undecodable data is refused at once.
constexpr int maxLeadingFailures = 64;

// Seeks that land after the target are retried this often, each further back, before the
// video is read again from its start.
constexpr int maxSeekAttempts = 4;

// Demuxers may report a few errors in a row on damaged data and carry on; this many in a row
// without a packet is taken as the end of the stream.
constexpr int maxReadErrorsInARow = 64;

// Decoder threads: as many as FFmpeg finds useful. On two cores (bench/MediaDecoderBench.cpp)
// this reads FFV1 with slices 1.7 times as fast as one thread and costs nothing where the
// codec cannot share the work (raw video, FFV1 without slices); the pictures are the same.
constexpr int decoderThreads = 0;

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

std::string ffmpegText(int err) {
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(err, buffer, sizeof buffer) < 0) return text({"error ", std::to_string(err)});
    return buffer;
}

Error openFailure(ErrorKind kind, const std::string& sentence) {
    std::string message = unusableVideo;
    message += ' ';
    message += sentence;
    return makeError(kind, std::move(message));
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

std::int64_t saturatingSub(std::int64_t a, std::int64_t b) {
    std::int64_t diff = 0;
    if (__builtin_sub_overflow(a, b, &diff))
        return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return diff;
}

bool positive(AVRational q) {
    return q.num > 0 && q.den > 0;
}

// The demuxer reads the one file it was given and nothing else: playlists and reference files
// that name other files (or devices) are not followed.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

// Where the red sample of a pixel lies in the formats that hold it as it is.
struct RedLayout {
    int plane = 0;
    int offset = 0;
    int step = 1;
};

std::optional<RedLayout> exactRedLayout(int format) {
    switch (format) {
    case AV_PIX_FMT_GRAY8: // a grey picture in RGB has R = G = B = the grey sample
        return RedLayout{0, 0, 1};
    case AV_PIX_FMT_RGB24:
        return RedLayout{0, 0, 3};
    case AV_PIX_FMT_BGR24:
        return RedLayout{0, 2, 3};
    case AV_PIX_FMT_RGBA:
    case AV_PIX_FMT_RGB0:
        return RedLayout{0, 0, 4};
    case AV_PIX_FMT_BGRA:
    case AV_PIX_FMT_BGR0:
        return RedLayout{0, 2, 4};
    case AV_PIX_FMT_ARGB:
    case AV_PIX_FMT_0RGB:
        return RedLayout{0, 1, 4};
    case AV_PIX_FMT_ABGR:
    case AV_PIX_FMT_0BGR:
        return RedLayout{0, 3, 4};
    case AV_PIX_FMT_GBRP: // planes G, B, R
    case AV_PIX_FMT_GBRAP:
        return RedLayout{2, 0, 1};
    default:
        return std::nullopt;
    }
}

bool isYuvFormat(int format) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    return desc && !(desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) && desc->nb_components >= 3;
}

bool isFullRangeYuv(const AVFrame* frame) {
    switch (frame->format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
        return true;
    default:
        return frame->color_range == AVCOL_RANGE_JPEG;
    }
}

std::string pixelFormatName(int format) {
    const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(format));
    return name ? std::string(name) : text({"number ", std::to_string(format)});
}

// One decoded picture, or the failure to decode one, with its presentation time in the
// stream's time base.
struct Picture {
    AVFrame* frame = nullptr;
    std::int64_t ts = 0;
    int error = 0;
};

} // namespace

struct MediaDecoder::Impl {
    fs::path path;

    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    int streamIndex = -1;

    AVRational timeBase{0, 1};
    AVRational rate{0, 1};
    std::int32_t width = 0;
    std::int32_t height = 0;
    double seconds = 0;
    std::int32_t frames = 0;

    // Stream times, in the time base.
    std::int64_t startTs = 0;
    std::int64_t firstTs = 0;    // the first picture that decodes
    std::int64_t frameTicks = 1; // one frame interval
    std::int64_t aheadTicks = 1; // how far ahead stepping beats seeking
    std::int64_t lastTs = 0;     // the last picture's time, for pictures that carry none

    // Where the decoder stands: `current` is the picture the last request chose, `next` the
    // one after it once it has been decoded (or the end of the stream).
    Picture current;
    Picture next;
    bool haveCurrent = false;
    bool nextKnown = false;
    bool nextIsEnd = false;

    bool flushSent = false;     // the end of the input was signalled to the decoder
    bool packetPending = false; // `packet` holds data the decoder has not taken yet
    bool skipReceive = false;   // after a decoding error, feed a packet before asking again
    bool sendRefused = false;   // the decoder refused the pending packet until output is read
    int lastDecodeError = 0;

    SwsContext* sws = nullptr;
    AVFrame* rgb = nullptr;
    // The colour details applied to `sws`, re-applied whenever the context or the frames change.
    SwsContext* swsDetailsFor = nullptr;
    int swsColorspace = -1;
    bool swsFullRange = false;

    ~Impl() {
        closeStreams();
        av_frame_free(&current.frame);
        av_frame_free(&next.frame);
        av_frame_free(&rgb);
        sws_freeContext(sws);
    }

    void closeStreams() {
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        avio_closep(&io);
        streamIndex = -1;
        haveCurrent = false;
        nextKnown = false;
        flushSent = packetPending = skipReceive = sendRefused = false;
    }

    AVStream* stream() const { return format->streams[streamIndex]; }

    // Opens the file, its first video stream and a decoder for it; on failure nothing stays open.
    Status openStreams() {
        closeStreams();
        Status opened = tryOpenStreams();
        if (!opened) closeStreams();
        return opened;
    }

    Status tryOpenStreams() {
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        // "file:" makes FFmpeg read the name as a local file even when it looks like another
        // protocol ("concat:...", "http:...").
        std::string url = "file:";
        url += pathText(path);
        int err = avio_open2(&io, url.c_str(), AVIO_FLAG_READ, nullptr, &options);
        av_dict_free(&options);
        if (err < 0)
            return openFailure(ErrorKind::FileOpen,
                               text({"The file could not be opened: ", ffmpegText(err), "."}));

        packet = av_packet_alloc();
        format = avformat_alloc_context();
        if (!format || !packet) return openFailure(ErrorKind::BadFormat, "There was not enough memory.");
        // The file handle stays ours: FFmpeg must not close it, whatever happens to the context.
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        format->io_open = refuseNestedOpen;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        err = avformat_open_input(&format, pathText(path).c_str(), nullptr, &options);
        av_dict_free(&options);
        if (err < 0)
            return openFailure(ErrorKind::BadFormat,
                               text({"The container could not be read: ", ffmpegText(err), "."}));
        err = avformat_find_stream_info(format, nullptr);
        if (err < 0)
            return openFailure(ErrorKind::BadFormat,
                               text({"The streams could not be read: ", ffmpegText(err), "."}));

        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVStream* st = format->streams[i];
            // Cover pictures are stored as one-frame video streams; they are not the recording.
            if (streamIndex < 0 && st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
                streamIndex = static_cast<int>(i);
        }
        if (streamIndex < 0) return openFailure(ErrorKind::BadFormat, "The file has no video stream.");
        for (unsigned i = 0; i < format->nb_streams; ++i)
            if (static_cast<int>(i) != streamIndex) format->streams[i]->discard = AVDISCARD_ALL;

        const AVCodecParameters* par = stream()->codecpar;
        if (par->width <= 0 || par->height <= 0)
            return openFailure(ErrorKind::BadFormat,
                               text({"The video has a size of ", std::to_string(par->width), " x ",
                                     std::to_string(par->height), "."}));
        const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
        if (!decoder) {
            char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
            av_fourcc_make_string(tag, par->codec_tag);
            std::string sentence = "The compressor ";
            sentence += par->codec_id != AV_CODEC_ID_NONE ? avcodec_get_name(par->codec_id) : tag;
            sentence += " is not known.";
            return openFailure(ErrorKind::BadFormat, sentence);
        }
        codec = avcodec_alloc_context3(decoder);
        if (!codec) return openFailure(ErrorKind::BadFormat, "There was not enough memory.");
        err = avcodec_parameters_to_context(codec, par);
        if (err >= 0) {
            codec->pkt_timebase = stream()->time_base;
            codec->thread_count = decoderThreads;
            err = avcodec_open2(codec, decoder, nullptr);
        }
        if (err < 0)
            return openFailure(ErrorKind::BadFormat,
                               text({"The decoder could not be started: ", ffmpegText(err), "."}));
        return {};
    }

    // Reads the stream's times and sizes once the streams are open.
    Status readStreamFacts() {
        const AVStream* st = stream();
        timeBase = st->time_base;
        if (!positive(timeBase)) return openFailure(ErrorKind::BadFormat, "The video has no time base.");
        rate = positive(st->avg_frame_rate) ? st->avg_frame_rate : st->r_frame_rate;
        if (!positive(rate)) return openFailure(ErrorKind::BadFormat, "The video has no frame rate.");

        if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
            seconds = static_cast<double>(st->duration) * av_q2d(timeBase);
        else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
            seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
        else
            seconds = 0;
        if (!(std::isfinite(seconds) && seconds > 0))
            return openFailure(ErrorKind::BadFormat, "The video has no duration.");

        const double count = seconds * av_q2d(rate);
        if (!(count >= 0.5)) return openFailure(ErrorKind::BadFormat, "The video holds no frame.");
        frames = count >= double(std::numeric_limits<std::int32_t>::max())
                     ? std::numeric_limits<std::int32_t>::max()
                     : static_cast<std::int32_t>(std::llround(count));

        // One frame interval and two seconds in the time base; whole ticks, at least one.
        const std::int64_t tick = av_rescale_q(1, av_inv_q(rate), timeBase);
        frameTicks = tick > 0 ? tick : 1;
        const std::int64_t twoSeconds = av_rescale_q(2, AVRational{1, 1}, timeBase);
        aheadTicks = twoSeconds > 0 ? twoSeconds : std::numeric_limits<std::int64_t>::max();
        return {};
    }

    // Opening: streams, facts, and the first picture, which sets the size every frame must have.
    Status openFirst() {
        if (auto s = openStreams(); !s) return s;
        if (auto s = readStreamFacts(); !s) return s;
        const std::int64_t containerStart = stream()->start_time;
        lastTs = containerStart != AV_NOPTS_VALUE ? saturatingSub(containerStart, frameTicks) : 0;
        if (!decodeFirstPicture()) {
            std::string sentence = "No frame could be decoded";
            if (lastDecodeError < 0) sentence += text({": ", ffmpegText(lastDecodeError)});
            sentence += '.';
            return openFailure(ErrorKind::BadFormat, sentence);
        }
        const AVFrame* f = current.frame;
        if (f->width <= 0 || f->height <= 0)
            return openFailure(ErrorKind::BadFormat,
                               text({"The video has a size of ", std::to_string(f->width), " x ",
                                     std::to_string(f->height), "."}));
        if (std::int64_t(f->width) * f->height > std::numeric_limits<std::int32_t>::max())
            return openFailure(ErrorKind::BadFormat,
                               text({"Its frames of ", std::to_string(f->width), " x ",
                                     std::to_string(f->height), " pixels are too large."}));
        if (!exactRedLayout(f->format) && !sws_isSupportedInput(static_cast<AVPixelFormat>(f->format)))
            return openFailure(ErrorKind::BadFormat, text({"Its pixel format ", pixelFormatName(f->format),
                                                           " cannot be turned into RGB."}));
        width = f->width;
        height = f->height;
        // The stream starts with its first picture. The container's start time may lie earlier:
        // AVI keeps only decoding times, so with B-frames every picture's time comes late by the
        // decoder's delay, and counting from the container's start would shift every frame.
        firstTs = current.ts;
        startTs = firstTs;
        return {};
    }

    std::int64_t pictureTime(const AVFrame* f) {
        std::int64_t ts = f->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) ts = f->pts;
        if (ts == AV_NOPTS_VALUE) ts = saturatingAdd(lastTs, frameTicks);
        return ts;
    }

    // The next packet of the video stream; a negative value at the end of the input.
    int readVideoPacket() {
        for (int errorsInARow = 0;;) {
            int err = av_read_frame(format, packet);
            if (err == AVERROR_EOF) return err;
            if (err < 0) {
                if ((format->pb && avio_feof(format->pb)) || ++errorsInARow >= maxReadErrorsInARow)
                    return err;
                continue;
            }
            if (packet->stream_index == streamIndex) return 0;
            av_packet_unref(packet);
            errorsInARow = 0;
        }
    }

    // Decodes the next picture in presentation order into `p`: a picture, or a failure with the
    // time of the packet that failed. False at the end of the stream. Every pass either returns,
    // consumes a packet, or ends the input, so a hostile file cannot keep it going forever.
    bool decodeNext(Picture& p) {
        for (;;) {
            if (!skipReceive) {
                const int got = avcodec_receive_frame(codec, p.frame);
                if (got == 0) {
                    sendRefused = false;
                    p.error = 0;
                    p.ts = pictureTime(p.frame);
                    lastTs = p.ts;
                    return true;
                }
                if (got == AVERROR_EOF) return false;
                if (got != AVERROR(EAGAIN)) {
                    skipReceive = true;
                    return failed(p, got, saturatingAdd(lastTs, frameTicks));
                }
                if (sendRefused) {
                    // The decoder wants input and output at once; drop the packet it refused.
                    av_packet_unref(packet);
                    packetPending = sendRefused = false;
                }
            }
            skipReceive = false;
            if (flushSent) return false;
            if (!packetPending) {
                if (readVideoPacket() < 0) {
                    avcodec_send_packet(codec, nullptr);
                    flushSent = true;
                    continue;
                }
                packetPending = true;
            }
            const int sent = avcodec_send_packet(codec, packet);
            if (sent == AVERROR(EAGAIN)) {
                sendRefused = true;
                continue;
            }
            // A decoder that works on several frames at once reports a failure a few packets
            // late; the failed picture is then the one after the last picture delivered.
            std::int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (ts == AV_NOPTS_VALUE || (codec->active_thread_type & FF_THREAD_FRAME))
                ts = saturatingAdd(lastTs, frameTicks);
            av_packet_unref(packet);
            packetPending = false;
            if (sent == AVERROR_EOF) return false;
            if (sent < 0) return failed(p, sent, ts);
        }
    }

    bool failed(Picture& p, int err, std::int64_t ts) {
        p.error = err;
        p.ts = ts;
        lastTs = ts;
        lastDecodeError = err;
        return true;
    }

    // Forgets the decoder's state after a seek.
    void resetDecoding(std::int64_t expectedTs) {
        avcodec_flush_buffers(codec);
        av_packet_unref(packet);
        flushSent = packetPending = skipReceive = sendRefused = false;
        haveCurrent = nextKnown = false;
        lastTs = expectedTs;
    }

    bool decodeFirstPicture() {
        haveCurrent = nextKnown = false;
        for (int i = 0; i < maxLeadingFailures; ++i) {
            if (!decodeNext(current)) return false;
            if (current.error == 0) return haveCurrent = true;
        }
        return false;
    }

    // Back to the first picture: a seek to it where the container allows, else the file opened
    // anew.
    Status rewind() {
        if (av_seek_frame(format, streamIndex, firstTs, AVSEEK_FLAG_BACKWARD) >= 0) {
            resetDecoding(saturatingSub(firstTs, frameTicks));
            if (decodeFirstPicture() && current.ts == firstTs) return {};
        }
        const std::int32_t w = width, h = height;
        const std::int64_t first = firstTs;
        if (auto s = openStreams(); !s) return s;
        lastTs = saturatingSub(first, frameTicks);
        if (!decodeFirstPicture())
            return makeError(ErrorKind::BadFormat, "The video could not be read again from its start.");
        width = w;
        height = h;
        return {};
    }

    // Puts the decoder on the picture at or before `target`, from the key frame before it.
    Status reposition(std::int64_t target) {
        std::int64_t seekTs = target;
        for (int attempt = 0; attempt < maxSeekAttempts && seekTs > firstTs; ++attempt) {
            if (av_seek_frame(format, streamIndex, seekTs, AVSEEK_FLAG_BACKWARD) < 0) break;
            resetDecoding(seekTs);
            haveCurrent = decodeNext(current);
            if (!haveCurrent) break;
            if (current.ts <= target) return {};
            // The key frame found is shown after the target: containers index decoding times,
            // and B-frames stored after a key frame are shown before it. Further back, then.
            const std::int64_t overshoot = std::max(saturatingSub(current.ts, target), std::int64_t{0});
            const std::int64_t step = std::max(saturatingAdd(overshoot, frameTicks), frameTicks);
            seekTs = saturatingSub(seekTs, step > (std::numeric_limits<std::int64_t>::max() >> attempt)
                                               ? std::numeric_limits<std::int64_t>::max()
                                               : step << attempt);
        }
        // The seek failed or never got before the target (an index that lies, or none).
        return rewind();
    }

    bool farAhead(std::int64_t target) const {
        if (saturatingSub(target, current.ts) <= aheadTicks) return false;
        // No key frame between here and the target: a seek would land behind the current picture.
        const AVIndexEntry* key =
            avformat_index_get_entry_from_timestamp(stream(), target, AVSEEK_FLAG_BACKWARD);
        return !(key && key->timestamp <= current.ts);
    }

    // The stream time at which frame n is shown: (n + 0.5) / rate after the start, rounded down
    // to a whole tick, computed exactly.
    std::int64_t frameTime(std::int32_t n) const {
        const std::int64_t num = std::int64_t(rate.den) * timeBase.den;
        const std::int64_t den = 2 * std::int64_t(rate.num) * timeBase.num;
        const std::int64_t offset = av_rescale_rnd(2 * std::int64_t(n) + 1, num, den, AV_ROUND_DOWN);
        if (offset == std::numeric_limits<std::int64_t>::min())
            return std::numeric_limits<std::int64_t>::max();
        return saturatingAdd(startTs, offset);
    }

    Result<const Picture*> pictureFor(std::int32_t n) {
        if (n < 0)
            return makeError(ErrorKind::BadFormat, text({"There is no frame ", std::to_string(n), "."}));
        if (!codec) return makeError(ErrorKind::BadFormat, "The video could not be read again.");
        // Before the first picture there is nothing else to show.
        const std::int64_t target = std::max(frameTime(n), firstTs);
        const bool atEnd = haveCurrent && nextKnown && nextIsEnd && target >= current.ts;
        if (!atEnd && (!haveCurrent || target < current.ts || farAhead(target))) {
            if (auto s = reposition(target); !s) return s.error();
        }
        if (!haveCurrent) return makeError(ErrorKind::BadFormat, "No frame could be decoded.");
        for (;;) {
            if (!nextKnown) {
                nextIsEnd = !decodeNext(next);
                nextKnown = true;
            }
            if (nextIsEnd || next.ts > target) break;
            std::swap(current, next);
            nextKnown = false;
        }
        if (current.error < 0)
            return makeError(ErrorKind::BadFormat,
                             text({"Frame ", std::to_string(n),
                                   " could not be decoded: ", ffmpegText(current.error), "."}));
        const AVFrame* f = current.frame;
        if (f->width != width || f->height != height)
            return makeError(ErrorKind::BadFormat,
                             text({"Frame ", std::to_string(n), " has a size of ", std::to_string(f->width),
                                   " x ", std::to_string(f->height), ", not that of the video."}));
        return &current;
    }

    // The red samples of the first `rows` rows and `columns` columns of `f`, row after row.
    Status copyRed(const AVFrame* f, std::int32_t rows, std::int32_t columns, std::uint8_t* out) {
        const AVFrame* source = f;
        RedLayout layout;
        if (auto exact = exactRedLayout(f->format)) {
            layout = *exact;
        } else {
            if (auto s = convertToRgb(f, rows); !s) return s;
            source = rgb;
            layout = RedLayout{0, 0, 3};
        }
        const std::uint8_t* plane = source->data[layout.plane];
        const std::ptrdiff_t stride = source->linesize[layout.plane];
        if (!plane) return makeError(ErrorKind::BadFormat, "A decoded picture has no samples.");
        for (std::int32_t y = 0; y < rows; ++y) {
            const std::uint8_t* row = plane + stride * y + layout.offset;
            std::uint8_t* dst = out + std::ptrdiff_t(columns) * y;
            if (layout.step == 1) {
                std::memcpy(dst, row, std::size_t(columns));
            } else {
                const int step = layout.step;
                for (std::int32_t x = 0; x < columns; ++x) dst[x] = row[std::ptrdiff_t(x) * step];
            }
        }
        return {};
    }

    // Converts the rows of `f` needed for its first `rows` output rows into `rgb`.
    Status convertToRgb(const AVFrame* f, std::int32_t rows) {
        const auto format = static_cast<AVPixelFormat>(f->format);
        // Full chroma interpolation with accurate rounding: swscale's fast YUV paths come out one
        // or two levels dark, which photometry would carry into every measurement.
        sws = sws_getCachedContext(sws, f->width, f->height, format, f->width, f->height, AV_PIX_FMT_RGB24,
                                   SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                                   nullptr);
        if (!sws)
            return makeError(ErrorKind::BadFormat, text({"The pixel format ", pixelFormatName(f->format),
                                                         " cannot be turned into RGB."}));
        if (isYuvFormat(f->format)) {
            // Colour matrix and range from the picture, so that full-range video is not stretched.
            const bool fullRange = isFullRangeYuv(f);
            if (swsDetailsFor != sws || swsColorspace != f->colorspace || swsFullRange != fullRange) {
                const int* table = sws_getCoefficients(f->colorspace);
                sws_setColorspaceDetails(sws, table, fullRange ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT),
                                         1, 0, 1 << 16, 1 << 16);
                swsDetailsFor = sws;
                swsColorspace = f->colorspace;
                swsFullRange = fullRange;
            }
        }
        if (!rgb || rgb->width != f->width || rgb->height != f->height) {
            av_frame_free(&rgb);
            rgb = av_frame_alloc();
            if (!rgb) return makeError(ErrorKind::BadFormat, "There was not enough memory for a frame.");
            rgb->format = AV_PIX_FMT_RGB24;
            rgb->width = f->width;
            rgb->height = f->height;
            if (av_frame_get_buffer(rgb, 0) < 0) {
                av_frame_free(&rgb);
                return makeError(ErrorKind::BadFormat, "There was not enough memory for a frame.");
            }
        }
        // Only whole output slices of the scaler's alignment can be asked for.
        const auto align = std::max(1u, sws_receive_slice_alignment(sws));
        auto wanted = static_cast<unsigned>(rows);
        wanted = std::min(static_cast<unsigned>(f->height), (wanted + align - 1) / align * align);
        int err = sws_frame_start(sws, rgb, f);
        if (err >= 0) err = sws_send_slice(sws, 0, static_cast<unsigned>(f->height));
        if (err >= 0) err = sws_receive_slice(sws, 0, wanted);
        sws_frame_end(sws);
        if (err < 0)
            return makeError(ErrorKind::BadFormat,
                             text({"A picture of pixel format ", pixelFormatName(f->format),
                                   " could not be turned into RGB: ", ffmpegText(err), "."}));
        return {};
    }
};

MediaDecoder::MediaDecoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

MediaDecoder::~MediaDecoder() = default;

Result<std::unique_ptr<MediaDecoder>> MediaDecoder::open(const fs::path& path) {
    silenceFfmpegOnce();
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->current.frame = av_frame_alloc();
    impl->next.frame = av_frame_alloc();
    if (!impl->current.frame || !impl->next.frame)
        return openFailure(ErrorKind::BadFormat, "There was not enough memory.");
    if (auto s = impl->openFirst(); !s) return s.error();
    return std::unique_ptr<MediaDecoder>(new MediaDecoder(std::move(impl)));
}

std::int32_t MediaDecoder::width() const {
    return impl_->width;
}

std::int32_t MediaDecoder::height() const {
    return impl_->height;
}

double MediaDecoder::frameRate() const {
    return av_q2d(impl_->rate);
}

double MediaDecoder::duration() const {
    return impl_->seconds;
}

std::int32_t MediaDecoder::frameCount() const {
    return impl_->frames;
}

Status MediaDecoder::readRed(std::int32_t n, std::span<std::uint8_t> red) {
    const std::size_t size = std::size_t(impl_->width) * std::size_t(impl_->height);
    if (red.size() != size)
        return makeError(ErrorKind::BadFormat,
                         text({"A buffer of ", std::to_string(red.size()), " bytes cannot hold a frame of ",
                               std::to_string(size), " pixels."}));
    auto picture = impl_->pictureFor(n);
    if (!picture) return picture.error();
    return impl_->copyRed((*picture)->frame, impl_->height, impl_->width, red.data());
}

Status MediaDecoder::readRedPrefix(std::int32_t n, std::span<std::uint8_t> red) {
    if (red.size() > std::size_t(impl_->width))
        return makeError(ErrorKind::BadFormat, text({"The top row holds only ", std::to_string(impl_->width),
                                                     " pixels, not ", std::to_string(red.size()), "."}));
    auto picture = impl_->pictureFor(n);
    if (!picture) return picture.error();
    if (red.empty()) return {};
    return impl_->copyRed((*picture)->frame, 1, static_cast<std::int32_t>(red.size()), red.data());
}

} // namespace orv
