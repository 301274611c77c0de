#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orv {

inline constexpr std::size_t recordTextBytes = 100;
inline constexpr std::size_t predictionEventBytes = 1408;

// A text field of a stored record: the text's bytes, then zero bytes up to the end of the field.
// A longer text is cut after 100 bytes, so a full field has no terminator.
struct RecordText {
    std::array<std::uint8_t, recordTextBytes> bytes{};

    // Stores the first 100 bytes of `text` and zeros after them. A cut may fall inside a UTF-8
    // sequence; readers of the field take the bytes as they are.
    void set(std::string_view text);
    // The field's non-zero bytes in order (a zero byte inside the field is skipped, not an end).
    std::string text() const;
    bool empty() const;

    bool operator==(const RecordText&) const = default;
};
static_assert(sizeof(RecordText) == recordTextBytes);

// One predicted event and, in the identified event only, the observation that goes with it
// (1408 bytes, stored byte for byte in the measurement result file). The in-memory layout matches
// the file layout, but files are always read and written through the codec below. A
// default-constructed record is a cleared one: empty texts, zero numbers, colourBV = -1.
struct PredictionEvent {
    std::array<std::uint8_t, 4> reserved0{};
    RecordText source;
    RecordText dateText;
    std::array<std::uint8_t, 4> reserved204{};
    double utHour = 0;
    RecordText starName;
    std::array<std::uint8_t, 4> reserved316{};
    double magB = 0;
    double magV = 0;
    double magR = 0;
    double colourBV = -1; // -1: no B - V known
    RecordText spectrum;
    std::array<std::uint8_t, 4> reserved452{};
    double ruwe = 0;
    double starDiameter = 0; // mas
    std::int32_t asteroidNumber = 0;
    RecordText asteroidName;
    double asteroidMag = 0;
    double asteroidDiameter = 0; // km
    double combinedMag = 0;
    double distance = 0;       // km
    double shadowVelocity = 0; // m/s
    double uncertainty = 0;    // arcsec
    double ellipseMajor = 0;
    double ellipseMinor = 0;
    std::array<std::uint8_t, 24> reserved640{};
    std::int32_t ellipsePA = 0; // degrees
    std::array<std::uint8_t, 12> reserved668{};
    // Nine doubles no one reads; the one at offset 720 is cleared whenever an event is read or
    // applied (clearDouble720), the others are only carried along.
    std::array<std::uint8_t, 72> reserved680{};

    // The observation part.
    RecordText observerName;
    RecordText coObserverName;
    std::array<std::uint8_t, recordTextBytes> reserved952{};
    RecordText siteName;
    double longitude = 0; // degrees, east positive
    double latitude = 0;  // degrees, north positive
    double altitude = 0;  // metres
    std::int32_t datumIndex = 0;
    std::int32_t telescopeTypeIndex = 0;
    double aperture = 0; // cm
    double fNumber = 0;
    RecordText cameraName;
    RecordText gpsModel;
    std::int32_t timeState = 0; // a TimeState, set when a result file is saved
    std::array<std::uint8_t, 4> reserved1404{};

    // Sets the reserved double at offset 720 to 0.0 (all eight bytes zero).
    void clearDouble720();

    bool operator==(const PredictionEvent&) const = default;
};

static_assert(sizeof(PredictionEvent) == predictionEventBytes);
static_assert(offsetof(PredictionEvent, source) == 4);
static_assert(offsetof(PredictionEvent, dateText) == 104);
static_assert(offsetof(PredictionEvent, utHour) == 208);
static_assert(offsetof(PredictionEvent, starName) == 216);
static_assert(offsetof(PredictionEvent, magB) == 320);
static_assert(offsetof(PredictionEvent, magV) == 328);
static_assert(offsetof(PredictionEvent, magR) == 336);
static_assert(offsetof(PredictionEvent, colourBV) == 344);
static_assert(offsetof(PredictionEvent, spectrum) == 352);
static_assert(offsetof(PredictionEvent, ruwe) == 456);
static_assert(offsetof(PredictionEvent, starDiameter) == 464);
static_assert(offsetof(PredictionEvent, asteroidNumber) == 472);
static_assert(offsetof(PredictionEvent, asteroidName) == 476);
static_assert(offsetof(PredictionEvent, asteroidMag) == 576);
static_assert(offsetof(PredictionEvent, asteroidDiameter) == 584);
static_assert(offsetof(PredictionEvent, combinedMag) == 592);
static_assert(offsetof(PredictionEvent, distance) == 600);
static_assert(offsetof(PredictionEvent, shadowVelocity) == 608);
static_assert(offsetof(PredictionEvent, uncertainty) == 616);
static_assert(offsetof(PredictionEvent, ellipseMajor) == 624);
static_assert(offsetof(PredictionEvent, ellipseMinor) == 632);
static_assert(offsetof(PredictionEvent, reserved640) == 640);
static_assert(offsetof(PredictionEvent, ellipsePA) == 664);
static_assert(offsetof(PredictionEvent, reserved680) == 680);
static_assert(offsetof(PredictionEvent, observerName) == 752);
static_assert(offsetof(PredictionEvent, coObserverName) == 852);
static_assert(offsetof(PredictionEvent, reserved952) == 952);
static_assert(offsetof(PredictionEvent, siteName) == 1052);
static_assert(offsetof(PredictionEvent, longitude) == 1152);
static_assert(offsetof(PredictionEvent, latitude) == 1160);
static_assert(offsetof(PredictionEvent, altitude) == 1168);
static_assert(offsetof(PredictionEvent, datumIndex) == 1176);
static_assert(offsetof(PredictionEvent, telescopeTypeIndex) == 1180);
static_assert(offsetof(PredictionEvent, aperture) == 1184);
static_assert(offsetof(PredictionEvent, fNumber) == 1192);
static_assert(offsetof(PredictionEvent, cameraName) == 1200);
static_assert(offsetof(PredictionEvent, gpsModel) == 1300);
static_assert(offsetof(PredictionEvent, timeState) == 1400);
static_assert(offsetof(PredictionEvent, reserved1404) == 1404);

using PredictionEventBytes = std::array<std::uint8_t, predictionEventBytes>;

// Little-endian codecs, field by field; reserved bytes are carried through unchanged, so any
// 1408 bytes decode and encode back to the same bytes.
void encodePredictionEvent(const PredictionEvent& event, std::span<std::uint8_t, predictionEventBytes> out);
PredictionEventBytes encodePredictionEvent(const PredictionEvent& event);
PredictionEvent decodePredictionEvent(std::span<const std::uint8_t, predictionEventBytes> in);

} // namespace orv
