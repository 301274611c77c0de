#pragma once

#include <string>

namespace orv {

// The observer's name as entered in the identification window.
struct ObserverRecord {
    std::string first;
    std::string middle;
    std::string last;
};

// The observing site. Coordinates stay texts: they are shown and stored exactly as typed.
struct SiteRecord {
    std::string city;
    std::string prefecture;
    std::string country;
    std::string longDeg; // with sign
    std::string longMin;
    std::string longSec;
    std::string latDeg; // with sign
    std::string latMin;
    std::string latSec;
    std::string altitude; // metres
    std::string geodetic; // datum name, e.g. WGS84
};

// Telescope and GPS receiver. The two ids are item indexes of the window's type lists.
struct EquipmentRecord {
    int teleId = 0;
    std::string tube;
    std::string aperture; // cm
    std::string fNumber;
    int gpsId = 0;
    std::string gpsModel;
};

// The working folders remembered between sessions; an empty text means "none chosen".
struct TConfigDir {
    std::string videoFolder;
    std::string predictionFolder;
    std::string cameraSetFolder;
};

} // namespace orv
