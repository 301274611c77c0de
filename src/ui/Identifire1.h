#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/Result.h"
#include "config/ConfigFile.h"
#include "identify/PredictionEvent.h"
#include "identify/PredictionReader.h"
#include "identify/ReportFields.h"
#include "ui/Controls.h"
#include "ui/SatelliteWindows.h"
#include "ui/UiPort.h"

namespace orv::ui {

class TForm1;

// One box of the window as an outside reader sees it (the command-line tool prints them).
struct BoxView {
    std::string name;
    std::string text;
    Colour colour;
};

// The identification window: which event was observed (chosen from a prediction), by whom, where
// and with what. Its Apply turns the boxes into the identified event and the report texts; the
// observer, site and equipment boxes are kept in the configuration file.
class TIdentifire : public FormWindow {
public:
    TIdentifire(UiPort& port, TForm1& form);

    // ---- Prediction ----
    Button Button1{"1. Load from XML file"};
    Button Button9{"Paste fram clipboard"};
    ListBox ListBox1; // one line per event read
    Memo Memo1;       // the prediction text as loaded
    ProgressBar ProgressBar1;
    Edit Edit27; // search text
    Button SpeedButton1{"Search up"}, SpeedButton2{"Search down"};

    // ---- Event elements ----
    Edit Edit1;                  // date
    Edit Edit2;                  // UT hour
    Edit Edit3;                  // source
    Edit Edit4;                  // star
    Edit Edit5, Edit6, Edit7;    // B, V, R
    Edit Edit8;                  // B - V
    Edit Edit9;                  // spectrum
    Edit Edit10;                 // star diameter, mas
    Edit Edit11;                 // RUWE
    Edit Edit12;                 // asteroid number
    Edit Edit45;                 // asteroid name
    Edit Edit13;                 // asteroid diameter, km
    Edit Edit14;                 // asteroid magnitude
    Edit Edit15;                 // combined magnitude
    Edit Edit16;                 // magnitude drop
    Edit Edit17;                 // distance, km
    Edit Edit18;                 // shadow velocity, m/s
    Edit Edit19;                 // maximum duration, s
    Edit Edit20;                 // Fresnel number
    Edit Edit21, Edit22, Edit23; // error ellipse major, minor, PA
    Edit Edit24;                 // path uncertainty, arcsec
    Edit Edit25;                 // ... in metres
    Edit Edit26;                 // ... in seconds

    // ---- Observer ----
    Edit Edit28, Edit29, Edit30; // first, middle, last name
    Edit Edit31;                 // the composed name (read-only)
    Edit Edit32;                 // co-observer
    Button Button6{"Save items"}, Button2{"Clear items"};

    // ---- Site ----
    Edit Edit33, Edit34, Edit35; // longitude degrees (signed), minutes, seconds
    Edit Edit36, Edit37, Edit38; // latitude
    Edit Edit39;                 // altitude, m
    Edit Edit40;                 // pasted map position
    Button SpeedButton3{"Paste / apply"};
    std::string mapLabel = "from Google Maps / HACSTIP";
    Edit Edit41, Edit42; // city, prefecture or state
    Edit Edit43;         // the composed site name (read-only)
    Edit Edit44;         // country code
    ComboBox ComboBox1{{"China [CHN]", "Hong Kong [HKG]", "India [IND]", "Japan [JPN]", "Korea [KOR]",
                        "Thailand [THA]", "Taiwan [TWN]", "Viet Num [VNM]"},
                       -1};
    std::string countryPrompt = "Country code"; // what the country list shows before a choice
    ComboBox ComboBox2{{"WGS84", "NAD 1927", "ED 1950", "Tokyo", "GB 1936", "Unidentified"}, 0};
    Button Button3{"Save items"}, Button7{"Clear items"};

    // ---- Equipment ----
    ComboBox ComboBox3{{"Unidentified", "Refractor", "Newtonian", "SCT", "Dobsonian", "Binoculars", "Other",
                        "None", "eVscope"},
                       3};
    Edit Edit46; // telescope
    Edit Edit47; // aperture, cm
    Edit Edit48; // F-number
    ComboBox ComboBox4{{"unidentified", "GT502MGG-N", "GT902PMGG", "QHY174GPS", "VK172", "GHS-OSD", "GHS15L",
                        "Ublox NEO7", "Ublox NEO8", "GPS\xE6\xA8\xA1\xE6\x8A\x89 NEO7",
                        "GPS\xE6\xA8\xA1\xE6\x8A\x89 NEO8", "MediaTek MT3333",
                        "\xE7\xA7\x8B\xE6\x9C\x88 AE-GYSFDMAXB "},
                       1};
    Edit Edit49; // GPS model
    Button Button8{"Save equipment"};

    // ---- Apply ----
    Memo Memo2;
    Memo Memo3; // earlier event dates, one per Apply
    ProgressBar ProgressBar2;
    Button Button4{"Apply"}, Button5{"Cancel"};

    // ---- Showing ----
    // Shown over the main window: the boxes are emptied, the applied event shown again, and the
    // observer, site and equipment boxes (and the graph font settings) read from the configuration.
    void show();

    // ---- Prediction ----
    void loadPredictionFile(); // through the open dialog, starting in the prediction folder
    void pastePrediction();    // the clipboard's text
    void Button1Click() { loadPredictionFile(); }
    void Button9Click() { pastePrediction(); }
    void ListBox1Click() { selectEvent(ListBox1.itemIndex); }
    // i < 0 empties the element boxes.
    void selectEvent(int i);
    void displaySelected();
    void searchUp();
    void searchDown();
    void SpeedButton1Click() { searchUp(); }
    void SpeedButton2Click() { searchDown(); }

    // ---- Observer and site ----
    void Edit28Change() { composeObserver(); }
    void Edit29Change() { composeObserver(); }
    void Edit30Change() { composeObserver(); }
    void Edit41Change() { composeSite(); }
    void Edit42Change() { composeSite(); }
    void ComboBox1Change(); // the chosen country's code
    // The coordinate boxes are normalised when they are left or Enter is pressed in them.
    void Edit33Exit();
    void Edit34Exit();
    void Edit35Exit();
    void Edit36Exit();
    void Edit37Exit();
    void Edit38Exit();
    void pasteMapPosition();
    void SpeedButton3Click() { pasteMapPosition(); }

    // ---- Equipment (Exit: left or Enter pressed) ----
    void ComboBox3Change();
    void Edit46Exit();
    void Edit47Exit();
    void Edit48Exit();
    void ComboBox4Change();
    void Edit49Exit();

    // ---- Configuration ----
    void Button6Click(); // save the observer
    void Button2Click(); // clear the observer
    void Button3Click(); // save the site
    void Button7Click(); // clear the site
    void Button8Click(); // save the equipment

    // ---- Apply and Cancel ----
    void apply();
    void cancel();
    void Button4Click() { apply(); }
    void Button5Click() { cancel(); }

    // ---- What the window holds for the rest of the program ----
    PredictionEvent selectedEvent;
    bool identificationApplied = false;
    ReportFields reportFields;
    const std::vector<PredictionEvent>& eventList() const { return events_; }
    // A new video starts without any report texts.
    void clearReportFields() { reportFields = ReportFields{}; }
    // The element boxes in the window's order, with their texts and colours.
    std::vector<BoxView> elementBoxes() const;

private:
    void loadPrediction(const std::function<Result<PredictionLoad>(const PredictionProgress&)>& read);
    void clearElementBoxes();
    void composeObserver();
    void composeSite();
    void longitudeChanged();
    void latitudeChanged();
    void readIdentificationSettings();
    bool confirmed(const char* question);
    void store(const std::function<Status(ConfigFile&)>& write);
    // The diffraction model's star spectrum follows the applied star's colour. The model does not
    // exist yet; these mark where Apply hands the star over to it.
    void recomputeSpectralWeighting() {}
    void finishSpectralComputation() {}

    UiPort& port_;
    TForm1& form_;
    std::vector<PredictionEvent> events_;
};

} // namespace orv::ui
