/*
 * Builds small SER files, either through SerWriter or as an encoded header followed by hand-made
 * bytes, and reads them back through FrameSource. Loading a frame fills the source's pixel buffer,
 * and sampleAt() then looks into that buffer, so a load has to come first. The buffer keeps its
 * content between loads, which decides what a frame cut off by the end of the file looks like. The
 * remaining tests check which headers are refused and that a failed opening doesn't disturb a
 * source already in use.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <limits>
#include <vector>

#include "base/ByteOrder.h"
#include "support/TestSupport.h"
#include "video/FrameSource.h"
#include "video/SerWriter.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Nothing is checked here, so tests can build headers with negative sizes or a frame count the
// data doesn't match. Fields not set keep the defaults of SerHeader.
SerHeader header(int width, int height, int depth, int frames) {
    SerHeader h;
    h.fileId = "LUCAM-RECORDER";
    h.imageWidth = width;
    h.imageHeight = height;
    h.pixelDepthPerPlane = depth;
    h.frameCount = frames;
    return h;
}

// Sample value that identifies frame n and position i, so any misplaced read shows.
std::uint8_t patternByte(int n, std::size_t i) {
    // The pattern repeats every 251 bytes, which fits neither a row of 640 nor a power of two, so
    // a wrong row or offset doesn't land on equal values. Byte 21 of frame 2 is (2751 + 34) % 251
    // = 24.
    return static_cast<std::uint8_t>((i * 131 + std::size_t(n) * 17) % 251);
}

// Writes exactly framesToWrite frames, whatever count the header claims, and returns the path so
// that a call can be used where the path is needed.
fs::path writeSer(const fs::path& path, const SerHeader& h, int framesToWrite) {
    SerWriter writer(path, h);
    EXPECT_TRUE(writer.open());
    std::vector<std::uint8_t> frame(writer.frameBytes());
    for (int n = 0; n < framesToWrite; ++n) {
        for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = patternByte(n, i);
        EXPECT_TRUE(writer.appendFrame(frame));
    }
    EXPECT_TRUE(writer.finish());
    return path;
}

// Gives just the encoded header, so a test can append any amount of data, including too little.
std::string rawHeader(const SerHeader& h) {
    std::array<std::uint8_t, serHeaderBytes> b{};
    encodeSerHeader(h, b.data());
    return std::string(b.begin(), b.end());
}

TEST(SerReaderTest, FramesAreFoundAtTheirOffsetsAtBothDepths) {
    TempDir dir;
    for (int depth : {8, 16}) {
        auto path = writeSer(dir / ("v" + std::to_string(depth) + ".ser"), header(640, 480, depth, 11), 11);
        auto source = FrameSource::openSer(path);
        ASSERT_TRUE(source) << source.message();
        // Ten frames of 640 x 480 = 307200 samples plus the 178-byte header: 3072000 + 178 at one
        // byte per sample, 6144000 + 178 at two.
        const std::uint64_t expectedOffset = depth == 8 ? 3'072'178 : 6'144'178;
        EXPECT_EQ(source->frameOffset(10), expectedOffset);
        EXPECT_EQ(source->frameBytes, 640 * 480 * depth / 8);
        ASSERT_TRUE(source->loadFramePixels(10));
        for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {17, 233}, {639, 479}}) {
            // At 16 bits sample k takes bytes 2k and 2k + 1 with the low byte first, so the
            // expected value is put together from two pattern bytes.
            std::size_t k = std::size_t(y) * 640 + std::size_t(x);
            std::uint16_t expected =
                depth == 8 ? patternByte(10, k)
                           : std::uint16_t(patternByte(10, 2 * k) + 256 * patternByte(10, 2 * k + 1));
            EXPECT_EQ(source->sampleAt(x, y), expected) << depth << " bits at " << x << "," << y;
        }
    }
}

TEST(SerReaderTest, SixteenBitSamplesAreLowByteFirstWhateverTheHeaderSays) {
    TempDir dir;
    for (int littleEndian : {0, 1}) {
        SerHeader h = header(2, 1, 16, 1);
        h.littleEndian = littleEndian;
        // The explicit length keeps the final zero byte, at which a plain C string would end. The
        // bytes 34 12 make 0x1234 = 4660; read high byte first they would make 13330.
        test::writeBytes(dir / "le.ser", rawHeader(h) + std::string("\x34\x12\xff\x00", 4));
        auto source = FrameSource::openSer(dir / "le.ser");
        ASSERT_TRUE(source) << source.message();
        ASSERT_TRUE(source->loadFramePixels(0));
        EXPECT_EQ(source->sampleAt(0, 0), 4660);
        EXPECT_EQ(source->sampleAt(1, 0), 255);
    }
}

TEST(SerReaderTest, HeaderFieldsAndEmbeddedStampAreReadAsStored) {
    TempDir dir;
    // A frame of 4 x 2 bytes is exactly as long as a stamp, so the eight bytes appended second are
    // the whole of frame 1.
    SerHeader h = header(4, 2, 8, 2);
    h.observer = std::string("Ann\0\xe9", 5); // bytes kept as stored, zero and Latin-1 included
    h.colorId = 8;
    h.startTimeUtc = 638452388962500000;
    const std::string stamped("\xa0\xfd\x1b\xaa\x10\x3d\xdc\x08", 8);
    test::writeBytes(dir / "s.ser", rawHeader(h) + std::string(8, '\0') + stamped);
    auto source = FrameSource::openSer(dir / "s.ser");
    ASSERT_TRUE(source) << source.message();
    EXPECT_EQ(source->serHeader.fileId, std::string("LUCAM-RECORDER"));
    // The stored field has a fixed width of 40 bytes and comes back at full length, so the five
    // bytes set above are compared separately.
    EXPECT_EQ(source->serHeader.observer.size(), 40u);
    EXPECT_EQ(source->serHeader.observer.substr(0, 5), std::string("Ann\0\xe9", 5));
    EXPECT_EQ(source->serHeader.colorId, 8);
    EXPECT_EQ(source->serHeader.startTimeUtc, 638452388962500000);
    EXPECT_EQ(source->videoFolder, dir.path());

    // Loads frame 1 itself; no loadFramePixels() call is needed before it.
    auto stamp = source->readFrameStamp(1);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(*stamp, 638452388962500000);
    EXPECT_EQ(source->pixelBuffer[7], 0x08); // the buffer holds frame 1 afterwards
    auto all = source->readAllStamps();
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ((*all)[1], *stamp);
}

TEST(SerReaderTest, FramesCutOffByTheEndOfTheFileKeepThePreviousBytes) {
    TempDir dir;
    // Header says 4 frames of 8 bytes; the file holds 2 whole frames and 3 bytes of the third.
    std::string data = rawHeader(header(8, 1, 8, 4));
    data += std::string(8, '\x11') + std::string(8, '\x22') + std::string(3, '\x33');
    test::writeBytes(dir / "cut.ser", data);
    auto source = FrameSource::openSer(dir / "cut.ser");
    ASSERT_TRUE(source) << source.message();

    ASSERT_TRUE(source->loadFramePixels(1));
    // Succeeds although just three bytes are left. The buffer then holds 33 33 33 followed by five
    // bytes of 22 from frame 1, so the order of these loads matters.
    ASSERT_TRUE(source->loadFramePixels(2));
    EXPECT_EQ(source->sampleAt(2, 0), 0x33);
    EXPECT_EQ(source->sampleAt(3, 0), 0x22); // beyond the end: frame 1's byte stays
    ASSERT_TRUE(source->loadFramePixels(3)); // wholly missing: everything stays
    EXPECT_EQ(source->sampleAt(0, 0), 0x33);
    EXPECT_EQ(source->sampleAt(7, 0), 0x22);

    // Index 4 is outside the header's count and is an error, whereas frame 3 is within the count
    // and merely missing from the file.
    EXPECT_FALSE(source->loadFramePixels(4));

    // Reading only the stamps gives what loading every frame in turn gives, cut frames included.
    for (int start : {0, 1, 3}) {
        FrameSource fromFull = *source;
        ASSERT_TRUE(fromFull.loadFramePixels(start));
        // Copied after the load so that both sources start with the same buffer, since a cut
        // frame's stamp includes bytes left from earlier loads.
        FrameSource fromStamps = fromFull;
        auto quick = fromStamps.readAllStamps();
        ASSERT_TRUE(quick);
        // Has to run in ascending order: frame 2 takes its last five bytes from frame 1, and frame
        // 3 repeats what frame 2 left.
        for (int n = 0; n < 4; ++n) EXPECT_EQ((*quick)[n], *fromFull.readFrameStamp(n)) << "frame " << n;
    }
}

TEST(SerReaderTest, HostileHeadersAreRefusedWithAClearMessage) {
    TempDir dir;
    struct Case {
        const char* what;
        SerHeader h;
        std::size_t dataBytes;
        ErrorKind kind;
    };
    const int maxInt = std::numeric_limits<std::int32_t>::max();
    // Several sizes sit at a limit. 40000 x 40000 x 2 is 3.2 billion bytes, and 65536 x 65536 is
    // 2^32, which becomes 0 in 32 bits. 46340 x 46340 is 2147395600, just under 2^31, so it has to
    // be refused for its missing data. The last case has 31 of the 32 bytes its frame needs.
    const Case cases[] = {
        {"zero width", header(0, 480, 8, 1), 100, ErrorKind::BadFormat},
        {"negative height", header(640, -480, 8, 1), 100, ErrorKind::BadFormat},
        {"12 bits", header(4, 4, 12, 1), 32, ErrorKind::Unsupported},
        {"24 bits", header(4, 4, 24, 1), 48, ErrorKind::Unsupported},
        {"frame over 2 GiB", header(40000, 40000, 16, 1), 100, ErrorKind::BadFormat},
        {"width x height wraps 32 bits", header(65536, 65536, 8, 1), 100, ErrorKind::BadFormat},
        {"no frames", header(4, 4, 8, 0), 16, ErrorKind::BadFormat},
        {"negative frame count", header(4, 4, 8, -3), 16, ErrorKind::BadFormat},
        {"frame count far beyond the file", header(4, 4, 8, 1000), 32, ErrorKind::BadFormat},
        {"largest frame count", header(4, 4, 8, maxInt), 32, ErrorKind::BadFormat},
        // Every frame is loaded whole: a header must not make a few bytes cost 2 GiB.
        {"largest frame in a tiny file", header(46340, 46340, 8, 1), 10, ErrorKind::BadFormat},
        {"only frame cut short", header(4, 4, 16, 1), 31, ErrorKind::BadFormat},
    };
    for (const Case& c : cases) {
        fs::path path = dir / "bad.ser";
        test::writeBytes(path, rawHeader(c.h) + std::string(c.dataBytes, '\0'));
        auto source = FrameSource::openSer(path);
        ASSERT_FALSE(source) << c.what;
        EXPECT_EQ(source.error().kind, c.kind) << c.what;
        EXPECT_NE(source.message().find("bad.ser"), std::string::npos) << c.what << ": " << source.message();
    }

    // One byte less than a header; the message must name the size that was needed.
    test::writeBytes(dir / "short.ser", std::string(177, 'x'));
    auto shortFile = FrameSource::openSer(dir / "short.ser");
    ASSERT_FALSE(shortFile);
    EXPECT_NE(shortFile.message().find("178"), std::string::npos) << shortFile.message();

    auto missing = FrameSource::openSer(dir / "absent.ser");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, ErrorKind::FileOpen);
}

TEST(SerReaderTest, AFailedOpeningLeavesTheOpenVideoUsableAndHoldsNoHandles) {
    TempDir dir;
    auto good = writeSer(dir / "good.ser", header(16, 8, 8, 3), 3);
    test::writeBytes(dir / "bad.ser", rawHeader(header(16, 8, 8, 999999)));

    // Counts this process's open descriptors through /proc, so it needs Linux. The directory
    // iterator holds one itself, which adds the same to both counts.
    auto fdCount = [] {
        std::size_t n = 0;
        for ([[maybe_unused]] auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
        return n;
    };
    FrameSource current = *FrameSource::openSer(good);
    // Taken after the good video is opened, so any descriptor it holds is part of the baseline.
    const std::size_t before = fdCount();
    // The opening fails, so the assignment is skipped. The failed result is gone when this
    // statement ends, before the second count.
    if (auto next = FrameSource::openSer(dir / "bad.ser")) current = std::move(*next);
    ASSERT_TRUE(current.loadFramePixels(2));
    EXPECT_EQ(current.videoPath, good);
    // Position 21 is row 1 of a 16-pixel-wide picture plus 5.
    EXPECT_EQ(current.sampleAt(5, 1), patternByte(2, 21));
    ASSERT_TRUE(current.readAllStamps());
    EXPECT_EQ(fdCount(), before);
}

} // namespace
} // namespace orv
