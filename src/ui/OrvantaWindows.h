#pragma once

#include <filesystem>

#include "ui/EmailReport.h"
#include "ui/FileInfoU.h"
#include "ui/Identifire1.h"
#include "ui/MainForm.h"
#include "ui/SatelliteWindows.h"
#include "ui/SpectralProperties1.h"
#include "ui/ThreeD.h"
#include "ui/kaisqr.h"

namespace orv::ui {

// Every window of the program, created in start-up order: the main window first, then the
// satellite windows, none of them shown.
struct OrvantaWindows {
    OrvantaWindows(UiPort& port, const std::filesystem::path& programFolder)
        : form1(port, programFolder), fileInfo(form1.state()), threeD(port, form1.state()), identifire(port, form1),
          emailReport(port) {
        form1.attachSatellites({&fileInfo, &waitInfo, &threeD, &identifire, &kai, &emailReport});
    }

    TForm1 form1;
    TFileInfo fileInfo;
    TWaitInfo waitInfo;
    TThreeD threeD;
    TIdentifire identifire;
    TSpectralProperties spectralProperties;
    TOrvConfig orvConfig;
    TEmailReport emailReport;
    TKAI kai;
};

} // namespace orv::ui
