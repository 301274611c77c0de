/*
 * Collects the result rows of StringGrid3, the report fields and the camera settings, and turns
 * them into the XML report, the e-mail report, the light curve lines and the CSV text.
 * prepareReport fills the report tab and copies the results, sorted, into StringGrid5;
 * Button17Click builds both reports from that copy, so the tab has to be filled first. The report
 * fields live in the identifire window and are shared by the handlers here, which test for a
 * missing window. The CSV buttons work apart from this, through Memo4.
 */
#include <algorithm>

#include "base/FileIo.h"
#include "base/Numeric.h"
#include "reports/ReportTexts.h"
#include "ui/EmailReport.h"
#include "ui/Identifire1.h"
#include "ui/MainForm.h"

namespace orv::ui {

namespace {

// Yellow marks a box whose choice has not been touched since the tab was filled; aqua marks one
// the user has changed.
constexpr Colour aqua{0, 255, 255};
constexpr Colour yellow{255, 255, 0};

// The 14 titles fix the width of StringGrid5: rows are resized to 14 cells to match, and
// ComboBox7Change writes to cell 6, "Notes".
const std::vector<std::string> reportGridTitles = {"D/R",    "h",        "m",      "s",    "1 sigma error",
                                                   "S/N",    "Notes",    "%",      "Time64", "Lumi-chg",
                                                   "No. DR", "STDV",     "Ctt",    ""};

std::string chosenItem(const ComboBox& box) {
    // No selection, or an index past the end, gives an empty text rather than a read outside the
    // items.
    if (box.itemIndex < 0 || std::size_t(box.itemIndex) >= box.items.size()) return {};
    return box.items[std::size_t(box.itemIndex)];
}

// A code is the item's first character; a space (the "  Unspecified" item) gives none.
std::string codeOf(const std::string& item) {
    if (item.empty() || item[0] == ' ') return {};
    return item.substr(0, 1);
}

} // namespace

ReportFields* TForm1::reportFields() {
    // The pointer is borrowed from the identifire window and is null while there is none, so
    // callers test it each time.
    return satellites_.identifire ? &satellites_.identifire->reportFields : nullptr;
}

bool TForm1::checkResults() {
    int filled = 0;
    // Row 0 holds the titles, and a row counts only when its first cell has text. Zero is tested
    // before the parity, because 0 is even and would otherwise pass: 2 filled rows are accepted, 3
    // are refused.
    for (std::size_t r = 1; r < StringGrid3.cells.size(); ++r)
        if (!StringGrid3.cells[r].empty() && !StringGrid3.cells[r][0].empty()) ++filled;
    if (filled == 0) {
        port_.showMessage(MessageKind::Warning, "There is no data to make report", MessageButtons::Ok);
        return false;
    }
    if (filled % 2 != 0) {
        port_.showMessage(MessageKind::Warning, "The number of rows of the result requires a multiple of 2.",
                          MessageButtons::Ok);
        return false;
    }
    return true;
}

void TForm1::SpeedButton16Click() {
    if (!checkResults()) return;
    PageControl1.activePageIndex = ReportTab;
    prepareReport();
}

void TForm1::onReportTabShown() {
    // fitDone is tested first, so opening the tab before a fit shows no warning about missing
    // data.
    if (!state_.stepFlags.fitDone || !checkResults()) return;
    prepareReport();
}

void TForm1::prepareReport() {
    // Set before the call below, because fillReportTab returns at once while it is false. The
    // cells of StringGrid4 are emptied but keep their number.
    reportPrepared_ = true;
    for (auto& row : StringGrid4.cells) std::fill(row.begin(), row.end(), std::string());
    fillReportTab();
}

void TForm1::readReportLists() {
    ReportFields* r = reportFields();
    if (!r) return;
    // Reads the choices as they stand, so boxes the user never touched reach the report too. Each
    // code is derived from the text stored just before it. With nothing chosen, the index texts
    // become "-1".
    r->timeKeepText = chosenItem(ComboBox5);
    r->timeKeepCode = codeOf(r->timeKeepText);
    r->methodText = chosenItem(ComboBox6);
    r->methodCode = codeOf(r->methodText);
    r->stabilityText = chosenItem(ComboBox8);
    r->stabilityIndexText = std::to_string(ComboBox8.itemIndex);
    r->transparencyText = chosenItem(ComboBox9);
    r->transparencyIndexText = std::to_string(ComboBox9.itemIndex);
    r->timeEvidenceText = chosenItem(ComboBox10);
    r->timeLogText = chosenItem(ComboBox11);
}

void TForm1::fillReportTab() {
    if (!reportPrepared_) return;
    if (const ReportFields* r = reportFields()) {
        Edit34.text = r->sourceText;
        Edit35.text = r->eventDateYmd;
        Edit36.text = r->eventHourText;
        Edit19.text = r->asteroidNumberText;
        Edit20.text = r->asteroidNameText;
        Edit21.text = r->catalogue;
        Edit22.text = r->starNumber;
        Edit23.text = r->observerText;
        Edit24.text = r->coObserverText;
        Edit25.text = r->siteText;
        Edit26.text = r->countryCode;
        Edit27.text = r->longitudeDeg;
        Edit28.text = r->longitudeMin;
        Edit29.text = r->longitudeSec;
        Edit30.text = r->latitudeDeg;
        Edit31.text = r->latitudeMin;
        Edit32.text = r->latitudeSec;
        Edit33.text = r->altitudeText;
    }
    // The camera values do not depend on the identifire window, so they are shown even when the
    // fields above could not be filled.
    const CameraSettings& camera = state_.cameraSettings;
    Edit37.text = Edit7.text;
    Edit38.text = std::to_string(camera.gain);
    Edit39.text = std::to_string(camera.brightness);
    Edit40.text = camera.captureArea;
    Edit41.text = std::to_string(camera.binning);

    readReportLists();
    for (ComboBox* box : {&ComboBox8, &ComboBox9, &ComboBox10, &ComboBox11}) box->colour = yellow;

    StringGrid5.cells = {reportGridTitles};
    // Row 0 is the title row, so ComboBox7Change ignores choices until a result row is selected.
    StringGrid5.row = 0;
    // More than 2 means the titles and at least two result rows; with fewer, the grid keeps only
    // its titles.
    if (StringGrid3.cells.size() > 2) {
        std::vector<std::vector<std::string>> rows;
        for (std::size_t r = 1; r < StringGrid3.cells.size(); ++r) {
            std::vector<std::string> row = StringGrid3.cells[r];
            // Resizing comes first, so that cells 0 and 11 exist even in a short row.
            row.resize(14);
            row[11] = row[0].substr(0, 2);
            rows.push_back(std::move(row));
        }
        // Rows are ordered by the first two characters of cell 0, held in cell 11. The comparison
        // is by text, so "10" comes before "2", and the stable sort leaves rows with equal keys in
        // their order in StringGrid3.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return a[11] < b[11]; });
        StringGrid5.cells.insert(StringGrid5.cells.end(), rows.begin(), rows.end());
    }
    state_.stepFlags.fitDone = true;
    stepFlagsChanged();
}

void TForm1::ComboBox5Change() {
    if (ReportFields* r = reportFields()) {
        // The text is stored before the code, which is taken from it. Without the identifire
        // window the choice stays in the box, and readReportLists picks it up at the next fill.
        r->timeKeepText = chosenItem(ComboBox5);
        r->timeKeepCode = codeOf(r->timeKeepText);
    }
}

void TForm1::ComboBox6Change() {
    if (ReportFields* r = reportFields()) {
        r->methodText = chosenItem(ComboBox6);
        r->methodCode = codeOf(r->methodText);
    }
}

void TForm1::ComboBox7Change() {
    const int row = StringGrid5.row;
    // The title row and a row that no longer exists are left alone.
    if (row < 1 || std::size_t(row) >= StringGrid5.cells.size()) return;
    auto& cells = StringGrid5.cells[std::size_t(row)];
    if (cells.size() < 14) cells.resize(14);
    // Item 0 and no selection both erase the note.
    cells[6] = ComboBox7.itemIndex <= 0 ? std::string() : chosenItem(ComboBox7);
}

void TForm1::ComboBox8Change() {
    if (ReportFields* r = reportFields()) {
        r->stabilityText = chosenItem(ComboBox8);
        r->stabilityIndexText = std::to_string(ComboBox8.itemIndex);
    }
    // Outside the test above, so the box shows that a choice was made even when there are no
    // fields to store it in.
    ComboBox8.colour = aqua;
}

void TForm1::ComboBox9Change() {
    if (ReportFields* r = reportFields()) {
        r->transparencyText = chosenItem(ComboBox9);
        r->transparencyIndexText = std::to_string(ComboBox9.itemIndex);
    }
    ComboBox9.colour = aqua;
}

void TForm1::ComboBox10Change() {
    if (ReportFields* r = reportFields()) r->timeEvidenceText = chosenItem(ComboBox10);
    ComboBox10.colour = aqua;
}

void TForm1::ComboBox11Change() {
    if (ReportFields* r = reportFields()) r->timeLogText = chosenItem(ComboBox11);
    ComboBox11.colour = aqua;
}

void TForm1::Button17Click() {
    TEmailReport* window = satellites_.emailReport;
    const ReportFields* r = reportFields();
    // Nothing happens without the report window, the fields and at least two result rows under the
    // titles.
    if (!window || !r || StringGrid5.cells.size() <= 2) return;
    XmlReportInputs xml;
    xml.fields = *r;
    xml.grid = StringGrid5.cells;
    xml.stabilityItem = chosenItem(ComboBox8);
    xml.transparencyItem = chosenItem(ComboBox9);
    // Worked out once, so that both reports carry the same remarks.
    const std::string remarks = reportRemarks();
    xml.remarks = remarks;
    const CivilDate date = today();
    xml.year = date.year;
    xml.month = date.month;
    xml.day = date.day;
    // The XML comes first because the e-mail report below takes these lines as its xmlLines.
    window->Memo1.lines = buildXmlReport(xml);

    EmailReportInputs mail;
    mail.fields = *r;
    mail.grid = StringGrid5.cells;
    mail.camera = state_.cameraSettings;
    mail.cameraSettingsRead = cameraSettingsRead_;
    mail.measuredIntervalText = Edit7.text;
    mail.remarks = remarks;
    mail.xmlLines = window->Memo1.lines;
    window->Memo2.lines = buildEmailReport(mail);
    window->datName = datFileName(*r);
    // These lines are filled by SpeedButton10Click, so they hold the light curve of its latest
    // use.
    window->datLines = r->datLines;

    window->visible = true;
    state_.stepFlags.reportDone = true;
    stepFlagsChanged();
}

void TForm1::SpeedButton10Click() {
    if (state_.measureMode != MeasureMode::Measured) {
        port_.showMessage(MessageKind::Information,
                          "This function requires to performance light measurement. Retry after the identification.",
                          MessageButtons::Ok);
        return;
    }
    ReportFields* r = reportFields();
    // identifire can be followed here because a non-null r means that the window exists.
    if (!r || !satellites_.identifire->identificationApplied) {
        port_.showMessage(MessageKind::Information,
                          "This function requires to performance Identification. Retry after the identification.",
                          MessageButtons::Ok);
        return;
    }
    const ReportSpan& span = graph_.reportSpan;
    const int last = static_cast<int>(state_.frames.size()) - 1;
    // The span is cut to the stored frames. With 50 frames, a span of 40 to 60 becomes 40 to 49; a
    // reversed span of 30 to 10 becomes 30 to 30. The max with 0 keeps the upper limit from
    // falling below the lower one, which std::clamp does not allow.
    const int a = std::clamp(span.first, 0, std::max(last, 0));
    const int b = std::clamp(span.last, a, std::max(last, 0));
    buildDatLightCurve(*r, state_.frames, a, b);
    Memo6.lines = r->datLines;
    drawGraph(true);
    state_.stepFlags.datDone = true;
    stepFlagsChanged();
}

void TForm1::Button34Click() {
    if (!state_.stepFlags.measureDone) return;
    CsvInputs in;
    in.frames = state_.frames;
    in.run = state_.runRange;
    in.frameCount = state_.source.frameCount;
    // Without the identifire window, the fields and the shadow velocity keep their initial values
    // and the CSV is still built.
    if (const ReportFields* r = reportFields()) in.fields = *r;
    if (satellites_.identifire) in.shadowVelocity = satellites_.identifire->selectedEvent.shadowVelocity;
    // The header's name field is padded with zero bytes or spaces.
    in.instrument = state_.source.serHeader.instrument.substr(0, state_.source.serHeader.instrument.find('\0'));
    in.instrument.erase(in.instrument.find_last_not_of(' ') + 1);
    in.camera = state_.cameraSettings;
    in.results = StringGrid3.cells;
    CsvText csv = buildCsv(in);
    Memo4.lines = std::move(csv.lines);
    if (!csv.message.empty()) port_.showMessage(MessageKind::Information, csv.message, MessageButtons::Ok);
}

void TForm1::Button11Click() {
    // No run has been made: nothing to export.
    if (!state_.stepFlags.measureDone || state_.frames.empty()) return;
    // Replaces what Memo4 held, just as Button34Click does, so Button35Click saves whichever was
    // made last.
    Memo4.lines = buildOldCsv(state_.frames, state_.runRange);
}

void TForm1::Button35Click() {
    FileDialogRequest request;
    request.title = "Save CSV";
    request.filter = "CSV (*.csv)";
    auto chosen = port_.chooseSaveFile(request);
    if (!chosen) return;
    // Writes the lines Memo4 holds now and builds nothing itself. Cancelling the dialog writes
    // nothing.
    if (auto s = writeFileAtomically(*chosen, TEmailReport::joinedLines(Memo4.lines)); !s)
        port_.showMessage(MessageKind::Error, "The CSV file could not be saved. " + s.message(), MessageButtons::Ok);
}

// With a source remark "A" and the text "B" in Edit12 the result is "A; B"; the separator appears
// only when there is text to follow it.
std::string TForm1::reportRemarks() const {
    // A light curve from another program says where it came from, whatever the observer adds.
    if (!lightCurve_) return Edit12.text;
    const std::string source = lightCurve_->remark();
    return Edit12.text.empty() ? source : source + "; " + Edit12.text;
}

} // namespace orv::ui
