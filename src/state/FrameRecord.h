#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "state/TimeParts.h"
#include "video/TickTime.h"

namespace orv {

// What one object measured on one frame (136 bytes in the result file). All fields zero means
// the object was not measured on that frame.
struct ObjectFrameResult {
    std::int32_t x = 0;
    std::int32_t y = 0;
    double xd = 0;
    double yd = 0;
    double netSignal = 0;
    double psfFlux = 0;
    double psfWidth = 0;
    double psfAmplitude = 0;
    double backgroundMean = 0;
    double apertureSum = 0;
    double backgroundSum = 0;
    double amplitudeFactor = 0;
    std::int32_t apertureRadius = 0;
    std::int32_t apertureCount = 0;
    std::int32_t innerRadius = 0;
    std::int32_t outerRadius = 0;
    std::int32_t backgroundCount = 0;
    std::int32_t limbSin100 = 0;
    std::int32_t limbCos100 = 0;
    std::int32_t limbAngle = 0;
    std::int32_t limbHalfWidth = 0;
    std::int32_t innerRadiusShown = 0;
    std::int32_t backgroundShape = 0;
    std::array<std::uint8_t, 4> reserved{};
};

static_assert(sizeof(ObjectFrameResult) == 136);
static_assert(offsetof(ObjectFrameResult, xd) == 8);
static_assert(offsetof(ObjectFrameResult, netSignal) == 24);
static_assert(offsetof(ObjectFrameResult, psfFlux) == 32);
static_assert(offsetof(ObjectFrameResult, psfWidth) == 40);
static_assert(offsetof(ObjectFrameResult, psfAmplitude) == 48);
static_assert(offsetof(ObjectFrameResult, backgroundMean) == 56);
static_assert(offsetof(ObjectFrameResult, apertureSum) == 64);
static_assert(offsetof(ObjectFrameResult, backgroundSum) == 72);
static_assert(offsetof(ObjectFrameResult, amplitudeFactor) == 80);
static_assert(offsetof(ObjectFrameResult, apertureRadius) == 88);
static_assert(offsetof(ObjectFrameResult, backgroundCount) == 104);
static_assert(offsetof(ObjectFrameResult, limbAngle) == 116);
static_assert(offsetof(ObjectFrameResult, innerRadiusShown) == 124);
static_assert(offsetof(ObjectFrameResult, backgroundShape) == 128);
static_assert(offsetof(ObjectFrameResult, reserved) == 132);

// Why a frame's own stamp was left out of the frame timing.
enum StampFault : std::uint8_t {
    StampUsable = 0,
    StampNotATime = 1,     // outside year 1 .. 9999, or no stamp could be reckoned for the frame
    StampOutOfStep = 2,    // a time, but it disagrees with the stamps of the neighbouring frames
};

// Slots 1..10 belong to the measurement objects; 11..14 hold the cloud-correction copies.
inline constexpr int frameObjectSlots = 14;

// Everything the program knows about one frame (2240 bytes in the result file). The in-memory
// layout matches the file layout, but files are always read and written through the codec below.
struct FrameRecord {
    std::int32_t frameIndex = 0;
    std::int32_t sequenceNumber = 0;
    TickTime stampTime = 0;
    std::int64_t stampInterval = 0;
    std::uint8_t dropFlag = 0;
    std::uint8_t stampFault = 0; // a StampFault: whether the frame's own stamp could be used
    std::array<std::uint8_t, 6> reserved1{};
    TickTime sequenceTime = 0;
    TickTime exposureEndTime = 0;
    TickTime exposureStartTime = 0;
    TickTime exposureMidTime = 0;
    TickTime stampCopyTime = 0;
    TimeParts stampParts;
    TimeParts startParts;
    TimeParts midParts;
    TimeParts copyParts;
    std::array<std::uint8_t, 96> reserved2{};
    double ledBrightness = 0;
    double ledLevel = 0;
    std::uint8_t ledFlash = 0;
    std::uint8_t ledFlag2 = 0;
    std::uint8_t inFitRange = 0;
    std::uint8_t inPreRange = 0;
    std::uint8_t inPostRange = 0;
    std::uint8_t inFitWindow = 0;
    std::uint8_t ledSelected = 0;
    std::uint8_t measured = 0;
    std::int32_t graphX = 0;
    std::int32_t graphY = 0;
    std::array<std::uint8_t, 8> reserved3{};
    std::array<ObjectFrameResult, frameObjectSlots> objects{};

    // Object k = 1..14.
    ObjectFrameResult& object(int k) { return objects[static_cast<std::size_t>(k - 1)]; }
    const ObjectFrameResult& object(int k) const { return objects[static_cast<std::size_t>(k - 1)]; }
};

static_assert(sizeof(FrameRecord) == 2240);
static_assert(offsetof(FrameRecord, sequenceNumber) == 4);
static_assert(offsetof(FrameRecord, stampTime) == 8);
static_assert(offsetof(FrameRecord, stampInterval) == 16);
static_assert(offsetof(FrameRecord, dropFlag) == 24);
static_assert(offsetof(FrameRecord, stampFault) == 25);
static_assert(offsetof(FrameRecord, sequenceTime) == 32);
static_assert(offsetof(FrameRecord, exposureEndTime) == 40);
static_assert(offsetof(FrameRecord, exposureStartTime) == 48);
static_assert(offsetof(FrameRecord, exposureMidTime) == 56);
static_assert(offsetof(FrameRecord, stampCopyTime) == 64);
static_assert(offsetof(FrameRecord, stampParts) == 72);
static_assert(offsetof(FrameRecord, startParts) == 104);
static_assert(offsetof(FrameRecord, midParts) == 136);
static_assert(offsetof(FrameRecord, copyParts) == 168);
static_assert(offsetof(FrameRecord, reserved2) == 200);
static_assert(offsetof(FrameRecord, ledBrightness) == 296);
static_assert(offsetof(FrameRecord, ledLevel) == 304);
static_assert(offsetof(FrameRecord, ledFlash) == 312);
static_assert(offsetof(FrameRecord, measured) == 319);
static_assert(offsetof(FrameRecord, graphX) == 320);
static_assert(offsetof(FrameRecord, graphY) == 324);
static_assert(offsetof(FrameRecord, reserved3) == 328);
static_assert(offsetof(FrameRecord, objects) == 336);

inline constexpr std::size_t frameRecordBytes = 2240;
inline constexpr std::size_t objectFrameResultBytes = 136;

// Little-endian codecs, field by field; reserved bytes are carried through unchanged.
void encodeFrameRecord(const FrameRecord& record, std::span<std::uint8_t, frameRecordBytes> out);
FrameRecord decodeFrameRecord(std::span<const std::uint8_t, frameRecordBytes> in);
void encodeObjectFrameResult(const ObjectFrameResult& result,
                             std::span<std::uint8_t, objectFrameResultBytes> out);
ObjectFrameResult decodeObjectFrameResult(std::span<const std::uint8_t, objectFrameResultBytes> in);

} // namespace orv
