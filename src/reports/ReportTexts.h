#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "identify/ReportFields.h"
#include "state/FrameRecord.h"
#include "state/RunState.h"
#include "video/CameraSettings.h"

namespace orv {

// The texts observers send in, built line by line from the report fields, the results grids and
// the frames. Nothing here touches a window or a file.

// A grid's cells by row; row 0 is the title row.
using GridRows = std::vector<std::vector<std::string>>;

// The catalogue as the reports name it: "Tycho2" for "TYC", the others as they are.
std::string reportCatalogueName(const std::string& catalogue);

// ---- The XML report read by OCCULT ----
struct XmlReportInputs {
    ReportFields fields;
    GridRows grid;                // the report tab's sorted result grid (StringGrid5)
    std::string stabilityItem;    // the chosen items of the condition lists
    std::string transparencyItem;
    std::string remarks;          // the report tab's remarks box
    int year = 0, month = 0, day = 0; // today's local date
};
std::vector<std::string> buildXmlReport(const XmlReportInputs& in);

// ---- The .dat light curve ----
// Fills the .dat start, end and duration texts and the five lines of `fields` from frames a .. b
// (object 1's netSignal). A catalogue "XZ" becomes "XZ80Q" in `fields` too.
void buildDatLightCurve(ReportFields& fields, std::span<const FrameRecord> frames, int a, int b);
// The .dat file's name, "(number)_YYYYMMDD_hhmmss_Observer.dat".
std::string datFileName(const ReportFields& fields);

// ---- The e-mail report ----
struct EmailReportInputs {
    ReportFields fields;
    GridRows grid;                     // as for the XML report
    CameraSettings camera;
    bool cameraSettingsRead = false;   // false: the capture's start and end are written as 0
    std::string measuredIntervalText;  // the main window's frame interval box
    std::string remarks;
    std::vector<std::string> xmlLines; // the XML report, repeated in the mail
};
std::vector<std::string> buildEmailReport(const EmailReportInputs& in);

// ---- CSV export ----
struct CsvInputs {
    std::span<const FrameRecord> frames;
    RunRange run;
    std::int32_t frameCount = 0;      // frames of the video
    ReportFields fields;
    double shadowVelocity = 0;        // of the selected event, m/s
    std::string instrument;           // the video header's instrument name
    CameraSettings camera;
    GridRows results;                 // the diffraction tab's results list (StringGrid3)
};
struct CsvText {
    std::vector<std::string> lines;
    std::string message; // "There is not any data" or "There is not any measured data", else empty
};
// The current layout, with its description block.
CsvText buildCsv(const CsvInputs& in);
// The layout of the program's older generation, frames runStart .. runEnd.
std::vector<std::string> buildOldCsv(std::span<const FrameRecord> frames, const RunRange& run);

} // namespace orv
