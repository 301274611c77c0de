/*
 * Drives the report tab of the form without a person at it and writes what it produces as files
 * and JSON. A request is first checked for its shape by checkReportRequest, which needs no form;
 * writeReports then relies on that check, presses the form's buttons in a fixed order, applies the
 * choices and notes, and saves the texts from the report window. Whether a step worked is read
 * from the messages it leaves in the session's scripted port. The outcome it fills, together with
 * the form and the report fields it leaves behind, is what writeReportJson later prints, so that
 * call has to come last.
 */
#include "cli/ReportOutput.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>

#include "base/FileIo.h"
#include "base/FileNames.h"
#include "reports/ReportTexts.h"
#include "ui/EmailReport.h"
#include "ui/Identifire1.h"

namespace orv::cli {

namespace {

// Ties an option name to a list box and its change handler. Both are pointers to members, so the
// table exists without a form and is bound to one with form.*; checking, applying and printing the
// lists share it, which keeps their names alike.
struct ListChoice {
    const char* name;
    ui::ComboBox ui::TForm1::*box;
    void (ui::TForm1::*changed)();
};

// The report tab's lists an observer chooses from, by the names --report-item takes.
const ListChoice listChoices[] = {
    {"time-keep", &ui::TForm1::ComboBox5, &ui::TForm1::ComboBox5Change},
    {"method", &ui::TForm1::ComboBox6, &ui::TForm1::ComboBox6Change},
    {"stability", &ui::TForm1::ComboBox8, &ui::TForm1::ComboBox8Change},
    {"transparency", &ui::TForm1::ComboBox9, &ui::TForm1::ComboBox9Change},
    {"time-evidence", &ui::TForm1::ComboBox10, &ui::TForm1::ComboBox10Change},
    {"time-log", &ui::TForm1::ComboBox11, &ui::TForm1::ComboBox11Change},
};

// Splits at the first equals sign, so the value may hold more of them: "method=a=b" gives "method"
// and "a=b". An empty name is refused, an empty value is not, and on false neither output is
// touched.
bool splitAt(const std::string& text, std::string& name, std::string& value) {
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    name = text.substr(0, eq);
    value = text.substr(eq + 1);
    return true;
}

// The length test turns away short forms such as 2024-3-5 (8 characters) before the scan. The scan
// must then fill five items, where the two single characters between the numbers have to be
// hyphens, the month within 1 to 12 and the day within 1 to 31.
std::optional<ui::CivilDate> parseDate(const std::string& text) {
    int y = 0, m = 0, d = 0;
    char a = 0, b = 0;
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d%c%2d%c%2d", &y, &a, &m, &b, &d) != 5 || a != '-' ||
        b != '-' || m < 1 || m > 12 || d < 1 || d > 31)
        return std::nullopt;
    return ui::CivilDate{y, m, d};
}

// Exact, case-sensitive comparison; the first of equal items wins. The result serves directly as a
// list's itemIndex, so callers must turn away -1 before storing it.
int indexOf(const std::vector<std::string>& items, const std::string& text) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == text) return static_cast<int>(i);
    return -1;
}

// A name made of observer and event texts, made safe as one file name inside the folder.
std::string plainFileName(const std::string& name) {
    // The names "." and ".." would mean the folder itself or its parent, and an empty name would
    // leave no file to write, so these fall back to a fixed name.
    std::string plain = portableFileName(name);
    if (plain.empty() || plain == "." || plain == "..") plain = "lightcurve.dat";
    return plain;
}

// An empty text counts as blank too, since the search then finds nothing and returns npos.
bool blank(const std::string& text) {
    return text.find_first_not_of(" \t") == std::string::npos;
}

// The collectors cannot use a timing without knowing who made it and where: the observer's name
// and the site's longitude, latitude and altitude, which come from the configuration.
std::vector<std::string> missingObserverDetails(const ReportFields& f) {
    std::vector<std::string> warnings;
    if (blank(f.observerText))
        warnings.push_back("the reports carry no observer name (set it with orvanta-cli config --set "
                           "observer.first=NAME observer.last=NAME)");
    std::vector<std::string> missing;
    // A coordinate counts as missing when its degrees, minutes and seconds are all blank; one
    // filled part is enough to pass, so a site given in decimal degrees alone raises no warning.
    if (blank(f.longitudeDeg) && blank(f.longitudeMin) && blank(f.longitudeSec)) missing.emplace_back("longitude");
    if (blank(f.latitudeDeg) && blank(f.latitudeMin) && blank(f.latitudeSec)) missing.emplace_back("latitude");
    if (blank(f.altitudeText)) missing.emplace_back("altitude");
    if (!missing.empty()) {
        std::string list;
        std::string keys;
        for (std::size_t i = 0; i < missing.size(); ++i) {
            // Joins the words as a sentence would: three give "longitude, latitude and altitude",
            // two give "longitude and altitude", one stands alone. The same words build the
            // configuration keys on the next line, such as site.longitude, so renaming one changes
            // both.
            list += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + missing[i];
            keys += " site." + missing[i] + "=...";
        }
        warnings.push_back("the reports carry no " + list + " of the site (set it with orvanta-cli config --set" +
                           keys + ")");
    }
    return warnings;
}

} // namespace

// Covers what can be judged from the words alone. Whether a text is in its list, or a row is in
// the grid, depends on the live form and is left to writeReports, which repeats the parsing
// without testing it again. Calling writeReports with a request that has not passed here would
// dereference an empty date.
std::string checkReportRequest(const ReportRequest& request) {
    if (request.today && !parseDate(*request.today)) return "--today takes YYYY-MM-DD";
    for (const auto& item : request.items) {
        std::string name, text;
        if (!splitAt(item, name, text)) return "--report-item takes NAME=TEXT";
        bool known = false;
        for (const ListChoice& c : listChoices) known = known || name == c.name;
        // The names in this message are written by hand and must follow the listChoices table when
        // a list is added or renamed.
        if (!known)
            return "--report-item " + name +
                   ": the lists are time-keep, method, stability, transparency, time-evidence and time-log";
    }
    for (const auto& note : request.notes) {
        std::string row, text;
        int r = 0;
        // The order of the tests matters: the row is parsed once the split has filled it, and its
        // range is tested once it has been parsed. Row 0 is refused because results are counted
        // from 1.
        if (!splitAt(note, row, text) || !parseInt(row, r) || r < 1) return "--note takes ROW=TEXT, ROW from 1";
    }
    return {};
}

// Stops at the first step that fails and leaves files already written in place, with their names
// in the outcome. The form keeps the date, choices, notes and remarks set here after the return.
int writeReports(VideoSession& session, const ReportRequest& request, ReportOutcome& outcome) {
    ui::TForm1& form = *session.form;
    ui::ScriptedUiPort& port = session.port;
    if (request.today) {
        // The date is captured by value because the form keeps this function after the local
        // variable is gone.
        const ui::CivilDate date = *parseDate(request.today.value());
        form.today = [date] { return date; };
    }
    // Asked from the form rather than from the request, so the outcome carries the date in use
    // whether it was given or came from the form's own clock.
    outcome.date = form.today();
    // A step that shows a warning or an error did not do its work.
    const auto stopped = [&port](std::size_t from) -> const ui::ScriptedUiPort::Shown* {
        // Looks from the given position on, so messages of earlier steps do not count against this
        // one. Confirmations are passed over as ordinary questions. The pointer refers into the
        // port's message list, so it is used at once, before another click can add to that list.
        for (std::size_t i = from; i < port.messages.size(); ++i)
            if (port.messages[i].kind != ui::MessageKind::Confirmation) return &port.messages[i];
        return nullptr;
    };

    // The count is taken afresh before each step; with an old count, a message already dealt with
    // could be taken for a failure of the next click.
    std::size_t before = port.messages.size();
    form.SpeedButton10Click();
    if (const auto* m = stopped(before)) return fail(exitUnusableInput, m->text);
    before = port.messages.size();
    form.SpeedButton16Click();
    if (const auto* m = stopped(before)) return fail(exitUnusableInput, m->text);

    for (const auto& item : request.items) {
        std::string name, text;
        splitAt(item, name, text);
        for (const ListChoice& c : listChoices) {
            if (name != c.name) continue;
            ui::ComboBox& box = form.*(c.box);
            // The text must match an item as the form holds it at this point, after both buttons
            // have run. On a mismatch the message quotes the items actually present, for instance
            // "A", "B".
            const int i = indexOf(box.items, text);
            if (i < 0) {
                std::string known;
                for (const auto& t : box.items) known += (known.empty() ? "\"" : ", \"") + t + "\"";
                return fail(exitUsage, "--report-item " + name + ": \"" + text + "\" is not one of " + known);
            }
            // The index is set first because the handler, which takes no arguments, has to find
            // the new choice in the form.
            box.itemIndex = i;
            (form.*(c.changed))();
        }
    }
    for (const auto& note : request.notes) {
        std::string rowText, text;
        int row = 0;
        splitAt(note, rowText, text);
        parseInt(rowText, row);
        // Row 0 of the grid is not a result row. With 5 grid rows, 4 is the highest row accepted,
        // and 5 is refused with "has 4 rows".
        if (std::size_t(row) >= form.StringGrid5.cells.size())
            return fail(exitUsage, "--note " + rowText + ": the result grid has " +
                                       std::to_string(form.StringGrid5.cells.size() - 1) + " rows");
        const int i = indexOf(form.ComboBox7.items, text);
        if (i < 0) return fail(exitUsage, "--note: \"" + text + "\" is not one of \"--\", \"a* 2nd star\", "
                                          "\"b* Satellite\", \"c* Ring\"");
        // Both the selected row and the choice are in place before the handler runs, since it can
        // learn them only from the form. Swapping these lines with the call would apply the note
        // with the previous selection.
        form.StringGrid5.row = row;
        form.ComboBox7.itemIndex = i;
        form.ComboBox7Change();
    }
    // Remarks that were given replace the form's text even when empty; without the option the text
    // stays as it is.
    if (request.remarks) form.Edit12.text = *request.remarks;

    before = port.messages.size();
    form.Button17Click();
    if (const auto* m = stopped(before)) return fail(exitUnusableInput, m->text);
    const ui::TEmailReport& window = session.windows->emailReport;
    // Catches a click that raised no message and still opened no window; the memos read below
    // would otherwise hold no fresh report.
    if (!window.visible) return fail(exitUnusableInput, "the report window did not open");

    const std::filesystem::path folder = request.folder;
    std::error_code ec;
    // The error code overload keeps a failure from throwing. A folder that cannot be made then
    // shows up as a failed first write, which reports its reason.
    std::filesystem::create_directories(folder, ec);
    // Adds a name to the outcome after its write has succeeded, so the list never names a file
    // that failed.
    const auto write = [&](const std::string& name, const std::vector<std::string>& lines) -> int {
        if (auto s = writeFileAtomically(folder / name, ui::TEmailReport::joinedLines(lines)); !s)
            return fail(exitUnusableInput, s.message());
        outcome.files.push_back(name);
        return exitDone;
    };
    if (int code = write("report.xml", window.Memo1.lines); code != exitDone) return code;
    if (int code = write("email.txt", window.Memo2.lines); code != exitDone) return code;
    // A reference, not a copy: the warnings at the end read the same fields that gave the .dat
    // text.
    const ReportFields& fields = session.windows->identifire.reportFields;
    if (int code = write(plainFileName(datFileName(fields)), fields.datLines); code != exitDone) return code;

    // The CSV layouts go through the Files tab's text area and its save button.
    for (auto [press, name] : {std::pair{&ui::TForm1::Button34Click, "lightcurve.csv"},
                               std::pair{&ui::TForm1::Button11Click, "lightcurve-old.csv"}}) {
        // One count covers both clicks, so a message from filling the text area stops the export
        // just as one from saving does.
        before = port.messages.size();
        (form.*press)();
        // The answer to the save dialog has to be waiting before the button is pressed. It is
        // cleared afterwards so that an unused answer cannot be taken by the next file question.
        port.fileAnswers = {folder / name};
        form.Button35Click();
        port.fileAnswers.clear();
        if (const auto* m = stopped(before)) return fail(exitUnusableInput, m->text);
        outcome.files.push_back(name);
    }
    // Missing details do not change the exit status. The warnings go to stderr, apart from
    // standard output, and stay in the outcome for the JSON.
    outcome.warnings = missingObserverDetails(fields);
    for (const auto& warning : outcome.warnings) std::cerr << "orvanta-cli: warning: " << warning << '\n';
    return exitDone;
}

// Writes one complete object and closes all it opens, so the caller can place it as the value of a
// key. It reads the form as writeReports left it; pressing buttons in between would make the JSON
// differ from the files.
void writeReportJson(JsonWriter& j, const VideoSession& session, const ReportOutcome& outcome) {
    const ui::TForm1& form = *session.form;
    const ReportFields& f = session.windows->identifire.reportFields;
    j.beginObject();
    j.key("fields").beginObject();
    // The keys repeat the member names, so renaming a member without its key, or the reverse,
    // breaks that match for readers of the JSON.
    j.key("sourceText").value(f.sourceText);
    j.key("asteroidLabel").value(f.asteroidLabel);
    j.key("asteroidNumberText").value(f.asteroidNumberText);
    j.key("asteroidNameText").value(f.asteroidNameText);
    j.key("distanceText").value(f.distanceText);
    j.key("asteroidDiameterText").value(f.asteroidDiameterText);
    j.key("asteroidMagText").value(f.asteroidMagText);
    j.key("eventDateText").value(f.eventDateText);
    j.key("eventDateYmd").value(f.eventDateYmd);
    j.key("eventHourText").value(f.eventHourText);
    j.key("starNameText").value(f.starNameText);
    j.key("longitudeDeg").value(f.longitudeDeg);
    j.key("longitudeMin").value(f.longitudeMin);
    j.key("longitudeSec").value(f.longitudeSec);
    j.key("longitudeText").value(f.longitudeText);
    j.key("latitudeDeg").value(f.latitudeDeg);
    j.key("latitudeMin").value(f.latitudeMin);
    j.key("latitudeSec").value(f.latitudeSec);
    j.key("latitudeText").value(f.latitudeText);
    j.key("altitudeText").value(f.altitudeText);
    j.key("datumName").value(f.datumName);
    j.key("datumIndexText").value(f.datumIndexText);
    j.key("observerText").value(f.observerText);
    j.key("coObserverText").value(f.coObserverText);
    j.key("siteText").value(f.siteText);
    j.key("countryCode").value(f.countryCode);
    j.key("catalogue").value(f.catalogue);
    j.key("starNumber").value(f.starNumber);
    j.key("starDiameterText").value(f.starDiameterText);
    j.key("magBText").value(f.magBText);
    j.key("magVText").value(f.magVText);
    j.key("magRText").value(f.magRText);
    j.key("colourBVText").value(f.colourBVText);
    j.key("spectrumText").value(f.spectrumText);
    j.key("ruweText").value(f.ruweText);
    j.key("magDropText").value(f.magDropText);
    j.key("ellipseMajorText").value(f.ellipseMajorText);
    j.key("ellipseMinorText").value(f.ellipseMinorText);
    j.key("ellipsePAText").value(f.ellipsePAText);
    j.key("uncertaintyText").value(f.uncertaintyText);
    j.key("uncertaintyMetresText").value(f.uncertaintyMetresText);
    j.key("uncertaintySecondsText").value(f.uncertaintySecondsText);
    j.key("fresnelText").value(f.fresnelText);
    j.key("telescopeTypeText").value(f.telescopeTypeText);
    j.key("telescopeTypeIndexText").value(f.telescopeTypeIndexText);
    j.key("apertureText").value(f.apertureText);
    j.key("fNumberText").value(f.fNumberText);
    j.key("gpsModelText").value(f.gpsModelText);
    j.key("gpsModelIndexText").value(f.gpsModelIndexText);
    j.key("methodText").value(f.methodText);
    j.key("methodCode").value(f.methodCode);
    j.key("timeKeepText").value(f.timeKeepText);
    j.key("timeKeepCode").value(f.timeKeepCode);
    j.key("timeEvidenceText").value(f.timeEvidenceText);
    j.key("timeLogText").value(f.timeLogText);
    j.key("stabilityText").value(f.stabilityText);
    j.key("stabilityIndexText").value(f.stabilityIndexText);
    j.key("transparencyText").value(f.transparencyText);
    j.key("transparencyIndexText").value(f.transparencyIndexText);
    j.key("recordStartHour").value(f.recordStartHour);
    j.key("recordStartMinute").value(f.recordStartMinute);
    j.key("recordStartSecond").value(f.recordStartSecond);
    j.key("recordEndHour").value(f.recordEndHour);
    j.key("recordEndMinute").value(f.recordEndMinute);
    j.key("recordEndSecond").value(f.recordEndSecond);
    j.key("datStartHour").value(f.datStartHour);
    j.key("datStartMinute").value(f.datStartMinute);
    j.key("datStartSeconds").value(f.datStartSeconds);
    j.key("datEndHour").value(f.datEndHour);
    j.key("datEndMinute").value(f.datEndMinute);
    j.key("datEndSeconds").value(f.datEndSeconds);
    j.key("datDuration").value(f.datDuration);
    j.key("datLines").beginArray();
    for (const auto& line : f.datLines) j.value(line);
    j.endArray();
    j.endObject();
    j.key("lists").beginObject();
    for (const ListChoice& c : listChoices) {
        const ui::ComboBox& box = form.*(c.box);
        // The test for a negative index comes before the cast, which would turn -1 into a huge
        // number. A list with no valid choice is written as an empty string, so its key is still
        // present.
        j.key(c.name).value(box.itemIndex >= 0 && std::size_t(box.itemIndex) < box.items.size()
                                ? box.items[std::size_t(box.itemIndex)]
                                : std::string());
    }
    j.endObject();
    j.key("remarks").value(form.Edit12.text);
    j.key("grid").beginArray();
    // Starts at 1 to leave out row 0, so the first array in the JSON is the row that --note calls
    // 1.
    for (std::size_t r = 1; r < form.StringGrid5.cells.size(); ++r) {
        j.beginArray();
        for (const auto& cell : form.StringGrid5.cells[r]) j.value(cell);
        j.endArray();
    }
    j.endArray();
    j.key("notes").beginArray();
    // The notes sit in column 6. A row with fewer than seven cells gives an empty string instead
    // of being skipped, which keeps notes[i] in step with grid[i].
    for (std::size_t r = 1; r < form.StringGrid5.cells.size(); ++r)
        j.value(form.StringGrid5.cells[r].size() > 6 ? form.StringGrid5.cells[r][6] : std::string());
    j.endArray();
    char date[16];
    // Zero-padded to the form --today takes: 2024, 3, 5 becomes 2024-03-05, ten characters and the
    // terminator in a buffer of 16.
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", outcome.date.year, outcome.date.month, outcome.date.day);
    j.key("date").value(date);
    j.key("files").beginArray();
    for (const auto& name : outcome.files) j.value(name);
    j.endArray();
    j.key("warnings").beginArray();
    for (const auto& warning : outcome.warnings) j.value(warning);
    j.endArray();
    j.endObject();
}

} // namespace orv::cli
