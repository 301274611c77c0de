/*
 * Writes short videos with MediaWriter into a temporary folder, opens them with MediaDecoder and
 * compares the red samples with frames computed afresh from the same index. Because every test
 * picture is a pure function of size and frame number, nothing has to be stored to know what a
 * read should give. The path is the same in most tests: create, write the frames, finish, open,
 * then fill a buffer with readRed() or just the start of the top row with readRedPrefix(). Reads
 * on one decoder share its position, so many tests mix forward, backward and repeated indexes.
 * Later tests patch or cut the written AVI bytes to see how opening and reading fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/ByteOrder.h"
#include "support/TestSupport.h"
#include "video/MediaDecoder.h"
#include "video/MediaWriter.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Compared byte for byte with the start of the decoder's messages, so its spelling is part of what
// the tests check and must change together with the decoder's.
constexpr const char* unusableVideo = "Incorrect formated file or unknown compressor.";
// Stored as the red bytes a0 fd 1b aa 10 3d dc 08.
constexpr std::int64_t firstStamp = 638452388962500000;
// Large enough that neighbouring frames differ in several bytes: frame 0 starts a0 fd 1b, frame 1
// starts 03 15 21. A read that lands one frame off therefore can't pass.
constexpr std::int64_t stampStep = 333667;

// R, G and B all differ and change with the pixel and the frame, so a wrong channel, row or
// frame shows. The red bytes of the first eight pixels hold the frame's stamp, little-endian.
std::vector<std::uint8_t> rgbFrame(int width, int height, int n) {
    // Packed rows of three bytes per pixel with no padding between rows, which is the layout
    // writeRgbFrame() is given.
    std::vector<std::uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
            // The cast wraps modulo 256. Pixel (2, 1) of frame 1 has red 14 + 13 + 29 = 56, green
            // 56 + 85 = 141 and blue 168 + 170 = 338, stored as 82.
            const auto r = static_cast<std::uint8_t>(x * 7 + y * 13 + n * 29);
            rgb[i] = r;
            rgb[i + 1] = static_cast<std::uint8_t>(r + 85);
            rgb[i + 2] = static_cast<std::uint8_t>(r * 3 + 170);
        }
    std::array<std::uint8_t, 8> stamp{};
    // The multiplication is done in 64 bits because stampStep is 64 bits wide.
    storeLeI64(stamp.data(), firstStamp + n * stampStep);
    // Runs after the pattern is filled in, so the stamp replaces the red bytes and leaves green
    // and blue alone. The width limit keeps it in the top row: a frame one pixel wide gets just
    // the lowest stamp byte, and its stamp can't be read back whole.
    for (int k = 0; k < 8 && k < width; ++k) rgb[std::size_t(k) * 3] = stamp[std::size_t(k)];
    return rgb;
}

// Takes byte 0 of each RGB triple, giving one byte per pixel in the row order that readRed()
// fills.
std::vector<std::uint8_t> redOf(const std::vector<std::uint8_t>& rgb) {
    std::vector<std::uint8_t> red(rgb.size() / 3);
    for (std::size_t i = 0; i < red.size(); ++i) red[i] = rgb[3 * i];
    return red;
}

// Steps by 11 per pixel and 37 per frame, modulo 256. As 11 is odd, 256 successive pixels all have
// different values, so a shifted row shows. Pixel 30 of frame 1 is 330 + 37 = 367, stored as 111.
std::vector<std::uint8_t> greyFrame(int width, int height, int n) {
    std::vector<std::uint8_t> grey(std::size_t(width) * std::size_t(height));
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<std::uint8_t>(i * 11 + std::size_t(n) * 37);
    return grey;
}

// The tests fill this by position, so the order of the fields matters: a new field belongs at the
// end, or every initialiser list has to change.
struct VideoSpec {
    std::string name;
    MediaCodec codec = MediaCodec::Ffv1;
    std::string pixelFormat;
    int width = 37;
    int height = 23;
    double rate = 25;
    int frames = 12;
};

// Writes frames made by rgbFrame().
Status writeRgbVideo(const fs::path& path, const VideoSpec& spec) {
    // The writer lives until this function returns. On an early return it is dropped unfinished,
    // which leaves no file behind, as the writer test at the end checks.
    auto writer = MediaWriter::create(path, spec.width, spec.height, spec.rate, spec.codec, spec.pixelFormat);
    if (!writer) return writer.error();
    for (int n = 0; n < spec.frames; ++n)
        if (auto s = (*writer)->writeRgbFrame(rgbFrame(spec.width, spec.height, n)); !s) return s;
    // Needed for the file to appear under its name; an error here is passed on like a failed
    // frame.
    return (*writer)->finish();
}

// Uses EXPECT because ASSERT can't be used in a function that returns a value. The caller gets
// null after a failure and has to assert on the pointer before using it.
std::unique_ptr<MediaDecoder> openOrFail(const fs::path& path) {
    auto opened = MediaDecoder::open(path);
    EXPECT_TRUE(opened) << opened.message();
    return opened ? std::move(*opened) : nullptr;
}

// Lossless codecs allow exact comparison. A width of 37 makes rows of 111 bytes, not a multiple of
// four, so row padding taken for pixels would skew the picture from the second row on. The 1 x 1
// video is the smallest possible picture.
TEST(MediaDecoderTest, LosslessVideosGiveBackEveryRedSampleAndTheStamps) {
    const VideoSpec specs[] = {
        {"ffv1.avi", MediaCodec::Ffv1, "", 37, 23, 25, 12},
        {"raw.avi", MediaCodec::RawVideo, "", 37, 23, 25, 12},
        {"ffv1.mkv", MediaCodec::Ffv1, "", 37, 23, 29.97, 12},
        {"raw640.avi", MediaCodec::RawVideo, "", 640, 480, 29.97, 3},
        {"tiny.avi", MediaCodec::Ffv1, "", 1, 1, 25, 3},
    };
    TempDir dir;
    for (const VideoSpec& spec : specs) {
        SCOPED_TRACE(spec.name);
        const Status written = writeRgbVideo(dir / spec.name, spec);
        ASSERT_TRUE(written) << written.message();
        auto video = openOrFail(dir / spec.name);
        ASSERT_TRUE(video);
        EXPECT_EQ(video->width(), spec.width);
        EXPECT_EQ(video->height(), spec.height);
        EXPECT_EQ(video->frameCount(), spec.frames);
        // A container may hold the rate as a fraction: 30000/1001 is 29.97003, which is 0.00003
        // from 29.97 and well inside the tolerance.
        EXPECT_NEAR(video->frameRate(), spec.rate, 1e-3);
        std::vector<std::uint8_t> red(std::size_t(spec.width) * std::size_t(spec.height));
        for (int n = 0; n < spec.frames; ++n) {
            // The same buffer serves every frame, so a read that reports success without filling
            // it would leave the previous frame's pixels and fail the comparison.
            ASSERT_TRUE(video->readRed(n, red)) << "frame " << n;
            EXPECT_EQ(red, redOf(rgbFrame(spec.width, spec.height, n))) << "frame " << n;
        }
        // The 1 x 1 video can't hold a stamp. Asking for eight bytes of a one-pixel row must be an
        // error, not a shorter read, and the stamp checks below are skipped.
        if (spec.width < 8) {
            std::array<std::uint8_t, 8> tooLong{};
            EXPECT_FALSE(video->readRedPrefix(0, tooLong)) << "more bytes than the top row holds";
            continue;
        }
        // The stamps by the cheap read, in an order that steps back too.
        for (int n : {0, spec.frames - 1, 1, 0}) {
            std::array<std::uint8_t, 8> stamp{};
            ASSERT_TRUE(video->readRedPrefix(n, stamp)) << "frame " << n;
            EXPECT_EQ(loadLeI64(stamp.data()), firstStamp + n * stampStep) << "frame " << n;
        }
        std::array<std::uint8_t, 8> stamp{};
        ASSERT_TRUE(video->readRedPrefix(0, stamp));
        // Compares with literal bytes because storeLeI64() and loadLeI64() could both use the
        // wrong order and still agree with each other.
        EXPECT_EQ(stamp, (std::array<std::uint8_t, 8>{0xa0, 0xfd, 0x1b, 0xaa, 0x10, 0x3d, 0xdc, 0x08}));
    }
}

// Red sits at a different place in these layouts: byte 0 in rgb24, byte 2 in bgr24, byte 3 in
// abgr, and in a plane of its own in gbrp. Each one has to give the exact sample, without rounding
// from a conversion.
TEST(MediaDecoderTest, EveryPixelLayoutWithRedAsItIsGivesTheRedSample) {
    TempDir dir;
    for (const char* format : {"rgb24", "bgr24", "rgba", "bgra", "argb", "abgr", "rgb0", "bgr0", "0rgb",
                               "0bgr", "gbrp", "gbrap"}) {
        SCOPED_TRACE(format);
        const VideoSpec spec{"v.nut", MediaCodec::RawVideo, format, 9, 5, 25, 2};
        const fs::path path = dir / (std::string(format) + ".nut");
        const Status written = writeRgbVideo(path, spec);
        ASSERT_TRUE(written) << written.message();
        auto video = openOrFail(path);
        ASSERT_TRUE(video);
        std::vector<std::uint8_t> red(9 * 5);
        // Asks for frame 1 straight after opening, so a decoder that just hands out the first
        // picture fails.
        ASSERT_TRUE(video->readRed(1, red));
        EXPECT_EQ(red, redOf(rgbFrame(9, 5, 1)));
    }

    // A grey picture is red = green = blue = the grey sample.
    auto writer = MediaWriter::create(dir / "grey.avi", 9, 5, 25, MediaCodec::Ffv1, "gray");
    ASSERT_TRUE(writer) << writer.message();
    ASSERT_TRUE((*writer)->writeGreyFrame(greyFrame(9, 5, 0)));
    ASSERT_TRUE((*writer)->writeGreyFrame(greyFrame(9, 5, 1)));
    ASSERT_TRUE((*writer)->finish());
    auto video = openOrFail(dir / "grey.avi");
    ASSERT_TRUE(video);
    std::vector<std::uint8_t> red(9 * 5);
    ASSERT_TRUE(video->readRed(1, red));
    // The codec is lossless and no colour conversion is involved, so unlike the YUV layouts below
    // the grey must match exactly.
    EXPECT_EQ(red, greyFrame(9, 5, 1));
}

// YUV pictures go through colour conversion: grey comes back within rounding, and the cheap
// read of the top row agrees with the full picture to the byte. Odd heights and (where the
// layout can hold one) odd widths share chroma rows and columns unevenly; packed 4:2:2 keeps
// chroma in pixel pairs, so its width is even.
TEST(MediaDecoderTest, ConvertedPictureGivesNearlyTheGreyAndTheSameTopRowEitherWay) {
    struct Case {
        const char* format;
        int width;
    };
    const Case cases[] = {{"yuv420p", 13}, {"yuv422p", 13}, {"yuv444p", 13},
                          {"nv12", 13},    {"yuyv422", 14}, {"uyvy422", 14}};
    // With yuv420p a 13 x 7 picture has 7 x 4 chroma samples, so the last chroma column and the
    // last chroma row each cover a single column or row of pixels.
    constexpr int height = 7;
    TempDir dir;
    for (const auto [format, width] : cases) {
        SCOPED_TRACE(format);
        const fs::path path = dir / (std::string(format) + ".nut");
        auto writer = MediaWriter::create(path, width, height, 25, MediaCodec::RawVideo, format);
        ASSERT_TRUE(writer) << writer.message();
        for (int n = 0; n < 3; ++n) ASSERT_TRUE((*writer)->writeGreyFrame(greyFrame(width, height, n)));
        ASSERT_TRUE((*writer)->finish());

        auto video = openOrFail(path);
        ASSERT_TRUE(video);
        std::vector<std::uint8_t> red(std::size_t(width) * height);
        // Reads the later frame first, so the second round steps back.
        for (int n : {2, 1}) {
            ASSERT_TRUE(video->readRed(n, red));
            const auto grey = greyFrame(width, height, n);
            // Checked pixel by pixel because whole vectors can't be compared with a tolerance.
            for (std::size_t i = 0; i < red.size(); ++i)
                EXPECT_NEAR(red[i], grey[i], 2) << "frame " << n << " pixel " << i;
            std::array<std::uint8_t, 8> prefix{};
            ASSERT_TRUE(video->readRedPrefix(n, prefix));
            // Compared with the full read, not with the grey: both reads have to round alike, and
            // a tolerance of 2 would hide a difference between them. Eight bytes fit in the top
            // row, as the narrowest picture is 13 wide.
            EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), red.begin())) << "frame " << n;
        }
    }
}

// Covers whole and fractional rates in three containers, and a video of one frame, where there is
// no second frame to measure an interval from.
TEST(MediaDecoderTest, FrameCountIsTheDurationTimesTheRate) {
    struct Case {
        const char* name;
        MediaCodec codec;
        double rate;
        int frames;
    };
    const Case cases[] = {
        {"25.avi", MediaCodec::Ffv1, 25, 10},       {"2997.avi", MediaCodec::Ffv1, 29.97, 10},
        {"2997.mkv", MediaCodec::Ffv1, 29.97, 10},  {"5994.avi", MediaCodec::RawVideo, 59.94, 7},
        {"1.avi", MediaCodec::Ffv1, 1, 3},          {"2997.mov", MediaCodec::RawVideo, 29.97, 10},
        {"1frame.mkv", MediaCodec::Ffv1, 29.97, 1},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VideoSpec spec{c.name, c.codec, "", 8, 4, c.rate, c.frames};
        const Status written = writeRgbVideo(dir / c.name, spec);
        ASSERT_TRUE(written) << written.message();
        auto video = openOrFail(dir / c.name);
        ASSERT_TRUE(video);
        EXPECT_EQ(video->frameCount(), c.frames);
        // Half a frame of slack allows for times stored coarsely. Ten frames at 29.97 last 0.33367
        // s; kept as 0.333 s they give 9.98, which still rounds to 10 but would be cut to 9.
        EXPECT_NEAR(video->duration() * video->frameRate(), c.frames, 0.5);
        EXPECT_NEAR(video->frameRate(), c.rate, 1e-3);
        // The last frame is there to be read.
        std::vector<std::uint8_t> red(8 * 4);
        // Guards against a count that is one too high or too low: since reads past the end give
        // the last frame, the pixels have to be compared too, not just the success of the read.
        ASSERT_TRUE(video->readRed(c.frames - 1, red));
        EXPECT_EQ(red, redOf(rgbFrame(8, 4, c.frames - 1)));
    }
}

// The frame index each read lands on, from the stamp in its red bytes.
int frameIndexOf(MediaDecoder& video, int n) {
    std::array<std::uint8_t, 8> stamp{};
    if (!video.readRedPrefix(n, stamp)) return -1;
    return static_cast<int>((loadLeI64(stamp.data()) - firstStamp) / stampStep);
}

// Reads that step back, jump far ahead (more than two seconds), repeat and step on.
const std::vector<int> accessOrder = {0, 1, 2, 89, 88, 3, 3, 4, 70, 71, 72, 10, 9, 60, 200, 89, 45, 0, 0, 1};

// At 25 frames per second two seconds are 50 frames, so the steps from 2 to 89 and from 4 to 70
// are the far jumps in accessOrder. Index 200 lies beyond the 90 frames.
TEST(MediaDecoderTest, FramesReadInAnyOrderAreTheFramesAtThoseIndexes) {
    TempDir dir;
    const VideoSpec spec{"ffv1.avi", MediaCodec::Ffv1, "", 16, 8, 25, 90};
    const Status written = writeRgbVideo(dir / spec.name, spec);
    ASSERT_TRUE(written) << written.message();
    auto video = openOrFail(dir / spec.name);
    ASSERT_TRUE(video);
    ASSERT_EQ(video->frameCount(), 90);
    std::vector<std::uint8_t> red(16 * 8);
    for (int n : accessOrder) {
        const int expected = std::min(n, 89); // past the end: the last frame
        ASSERT_TRUE(video->readRed(n, red)) << n;
        EXPECT_EQ(red, redOf(rgbFrame(16, 8, expected))) << "asked for " << n;
        // Reads the same index again the cheap way. The two kinds of read alternate on one
        // decoder, so neither may leave a position behind that misleads the other.
        EXPECT_EQ(frameIndexOf(*video, n), expected) << "asked for " << n;
    }
}

// A lossy video with a key frame every 12 frames and B-frames between: each frame's mean
// brightness gives its index (the top half its index mod 16, the bottom half the rest), which
// survives the compression where single samples do not.
std::vector<std::uint8_t> indexedGreyFrame(int width, int height, int n) {
    std::vector<std::uint8_t> grey(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Frame 37 has 37 % 16 = 5 and 37 / 16 = 2, so its top half is at 24 + 60 = 84 and its
            // bottom half at 24 + 24 = 48. Below frame 256 the levels stay within 24 to 204, and
            // the texture can't push a sample out of the byte range.
            const int level = 24 + 12 * (y < height / 2 ? n % 16 : n / 16);
            // A checkerboard of 8 x 8 tiles gives the encoder some detail. At 64 x 48 each half
            // holds 12 light and 12 dark tiles, so the texture cancels and the mean is exactly the
            // level. Another size must keep that balance.
            const int texture = ((x / 8 + y / 8) % 2) ? 8 : -8;
            grey[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                static_cast<std::uint8_t>(level + texture);
        }
    return grey;
}

// Undoes indexedGreyFrame(): means of 84 and 48 give 5 + 16 * 2 = 37. Levels are 12 apart, so a
// mean may be off by almost 6 before it rounds to the wrong index. The height must be even,
// because both sums are divided by the same pixel count.
int indexFromBrightness(const std::vector<std::uint8_t>& red, int width, int height) {
    const std::size_t half = std::size_t(width) * std::size_t(height / 2);
    const double top = std::accumulate(red.begin(), red.begin() + std::ptrdiff_t(half), 0.0) / double(half);
    const double bottom = std::accumulate(red.begin() + std::ptrdiff_t(half), red.end(), 0.0) / double(half);
    return int(std::lround((top - 24) / 12)) + 16 * int(std::lround((bottom - 24) / 12));
}

// B-frames are stored after the later frame they depend on, so decoding order is not display
// order. AVI keeps no display times, unlike MP4 and Matroska, which makes it a case of its own.
TEST(MediaDecoderTest, LossyVideoWithDistantKeyFramesGivesTheFrameAtEachIndex) {
    TempDir dir;
    for (const char* name : {"mpeg4.mp4", "mpeg4.mkv", "mpeg4.avi"}) {
        SCOPED_TRACE(name);
        const fs::path path = dir / name;
        auto writer = MediaWriter::create(path, 64, 48, 25, MediaCodec::Mpeg4);
        // Has to come before the assertion below, so that a missing encoder skips the test instead
        // of failing it. The skip returns from the whole test, not just from this container.
        if (!writer && writer.error().kind == ErrorKind::Unsupported) GTEST_SKIP() << writer.message();
        ASSERT_TRUE(writer) << writer.message();
        for (int n = 0; n < 90; ++n) ASSERT_TRUE((*writer)->writeGreyFrame(indexedGreyFrame(64, 48, n)));
        ASSERT_TRUE((*writer)->finish());

        auto video = openOrFail(path);
        ASSERT_TRUE(video);
        EXPECT_EQ(video->frameCount(), 90);
        std::vector<std::uint8_t> red(64 * 48);
        for (int n = 0; n < 90; ++n) {
            ASSERT_TRUE(video->readRed(n, red)) << n;
            // Stops at the first wrong frame, as a single shift in the sweep would otherwise
            // report up to 90 failures.
            ASSERT_EQ(indexFromBrightness(red, 64, 48), n) << "sweep";
        }
        for (int n : accessOrder) {
            ASSERT_TRUE(video->readRed(n, red)) << n;
            EXPECT_EQ(indexFromBrightness(red, 64, 48), std::min(n, 89)) << "asked for " << n;
        }
    }
}

// --- hostile files ---

std::size_t findTag(const std::string& bytes, std::string_view tag, std::size_t from = 0) {
    const std::size_t at = bytes.find(tag, from);
    EXPECT_NE(at, std::string::npos) << tag;
    return at;
}

// Overwrites four bytes in place, lowest first. The length of the file stays the same, so every
// offset found earlier remains valid.
void putLe32(std::string& bytes, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes[at + std::size_t(k)] = static_cast<char>((v >> (8 * k)) & 0xff);
}

std::uint32_t le32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    // Works down from the highest byte. The cast to an unsigned byte matters where char is signed:
    // 80 01 00 00 must give 384, but a sign-extended 0x80 would set all the upper bits.
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + std::size_t(k)]);
    return v;
}

// Each case must be refused by open() itself. For the garbled file that means trying to decode a
// picture, since its headers are intact and would pass.
TEST(MediaDecoderTest, UnusableFilesAreRefusedWithAReason) {
    TempDir dir;
    const VideoSpec spec{"good.avi", MediaCodec::Ffv1, "", 16, 8, 25, 4};
    const Status written = writeRgbVideo(dir / spec.name, spec);
    ASSERT_TRUE(written) << written.message();
    const std::string good = test::readBytes(dir / spec.name);

    // Width and height zero in both the main header and the picture header.
    std::string zeroSize = good;
    const std::size_t avih = findTag(zeroSize, "avih");
    // A chunk starts with a four-byte tag and a four-byte length, so its data begins at + 8. The
    // main header holds the width at offset 32 of its data and the height at 36.
    putLe32(zeroSize, avih + 8 + 32, 0);
    putLe32(zeroSize, avih + 8 + 36, 0);
    const std::size_t strf = findTag(zeroSize, "strf");
    // In the picture header the width follows the structure's own four-byte size, and the height
    // comes next.
    putLe32(zeroSize, strf + 8 + 4, 0);
    putLe32(zeroSize, strf + 8 + 8, 0);
    // A compressor nobody knows, in the stream header and the picture header.
    std::string unknownCodec = good;
    // The replacement has the same length, so chunk sizes still hold. The search can resume at the
    // same position because the new text contains no match.
    for (std::size_t at = unknownCodec.find("FFV1"); at != std::string::npos;
         at = unknownCodec.find("FFV1", at))
        unknownCodec.replace(at, 4, "QQZ9");

    // Every frame's compressed bytes overwritten: the container is whole, the pictures are not.
    std::string garbledFrames = good;
    // The index repeats the 00dc tag in its entries, so the walk over the frames has to stop here
    // or it would damage the index as well.
    const std::size_t index = findTag(good, "idx1");
    for (std::size_t at = good.find("00dc", findTag(good, "movi")); at < index;
         at = good.find("00dc", at + 8)) {
        // Lengths come from the untouched copy. Compressed data may contain the tag by chance,
        // with a meaningless length behind it, so the length is limited to what lies before the
        // index.
        const std::size_t length = std::min<std::size_t>(le32(good, at + 4), index - at - 8);
        for (std::size_t k = 0; k < length; ++k) garbledFrames[at + 8 + k] = static_cast<char>(0xff - k % 7);
    }

    // A fixed seed gives the same noise in every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(4096, '\0');
    for (char& c : noise) c = static_cast<char>(random());

    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty.avi", "", ""},
        {"noise.avi", noise, ""},
        {"notes.avi", "This is not a video, only a note about one.\n", ""},
        {"zero.avi", zeroSize, "size of 0 x 0"},
        {"unknown.avi", unknownCodec, "not known"},
        {"garbled.avi", garbledFrames, "decoded"},
        {"header-only.avi", good.substr(0, 200), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeBytes(dir / c.name, c.bytes);
        auto opened = MediaDecoder::open(dir / c.name);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().kind, ErrorKind::BadFormat);
        // Searching backwards from position 0 can match just at the start, which makes this a test
        // for a prefix.
        EXPECT_EQ(opened.message().rfind(unusableVideo, 0), 0u) << opened.message();
        // At least three characters must follow the fixed text, so a bare prefix with a separator
        // doesn't count as a reason.
        EXPECT_GT(opened.message().size(), std::string(unusableVideo).size() + 2) << opened.message();
        EXPECT_NE(opened.message().find(c.reason), std::string::npos) << opened.message();
    }

    auto missing = MediaDecoder::open(dir / "missing.avi");
    ASSERT_FALSE(missing);
    // A file that isn't there differs from a damaged one by its kind, while the message starts
    // with the same text.
    EXPECT_EQ(missing.error().kind, ErrorKind::FileOpen);
    EXPECT_EQ(missing.message().rfind(unusableVideo, 0), 0u) << missing.message();
}

// Half the file loses the later frames and the index behind them; seven bytes less leaves the
// frames whole and damages the end of the index. Opening may succeed or fail, but either outcome
// has conditions.
TEST(MediaDecoderTest, TruncatedVideoOpensOrFailsCleanlyAndEveryReadReturns) {
    TempDir dir;
    for (MediaCodec codec : {MediaCodec::Ffv1, MediaCodec::RawVideo}) {
        const VideoSpec spec{"whole.avi", codec, "", 32, 16, 25, 20};
        const Status written = writeRgbVideo(dir / spec.name, spec);
        ASSERT_TRUE(written) << written.message();
        const std::string whole = test::readBytes(dir / spec.name);
        for (std::size_t cut : {whole.size() / 2, whole.size() - 7}) {
            SCOPED_TRACE(cut);
            test::writeBytes(dir / "cut.avi", whole.substr(0, cut));
            auto opened = MediaDecoder::open(dir / "cut.avi");
            if (!opened) {
                EXPECT_EQ(opened.message().rfind(unusableVideo, 0), 0u) << opened.message();
                continue;
            }
            MediaDecoder& video = **opened;
            // Sized from what the decoder reports, since that is the size its reads are checked
            // against here.
            std::vector<std::uint8_t> red(std::size_t(video.width()) * std::size_t(video.height()));
            int good = 0;
            // Goes two indexes past the reported count. Each successful read adds one.
            for (int n = 0; n < video.frameCount() + 2; ++n) good += video.readRed(n, red).ok();
            // Goes back in steps of three, so the decoder has to seek in the damaged file as well
            // as read on.
            for (int n = video.frameCount() + 1; n >= 0; n -= 3) good += video.readRed(n, red).ok();
            EXPECT_GT(good, 0);
            // What is left of the file is read as written.
            ASSERT_TRUE(video.readRed(0, red));
            // Frame 0 lies before both cuts, so its pixels must be exact.
            EXPECT_EQ(red, redOf(rgbFrame(32, 16, 0)));
        }
    }
}

// A packet cut short in the middle of a raw video cannot be decoded: that frame gives an error
// and leaves the caller's pixels alone, and the frames around it still read.
TEST(MediaDecoderTest, FrameThatCannotBeDecodedFailsAloneAndTheDecoderCarriesOn) {
    TempDir dir;
    const VideoSpec spec{"raw.avi", MediaCodec::RawVideo, "", 16, 8, 25, 10};
    const Status written = writeRgbVideo(dir / spec.name, spec);
    ASSERT_TRUE(written) << written.message();
    std::string bytes = test::readBytes(dir / spec.name);
    // Frame 5's chunk and its index entry claim 64 bytes fewer than the frame holds.
    const std::size_t frameBytes = 16 * 8 * 3;
    std::size_t chunk = findTag(bytes, "movi");
    // Each search starts just past the previous tag, so six rounds end at the chunk of frame 5.
    for (int n = 0; n <= 5; ++n) chunk = findTag(bytes, "00dc", chunk + 4);
    ASSERT_EQ(le32(bytes, chunk + 4), frameBytes);
    // Changes the claimed length from 384 to 320 but removes no bytes, so the later frames stay at
    // the offsets the index gives.
    putLe32(bytes, chunk + 4, frameBytes - 64);
    // Index entries follow the eight bytes of tag and length. Each takes 16 bytes and has its
    // length at offset 12, so entry 5 starts 80 bytes in. Both lengths are changed so that they
    // agree whichever one is used.
    std::size_t entry = findTag(bytes, "idx1") + 8;
    entry += 5 * 16;
    ASSERT_EQ(le32(bytes, entry + 12), frameBytes);
    putLe32(bytes, entry + 12, frameBytes - 64);
    test::writeBytes(dir / "damaged.avi", bytes);

    auto video = openOrFail(dir / "damaged.avi");
    ASSERT_TRUE(video);
    std::vector<std::uint8_t> red(16 * 8);
    // The second pass returns from frame 9 to frame 3 and meets the damaged frame again, so the
    // error has to repeat and leave the decoder usable both times.
    for (int pass = 0; pass < 2; ++pass) {
        for (int n : {3, 4}) {
            ASSERT_TRUE(video->readRed(n, red)) << n;
            EXPECT_EQ(red, redOf(rgbFrame(16, 8, n)));
        }
        // Holds frame 4 from the loop above, so a failed read that wrote even part of frame 5
        // would show.
        const auto before = red;
        const Status damaged = video->readRed(5, red);
        ASSERT_FALSE(damaged);
        EXPECT_NE(damaged.message().find("Frame 5"), std::string::npos) << damaged.message();
        EXPECT_EQ(red, before);
        ASSERT_TRUE(video->readRed(9, red));
        EXPECT_EQ(red, redOf(rgbFrame(16, 8, 9)));
    }
}

// The part before the colon is also the name of a protocol or input kind in media libraries.
// Writing and reading must both take it as part of a file name, which needs a file system that
// allows colons.
TEST(MediaDecoderTest, NamesThatLookLikeProtocolsAreLocalFiles) {
    TempDir dir;
    for (const char* name : {"concat:x.avi", "http:x.avi", "pipe:0.avi"}) {
        SCOPED_TRACE(name);
        const VideoSpec spec{name, MediaCodec::RawVideo, "", 8, 4, 25, 2};
        const fs::path path = dir / name;
        const Status written = writeRgbVideo(path, spec);
        ASSERT_TRUE(written) << written.message();
        auto video = openOrFail(path);
        ASSERT_TRUE(video);
        std::vector<std::uint8_t> red(8 * 4);
        ASSERT_TRUE(video->readRed(1, red));
        EXPECT_EQ(red, redOf(rgbFrame(8, 4, 1)));
    }
}

TEST(MediaWriterTest, FileAppearsOnlyWhenFinishedAndBadInputIsRefused) {
    TempDir dir;
    {
        auto writer = MediaWriter::create(dir / "v.avi", 8, 4, 29.97, MediaCodec::Ffv1);
        ASSERT_TRUE(writer) << writer.message();
        ASSERT_TRUE((*writer)->writeRgbFrame(rgbFrame(8, 4, 0)));
        // 95 bytes where a frame needs 96. The refusal is checked on a writer that has already
        // accepted a frame.
        EXPECT_FALSE((*writer)->writeRgbFrame(std::vector<std::uint8_t>(8 * 4 * 3 - 1)));
        EXPECT_FALSE(fs::exists(dir / "v.avi"));
    }
    // Dropped unfinished: nothing is left behind, not even the temporary file.
    EXPECT_TRUE(fs::is_empty(dir.path()));

    EXPECT_FALSE(MediaWriter::create(dir / "v.avi", 0, 4, 25, MediaCodec::Ffv1));
    EXPECT_FALSE(MediaWriter::create(dir / "v.avi", 8, 4, 0, MediaCodec::Ffv1));
    // Not a number compares false with everything, so a plain test for a rate of zero or less
    // would let it through.
    EXPECT_FALSE(MediaWriter::create(dir / "v.avi", 8, 4, std::nan(""), MediaCodec::Ffv1));
    EXPECT_FALSE(MediaWriter::create(dir / "v.unknownext", 8, 4, 25, MediaCodec::Ffv1));
    EXPECT_FALSE(MediaWriter::create(dir / "v.avi", 8, 4, 25, MediaCodec::Ffv1, "no-such-format"));
    // Raw rgb24 in AVI would come back as bgr24.
    auto swapped = MediaWriter::create(dir / "v.avi", 8, 4, 25, MediaCodec::RawVideo, "rgb24");
    ASSERT_FALSE(swapped);
    EXPECT_EQ(swapped.error().kind, ErrorKind::Unsupported);
    EXPECT_FALSE(MediaWriter::create(dir / "missing-folder" / "v.avi", 8, 4, 25, MediaCodec::Ffv1));
    // One check for all the refused calls above: none of them may leave a file or create the
    // missing folder.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

} // namespace
} // namespace orv
