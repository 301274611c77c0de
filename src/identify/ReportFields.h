#pragma once

#include <string>
#include <vector>

namespace orv {

// The texts every report, the CSV export and the result file take about the identified event, the
// observer, the site and the equipment. The identification window's Apply fills most of them from
// its boxes; the report tab and the .dat light curve fill their own. Opening a video empties them.
struct ReportFields {
    // The event.
    std::string sourceText;
    std::string asteroidLabel; // number + ": " + name
    std::string asteroidNumberText;
    std::string asteroidNameText;
    std::string distanceText;
    std::string asteroidDiameterText;
    std::string asteroidMagText;
    std::string eventDateText; // as shown, e.g. "2024 Jan 4"
    std::string eventDateYmd;  // "2024|1|4"
    std::string eventHourText;
    std::string starNameText; // the star as named in the prediction (graph title)

    // The site.
    std::string longitudeDeg, longitudeMin, longitudeSec, longitudeText;
    std::string latitudeDeg, latitudeMin, latitudeSec, latitudeText;
    std::string altitudeText;
    std::string datumName, datumIndexText;

    // The observers.
    std::string observerText, coObserverText;
    std::string siteText, countryCode;

    // The star.
    std::string catalogue, starNumber;
    std::string starDiameterText;
    std::string magBText, magVText, magRText, colourBVText, spectrumText, ruweText;
    std::string magDropText;

    // The prediction's uncertainty and diffraction.
    std::string ellipseMajorText, ellipseMinorText, ellipsePAText;
    std::string uncertaintyText, uncertaintyMetresText, uncertaintySecondsText;
    std::string fresnelText;

    // The equipment.
    std::string telescopeTypeText, telescopeTypeIndexText;
    std::string apertureText, fNumberText;
    std::string gpsModelText, gpsModelIndexText;

    // Choices made on the report tab.
    std::string methodText, methodCode;
    std::string timeKeepText, timeKeepCode;
    std::string timeEvidenceText, timeLogText;
    std::string stabilityText, stabilityIndexText;
    std::string transparencyText, transparencyIndexText;
    std::string recordStartHour, recordStartMinute, recordStartSecond;
    std::string recordEndHour, recordEndMinute, recordEndSecond;

    // The .dat light curve: the start and end of the curve, its duration and its lines.
    std::string datStartHour, datStartMinute, datStartSeconds;
    std::string datEndHour, datEndMinute, datEndSeconds;
    std::string datDuration;
    std::vector<std::string> datLines;

    bool operator==(const ReportFields&) const = default;
};

} // namespace orv
