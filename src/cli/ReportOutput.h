#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/Json.h"
#include "cli/VideoSession.h"

namespace orv::cli {

// What reduce --report-dir asks of the report tab.
struct ReportRequest {
    std::string folder;
    std::optional<std::string> today; // YYYY-MM-DD
    std::vector<std::string> items;   // NAME=TEXT
    std::vector<std::string> notes;   // ROW=TEXT
    std::optional<std::string> remarks;
};

// What was written, for the JSON output.
struct ReportOutcome {
    ui::CivilDate date;
    std::vector<std::string> files;
    // What the reports lack that the collectors need (also printed on stderr).
    std::vector<std::string> warnings;
};

// Checks a request's options before anything is opened; returns the usage problem or "".
std::string checkReportRequest(const ReportRequest& request);

// Makes the reports as the window's buttons do, after the fits: the .dat light curve, "Make
// Report", the list choices, notes and remarks, the report window, then writes report.xml,
// email.txt, the .dat text, lightcurve.csv and lightcurve-old.csv into the folder. Reports without
// the observer's name or the site's position are written all the same, with a warning on stderr.
// Returns the exit status (after printing why when it is not 0).
int writeReports(VideoSession& session, const ReportRequest& request, ReportOutcome& outcome);

// The "report" object of reduce --json.
void writeReportJson(JsonWriter& j, const VideoSession& session, const ReportOutcome& outcome);

} // namespace orv::cli
