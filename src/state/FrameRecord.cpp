/*
 * Converts frame records and object results to and from byte blocks of fixed size. Each public
 * function wraps its span in an Encoder or Decoder and passes it to a field list, and the frame
 * list calls the time and object lists for its nested parts. No call names an offset, so the order
 * of the calls is the file format: moving, adding or dropping one shifts everything after it.
 */
#include "state/FrameRecord.h"

#include "base/ByteOrder.h"

namespace orv {

namespace {

// One description of each layout drives both directions, so encoder and decoder cannot disagree.
template <class Io, class Parts> void timePartsFields(Io& io, Parts& p) {
    io.i32(p.year);
    io.i32(p.month);
    io.i32(p.day);
    io.i32(p.hour);
    io.i32(p.minute);
    // These 4 bytes lie between minute and seconds and bring seconds to offset 24 of the 32.
    io.raw(p.reserved);
    io.f64(p.seconds);
}

// R is deduced const when encoding and mutable when decoding. The sizes add up to the block: 2 x 4
// + 10 x 8 + 11 x 4 + 4 = 136 bytes.
template <class Io, class R> void objectFields(Io& io, R& r) {
    io.i32(r.x);
    io.i32(r.y);
    io.f64(r.xd);
    io.f64(r.yd);
    io.f64(r.netSignal);
    io.f64(r.psfFlux);
    io.f64(r.psfWidth);
    io.f64(r.psfAmplitude);
    io.f64(r.backgroundMean);
    io.f64(r.apertureSum);
    io.f64(r.backgroundSum);
    io.f64(r.amplitudeFactor);
    io.i32(r.apertureRadius);
    io.i32(r.apertureCount);
    io.i32(r.innerRadius);
    io.i32(r.outerRadius);
    io.i32(r.backgroundCount);
    io.i32(r.limbSin100);
    io.i32(r.limbCos100);
    io.i32(r.limbAngle);
    io.i32(r.limbHalfWidth);
    io.i32(r.innerRadiusShown);
    io.i32(r.backgroundShape);
    io.raw(r.reserved);
}

template <class Io, class F> void frameFields(Io& io, F& f) {
    io.i32(f.frameIndex);
    io.i32(f.sequenceNumber);
    io.i64(f.stampTime);
    io.i64(f.stampInterval);
    io.u8(f.dropFlag);
    io.u8(f.stampFault);
    io.raw(f.reserved1);
    io.i64(f.sequenceTime);
    io.i64(f.exposureEndTime);
    io.i64(f.exposureStartTime);
    io.i64(f.exposureMidTime);
    io.i64(f.stampCopyTime);
    timePartsFields(io, f.stampParts);
    timePartsFields(io, f.startParts);
    timePartsFields(io, f.midParts);
    timePartsFields(io, f.copyParts);
    io.raw(f.reserved2);
    io.f64(f.ledBrightness);
    io.f64(f.ledLevel);
    io.u8(f.ledFlash);
    io.u8(f.ledFlag2);
    io.u8(f.inFitRange);
    io.u8(f.inPreRange);
    io.u8(f.inPostRange);
    io.u8(f.inFitWindow);
    io.u8(f.ledSelected);
    io.u8(f.measured);
    io.i32(f.graphX);
    io.i32(f.graphY);
    io.raw(f.reserved3);
    // The fields above take 336 bytes, and 14 slots of 136 bytes bring the record to 2240.
    for (auto& object : f.objects) objectFields(io, object);
}

// Adapters that give ByteReader/ByteWriter one call shape for both directions.
struct Decoder {
    // The methods take the field by reference so that the value read lands in the record. Those of
    // Encoder take values or const references, which lets the same field lists run over a const
    // record.
    ByteReader in;
    void i32(std::int32_t& v) { v = in.i32(); }
    void i64(std::int64_t& v) { v = in.i64(); }
    void f64(double& v) { v = in.f64(); }
    void u8(std::uint8_t& v) { v = in.u8(); }
    template <std::size_t N> void raw(std::array<std::uint8_t, N>& a) { in.raw(a.data(), N); }
};

struct Encoder {
    ByteWriter out;
    void i32(std::int32_t v) { out.i32(v); }
    void i64(std::int64_t v) { out.i64(v); }
    void f64(double v) { out.f64(v); }
    void u8(std::uint8_t v) { out.u8(v); }
    template <std::size_t N> void raw(const std::array<std::uint8_t, N>& a) { out.raw(a.data(), N); }
};

} // namespace

void encodeFrameRecord(const FrameRecord& record, std::span<std::uint8_t, frameRecordBytes> out) {
    Encoder e{ByteWriter(out)};
    frameFields(e, record);
}

FrameRecord decodeFrameRecord(std::span<const std::uint8_t, frameRecordBytes> in) {
    FrameRecord record;
    Decoder d{ByteReader(in)};
    frameFields(d, record);
    return record;
}

void encodeObjectFrameResult(const ObjectFrameResult& result,
                             std::span<std::uint8_t, objectFrameResultBytes> out) {
    Encoder e{ByteWriter(out)};
    objectFields(e, result);
}

ObjectFrameResult decodeObjectFrameResult(std::span<const std::uint8_t, objectFrameResultBytes> in) {
    ObjectFrameResult result;
    Decoder d{ByteReader(in)};
    objectFields(d, result);
    return result;
}

} // namespace orv
