/*
 * Keeps texts in fixed 100-byte fields and converts a PredictionEvent to and from its 1408-byte
 * record. Both directions run through eventFields, which visits the fields in file order, while
 * the Encoder or Decoder handed to it decides whether a visit writes or reads. A field's place in
 * the record follows from the order of those visits alone.
 */
#include "identify/PredictionEvent.h"

#include <algorithm>

#include "base/ByteOrder.h"

namespace orv {

void RecordText::set(std::string_view text) {
    const std::size_t n = std::min(text.size(), bytes.size());
    std::copy_n(reinterpret_cast<const std::uint8_t*>(text.data()), n, bytes.begin());
    // Clears what a longer earlier text left behind; text() would otherwise append it, and the
    // bytewise operator== would tell equal texts apart.
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(n), bytes.end(), std::uint8_t{0});
}

std::string RecordText::text() const {
    std::string out;
    out.reserve(bytes.size());
    for (std::uint8_t b : bytes)
        if (b != 0) out.push_back(static_cast<char>(b));
    return out;
}

bool RecordText::empty() const {
    // True exactly when text() would return an empty string.
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

void PredictionEvent::clearDouble720() {
    // The offset within the array: 720 - 680 = 40, the sixth of its nine doubles.
    constexpr std::size_t at = 720 - offsetof(PredictionEvent, reserved680);
    std::fill_n(reserved680.begin() + at, 8, std::uint8_t{0});
}

namespace {

// One description of the layout drives both directions, so encoder and decoder cannot disagree.
template <class Io, class E> void eventFields(Io& io, E& e) {
    // The order and widths here are the file format. Two calls swapped would still survive a round
    // trip, since both directions change alike, but existing files would be misread. The reserved
    // arrays must stay: they hold later fields in place and preserve their bytes.
    io.raw(e.reserved0);
    io.raw(e.source.bytes);
    io.raw(e.dateText.bytes);
    io.raw(e.reserved204);
    io.f64(e.utHour);
    io.raw(e.starName.bytes);
    io.raw(e.reserved316);
    io.f64(e.magB);
    io.f64(e.magV);
    io.f64(e.magR);
    io.f64(e.colourBV);
    io.raw(e.spectrum.bytes);
    io.raw(e.reserved452);
    io.f64(e.ruwe);
    io.f64(e.starDiameter);
    io.i32(e.asteroidNumber);
    io.raw(e.asteroidName.bytes);
    io.f64(e.asteroidMag);
    io.f64(e.asteroidDiameter);
    io.f64(e.combinedMag);
    io.f64(e.distance);
    io.f64(e.shadowVelocity);
    io.f64(e.uncertainty);
    io.f64(e.ellipseMajor);
    io.f64(e.ellipseMinor);
    io.raw(e.reserved640);
    io.i32(e.ellipsePA);
    io.raw(e.reserved668);
    io.raw(e.reserved680);
    io.raw(e.observerName.bytes);
    io.raw(e.coObserverName.bytes);
    io.raw(e.reserved952);
    io.raw(e.siteName.bytes);
    io.f64(e.longitude);
    io.f64(e.latitude);
    io.f64(e.altitude);
    io.i32(e.datumIndex);
    io.i32(e.telescopeTypeIndex);
    io.f64(e.aperture);
    io.f64(e.fNumber);
    io.raw(e.cameraName.bytes);
    io.raw(e.gpsModel.bytes);
    io.i32(e.timeState);
    io.raw(e.reserved1404);
}

// Adapters that give ByteReader/ByteWriter one call shape for both directions.
struct Decoder {
    ByteReader in;
    void i32(std::int32_t& v) { v = in.i32(); }
    void f64(double& v) { v = in.f64(); }
    // N comes from the array itself, so the length read can't differ from the field's size.
    template <std::size_t N> void raw(std::array<std::uint8_t, N>& a) { in.raw(a.data(), N); }
};

struct Encoder {
    ByteWriter out;
    void i32(std::int32_t v) { out.i32(v); }
    void f64(double v) { out.f64(v); }
    template <std::size_t N> void raw(const std::array<std::uint8_t, N>& a) { out.raw(a.data(), N); }
};

} // namespace

void encodePredictionEvent(const PredictionEvent& event, std::span<std::uint8_t, predictionEventBytes> out) {
    Encoder e{ByteWriter(out)};
    eventFields(e, event);
}

PredictionEventBytes encodePredictionEvent(const PredictionEvent& event) {
    PredictionEventBytes bytes{};
    // The array converts to a span of fixed size, which selects the overload that writes into a
    // buffer.
    encodePredictionEvent(event, bytes);
    return bytes;
}

PredictionEvent decodePredictionEvent(std::span<const std::uint8_t, predictionEventBytes> in) {
    PredictionEvent event;
    Decoder d{ByteReader(in)};
    // The double at offset 720 arrives as stored; clearing it takes a separate call to
    // clearDouble720.
    eventFields(d, event);
    return event;
}

} // namespace orv
