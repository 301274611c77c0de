/*
 * Checks the byte layout of a FrameRecord in both directions: raw bytes must survive decoding and
 * encoding unchanged, and named fields must land at fixed little-endian offsets. The two tests
 * complement each other, since an offset that is wrong in decoder and encoder alike would pass the
 * round trip and fail the offset checks.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

#include "base/ByteOrder.h"
#include "state/FrameRecord.h"

namespace orv {
namespace {

using Bytes = std::array<std::uint8_t, frameRecordBytes>;

// The seed makes a failing image reproducible; the low eight bits of each draw become one byte.
Bytes randomBytes(unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b;
    for (auto& v : b) v = static_cast<std::uint8_t>(rng());
    return b;
}

TEST(FrameRecordTest, AnyByteImageRoundTripsBitIdentically) {
    // Random images cover reserved bytes, slots 11..14 and doubles that are NaNs with payloads.
    for (unsigned seed = 1; seed <= 50; ++seed) {
        Bytes in = randomBytes(seed);
        FrameRecord record = decodeFrameRecord(in);
        Bytes out{};
        encodeFrameRecord(record, out);
        // The comparison is on bytes because a NaN is unequal to itself, so comparing the doubles
        // would fail even on an intact record.
        ASSERT_EQ(0, std::memcmp(in.data(), out.data(), in.size())) << "seed " << seed;
    }
}

TEST(FrameRecordTest, FieldsLandAtTheirFileOffsetsLittleEndian) {
    FrameRecord r;
    r.frameIndex = 0x01020304;
    r.sequenceNumber = -1;
    r.stampTime = 638452388962500000;
    r.dropFlag = 1;
    r.exposureStartTime = 0x1122334455667788;
    r.startParts.year = 2024;
    r.startParts.seconds = 56.25;
    r.copyParts.minute = 34;
    r.ledBrightness = 1.5;
    r.measured = 1;
    r.graphY = -7;
    r.object(1).psfWidth = 2.5;
    r.object(1).backgroundShape = 2;
    r.object(14).x = 99;

    Bytes b{};
    encodeFrameRecord(r, b);
    EXPECT_EQ(b[0], 0x04);
    EXPECT_EQ(b[3], 0x01);
    EXPECT_EQ(loadLeI32(&b[4]), -1);
    EXPECT_EQ(loadLeI64(&b[8]), 638452388962500000);
    EXPECT_EQ(b[24], 1);
    EXPECT_EQ(b[48], 0x88);
    EXPECT_EQ(b[55], 0x11);
    EXPECT_EQ(loadLeI32(&b[104]), 2024);
    EXPECT_EQ(loadLeF64(&b[104 + 24]), 56.25);
    EXPECT_EQ(loadLeI32(&b[168 + 16]), 34);
    EXPECT_EQ(loadLeF64(&b[296]), 1.5);
    EXPECT_EQ(b[319], 1);
    EXPECT_EQ(loadLeI32(&b[324]), -7);
    // Object slots are numbered from 1, start at byte 336 and are 136 bytes apart, so slot 14
    // begins at 336 + 13 * 136 = 2104.
    EXPECT_EQ(loadLeF64(&b[336 + 40]), 2.5);
    EXPECT_EQ(loadLeI32(&b[336 + 128]), 2);
    EXPECT_EQ(loadLeI32(&b[336 + 13 * 136]), 99);

    // Everything not set above, reserved bytes included, is zero.
    FrameRecord zero;
    Bytes z{};
    encodeFrameRecord(zero, z);
    for (std::size_t i = 0; i < z.size(); ++i) ASSERT_EQ(z[i], 0) << "byte " << i;
}

} // namespace
} // namespace orv
