#pragma once

#include <string>
#include <vector>

#include "ui/Controls.h"
#include "ui/SatelliteWindows.h"
#include "ui/UiPort.h"

namespace orv::ui {

// The report window: the XML report for OCCULT and the e-mail report, each in its own text area
// with a button that copies it whole. The main window fills it each time it shows it.
struct TEmailReport : FormWindow {
    explicit TEmailReport(UiPort& port) : port_(port) {
        caption = "EmailReport";
        clientWidth = 760;
        clientHeight = 640;
    }

    Memo Memo1; // "XML for report"
    Memo Memo2; // "EMail report"
    Button Button3{"Copy to clipboard for OCCULT"};
    Button Button1{"Copy to clipboard for EMail"};
    Button Button2{"Close"};
    // Both texts may also be kept as files: the XML report, and the .dat light curve under its name.
    Button Button4{"Save XML to file"};
    Button Button5{"Save .dat to file"};
    std::string datName;
    std::vector<std::string> datLines;

    void Button3Click() { port_.setClipboardText(joinedLines(Memo1.lines)); }
    void Button1Click() { port_.setClipboardText(joinedLines(Memo2.lines)); }
    void Button2Click() { visible = false; }
    void Button4Click();
    void Button5Click();

    // The lines joined with CR LF, as the clipboard and the report files take them.
    static std::string joinedLines(const std::vector<std::string>& lines);

private:
    void saveLines(const std::string& filter, const std::string& name, const std::vector<std::string>& lines);
    UiPort& port_;
};

} // namespace orv::ui
