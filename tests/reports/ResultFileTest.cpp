/*
 * Checks the binary result file at three levels: single name fields, the 1672-byte header as raw
 * bytes, and whole files on disk. One sample header feeds the layout, round-trip, refusal and
 * failed-save tests, so its run has to fit the three frames it announces. Corrupt files are made
 * by patching a good one at fixed offsets, which ties the refusal test to the offsets the layout
 * test pins down. The failed-save test changes process-wide settings and puts them back before it
 * checks the outcome.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

#include "base/ByteOrder.h"
#include "reports/ResultFile.h"
#include "support/TestSupport.h"

namespace orv {
namespace {

// The reserved fields get nonzero values too, so dropping them in a round trip breaks equality.
// The run 0 to 2 lies within the 3 frames, which lets a patched copy be wrong in the patched field
// alone.
ResultFileHeader sampleHeader() {
    ResultFileHeader h;
    h.recordCount = 3;
    h.videoName = resultVideoNameField("occ.ser");
    PredictionEvent e;
    e.starName.set("TYC 1234-5678-1");
    e.timeState = 2;
    h.selectedEvent = encodePredictionEvent(e);
    h.graphSnapshot.fill(0x5A);
    h.eventFrame = 1;
    h.runStart = 0;
    h.runCentre = 1;
    h.runEnd = 2;
    h.runCount = 3;
    h.reservedWord = -7;
    h.rawIntervalMs = 33.5;
    h.fittedIntervalMs = 33.3667;
    h.correctedIntervalMs = 33.3666;
    h.reservedByte = 9;
    h.eventFrameTime = 638452388993453649;
    return h;
}

// Looks at literal offsets before decoding, because an encoder and decoder sharing one mistake
// would still agree with each other.
TEST(ResultFileTest, TheHeaderLiesAtItsOffsetsAndDecodesBackToItself) {
    const ResultFileHeader h = sampleHeader();
    const ResultHeaderBytes b = encodeResultHeader(h);
    EXPECT_EQ(loadLeI32(&b[0]), 3);
    EXPECT_EQ(std::string(b.begin() + 4, b.begin() + 11), "occ.ser");
    EXPECT_EQ(b[11], ' ');
    EXPECT_EQ(b[103], ' ');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[104 + 216])), "TYC 1234-5678-1");
    EXPECT_EQ(loadLeI32(&b[104 + 1400]), 2); // TimeState inside the event, file offset 1504
    EXPECT_EQ(b[1512], 0x5A);
    EXPECT_EQ(b[1599], 0x5A);
    // In file order from 1600: event frame, run start, centre, end, count, reserved word. Run
    // start is thus at 1604 and run end at 1612, the offsets patched in the refusal test.
    const std::int32_t run[] = {1, 0, 1, 2, 3, -7};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(loadLeI32(&b[1600 + 4 * std::size_t(i)]), run[i]) << i;
    for (std::size_t i = 1624; i < 1632; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(loadLeF64(&b[1632]), 33.5);
    EXPECT_EQ(loadLeF64(&b[1640]), 33.3667);
    EXPECT_EQ(loadLeF64(&b[1648]), 33.3666);
    EXPECT_EQ(b[1656], 9);
    // Seven zero bytes follow the single byte at 1656, so the 64-bit time starts at 1664, a
    // multiple of 8.
    for (std::size_t i = 1657; i < 1664; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(loadLeI64(&b[1664]), 638452388993453649);
    EXPECT_EQ(decodeResultHeader(b), h);
}

TEST(ResultFileTest, TheVideoNameIsPaddedCutAndReadBackWithoutTrailingSpaces) {
    const std::string hundred(100, 'a');
    struct Case {
        std::string stored, readBack;
    };
    const Case cases[] = {
        {"occ.ser", "occ.ser"},
        {hundred, hundred},
        {hundred + "b", hundred},  // a longer name is cut after 100 characters
        {"occ.ser   ", "occ.ser"}, // trailing spaces are lost
        {" lead.ser", " lead.ser"},
        {"", ""},
    };
    for (const Case& c : cases) {
        const ResultVideoName field = resultVideoNameField(c.stored);
        EXPECT_EQ(resultVideoNameText(field), c.readBack) << c.stored;
        // A short name has to be filled with spaces up to its last byte, index 99. Names of 100
        // characters or more leave no room for padding.
        if (c.stored.size() < 100) {
            EXPECT_EQ(field[99], ' ') << c.stored;
        }
    }
}

// Both kinds of slash separate folders and only the last part counts. If that part is empty, a
// single dot or two dots, the name is refused, as is one with a zero byte inside. That last case
// passes its length of 8 because a string built from the bare literal would end after "occ".
TEST(ResultFileTest, AStoredNameIsReducedToAPlainFileNameOrRefused) {
    struct Case {
        std::string stored;
        std::string plain; // empty: refused
    };
    const Case cases[] = {
        {"occ.ser", "occ.ser"},
        {"../../etc/passwd", "passwd"},
        {"C:\\Videos\\occ.ser", "occ.ser"},
        {"/abs/path/occ.ser", "occ.ser"},
        {"..", ""},
        {".", ""},
        {"", ""},
        {"folder/", ""},
        {"a/..", ""},
        {std::string("occ\0.ser", 8), ""},
    };
    for (const Case& c : cases) {
        auto plain = plainVideoName(c.stored);
        if (c.plain.empty()) {
            EXPECT_FALSE(plain) << c.stored;
        } else {
            ASSERT_TRUE(plain) << c.stored;
            EXPECT_EQ(*plain, c.plain);
        }
    }
    // Only the last extension is replaced; the earlier dot stays part of the name.
    EXPECT_EQ(defaultResultName("/data/2024/occ.lunar.ser"), "occ.lunar.ovx");
}

TEST(ResultFileTest, RecordsAreWrittenAndReadBackBitForBit) {
    test::TempDir dir;
    std::vector<FrameRecord> records(3);
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].frameIndex = std::int32_t(i);
        records[i].stampTime = 638452388962500000 + std::int64_t(i) * 333667;
        // Reserved bytes are set as well, and the later memcmp covers whole records, so a writer
        // that skipped fields without a known use would fail here.
        records[i].reserved2[5] = std::uint8_t(i + 1);
        records[i].object(1).netSignal = 1000.25 + double(i);
        records[i].object(14).reserved[3] = 0xEE;
    }
    const ResultFileHeader h = sampleHeader();
    ASSERT_TRUE(writeResultFile(dir / "r.ovx", h, records));
    EXPECT_EQ(test::readBytes(dir / "r.ovx").size(), 1672u + 3 * 2240);
    auto back = readResultHeader(dir / "r.ovx");
    ASSERT_TRUE(back) << back.message();
    EXPECT_EQ(*back, h);
    std::vector<FrameRecord> read(3);
    ASSERT_TRUE(readResultRecords(dir / "r.ovx", *back, read));
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(std::memcmp(&read[i], &records[i], sizeof(FrameRecord)), 0) << i;
}

// Every file below is refused before anything is read past its header, with the reason.
TEST(ResultFileTest, FilesThatDoNotHoldWhatTheirHeaderSaysAreRefused) {
    test::TempDir dir;
    // EXPECT is used inside the lambda because ASSERT returns without a value, which does not
    // compile where a string is returned.
    const std::string good = [&] {
        std::vector<FrameRecord> records(3);
        EXPECT_TRUE(writeResultFile(dir / "good.ovx", sampleHeader(), records));
        return test::readBytes(dir / "good.ovx");
    }();
    // Patches one integer in a copy and keeps the size, so a refusal comes from the value and not
    // from a truncated file.
    const auto withInt = [&](std::size_t offset, std::int32_t v) {
        std::string s = good;
        storeLeI32(reinterpret_cast<std::uint8_t*>(s.data()) + offset, v);
        return s;
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // The size must match the frame count exactly, in both directions. The huge count would need
    // about 4.8 TB (2147483647 x 2240 bytes), more than 32-bit arithmetic can hold. Run end 3 is
    // one past the last of frames 0 to 2.
    const Case cases[] = {
        {"empty", "", "shorter than the 1672-byte header"},
        {"half a header", good.substr(0, 800), "shorter than the 1672-byte header"},
        {"a record short", good.substr(0, good.size() - 2240), "the file has"},
        {"a byte short", good.substr(0, good.size() - 1), "the file has"},
        {"a byte over", good + "x", "the file has"},
        {"no frames", withInt(0, 0), "gives 0 frames"},
        {"negative frames", withInt(0, -5), "gives -5 frames"},
        {"huge frame count", withInt(0, 0x7fffffff), "the file has"},
        {"run ends past the frames", withInt(1612, 3), "does not lie within"},
        {"run starts before frame 0", withInt(1604, -1), "does not lie within"},
        {"event frame outside", withInt(1600, 9), "does not lie within"},
        {"unknown time state", withInt(1504, 3), "time state 3"},
    };
    for (const Case& c : cases) {
        test::writeBytes(dir / "bad.ovx", c.bytes);
        auto read = readResultHeader(dir / "bad.ovx");
        ASSERT_FALSE(read) << c.what;
        EXPECT_NE(read.message().find(c.reason), std::string::npos) << c.what << ": " << read.message();
    }
    // A run that ends before it starts.
    std::string backwards = withInt(1604, 2);
    storeLeI32(reinterpret_cast<std::uint8_t*>(backwards.data()) + 1612, 1);
    test::writeBytes(dir / "bad.ovx", backwards);
    EXPECT_FALSE(readResultHeader(dir / "bad.ovx"));
}

// A save goes to a temporary file first: when the disk refuses it, the earlier result stays.
TEST(ResultFileTest, ASaveThatFailsLeavesTheEarlierFileAsItWas) {
    test::TempDir dir;
    std::vector<FrameRecord> records(2);
    ASSERT_TRUE(writeResultFile(dir / "r.ovx", sampleHeader(), std::span(records).first(1)));
    const std::string earlier = test::readBytes(dir / "r.ovx");

    // Files may not grow past 4 KiB for the next write: the 1672 + 2 x 2240 bytes cannot be written.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Only the soft limit is lowered; with the hard limit unchanged, the process may raise it
    // again afterwards. The header and one record take 3912 bytes and fit under 4096, so the limit
    // is reached inside the second record. SIGXFSZ is ignored because its default action would end
    // the test process instead of letting the write fail.
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ResultFileHeader h = sampleHeader();
    h.recordCount = 2;
    // The status is kept and checked only after the limit and signal are restored, so later file
    // writes in this process are not affected.
    const Status saved = writeResultFile(dir / "r.ovx", h, records);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_FALSE(saved);
    EXPECT_EQ(test::readBytes(dir / "r.ovx"), earlier);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1u) << "the temporary file is left behind";
}

} // namespace
} // namespace orv
