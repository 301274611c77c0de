/*
 * Drives the event identification window without a screen: the tests fill boxes, call the event
 * handlers by hand and read back boxes, report texts and the main form. Data runs from a
 * prediction file or the clipboard into the event list, from the selected line into the element
 * boxes, and on Apply from the boxes into the selected event, the report fields and the main form.
 * A scripted port supplies the answers to dialogs and records the messages. Observer, site and
 * equipment take a second path through the configuration file in the program folder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/ConfigFile.h"
#include "support/TestSupport.h"
#include "ui/OrvantaWindows.h"

namespace orv {
namespace {

using test::TempDir;
using ui::MessageAnswer;
using ui::TForm1;
using ui::TIdentifire;

// Three events of a real prediction file as the prediction program writes it (CR LF line ends).
std::string threeEvents() {
    // The sample has 30 lines: the XML declaration, the root's two tags and nine lines for each
    // event. Two stars are from UCAC4 and one from TYC, which lets the search tests tell a match
    // from a miss.
    const char* const lines[] = {
        R"(<?xml version="1.0" encoding="utf-8"?>)",
        R"(<Occultations>)",
        R"(  <Event>)",
        R"(    <Elements>JPL#47+INTG:2023-Dec-05,0.26,2024,1,4,22.964245,0.079998,0.530961,-6.425429,0.968085,-0.000416,-0.000204,0.000001,0.000000</Elements>)",
        R"(    <Earth>20.9283,24.8261,-163.23,-22.69,False</Earth>)",
        R"(    <Star>UCAC4 575-037911,7.27148376,24.8686687,13.38,13.14,12.75,0.0,0,,7.29621845,24.8261384,4.55,4.48,0,0,0</Star>)",
        R"(    <Object>22268,1981 EJ26,17.67,3.010,1.3150,0,0,-3.156,6.47,,0.2,0</Object>)",
        R"(    <Orbit>0,120.9367,2024,1,5,298.2050,35.0191,1.5547,0.12887,2.13202,1.85727,15.04,5.0,0.15</Orbit>)",
        R"(    <Errors>1.215,0.0190,0.0005,97,0.0190,Known errors,1.05,0,0,0</Errors>)",
        R"(    <ID>20240104_037911,60308.83</ID>)",
        R"(  </Event>)",
        R"(  <Event>)",
        R"(    <Elements>JPL#51+INTG:2023-Dec-05,0.36,2024,1,4,22.984674,0.049755,0.572965,-6.623967,0.575224,-0.000015,0.000333,0.000001,0.000000</Elements>)",
        R"(    <Earth>16.2929,19.4626,-163.54,-22.69,False</Earth>)",
        R"(    <Star>UCAC4 548-036348,6.98381004,19.4952800,15.09,14.74,14.24,0.0,0,,7.00767580,19.4625705,2.64,2.69,0,0,0</Star>)",
        R"(    <Object>10456,Anechka,17.29,4.207,1.4969,0,0,-2.751,3.38,,0.4,0</Object>)",
        R"(    <Orbit>0,165.6603,2024,1,5,85.3013,211.7375,2.0516,0.04348,2.37880,2.27538,14.26,5.0,0.15</Orbit>)",
        R"(    <Errors>1.253,0.0123,0.0009,96,0.0123,Known errors,1.00,0,0,0</Errors>)",
        R"(    <ID>20240104_036348,60308.83</ID>)",
        R"(  </Event>)",
        R"(  <Event>)",
        R"(    <Elements>JPL#81:2023-07-30@2023-08-16[OWC],3.90,2023,8,16,8.706836,-0.330947,0.439776,-5.300154,-3.988511,-0.000865,-0.001414,0.000001,0.000000</Elements>)",
        R"(    <Earth>-120.4068,0.7422,50.50,13.77,False</Earth>)",
        R"(    <Star>TYC 559-01642-1,22.29196592,0.6233059,11.73,11.47,11.05,0.0,0,,22.31233020,0.7421805,1.82,1.80,0,0,0</Star>)",
        R"(    <Object>482,Petrina,13.07,45.8,1.8647,0,0,-1.667,-18.81,,2.4,0</Object>)",
        R"(    <Orbit>0,53.9673,2023,8,16,87.9178,179.3705,14.4736,0.09643,2.99829,2.70917,8.97,5.0,0.15</Orbit>)",
        R"(    <Errors>1.152,0.0107,0.0003,82,0.0052,Known errors,0.85,0,-1,-1</Errors>)",
        R"(    <ID>20230816_1642-1,60157.39</ID>)",
        R"(  </Event>)",
        R"(</Occultations>)",
    };
    std::string text;
    for (const char* line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// The hour is rounded to one decimal, so 22.964245 in the first event reads 23.0 and 8.706836 in
// the third reads 8.7.
const std::string line0 = "2024 Jan 4 23.0h UT , (22268) 1981 EJ26 occults UCAC4 575-037911";
const std::string line2 = "2023 Aug 16 8.7h UT , (482) Petrina occults TYC 559-01642-1";

// Member order matters: the folders and the port are built before the windows that receive them
// and are destroyed after them. Each Window has its own program folder, so a configuration saved
// in one test cannot reach another.
struct Window {
    TempDir programFolder;
    TempDir files;
    ui::ScriptedUiPort port;
    ui::OrvantaWindows windows{port, programFolder.path()};
    TForm1& form = windows.form1;
    TIdentifire& id = windows.identifire;

    // "1. Load from XML file" with the sample chosen in the dialog.
    void load() {
        const auto path = files / "three-events.xml";
        test::writeBytes(path, threeEvents());
        port.fileAnswers = {path};
        id.Button1Click();
    }
    void select(int line) {
        id.ListBox1.itemIndex = line;
        id.ListBox1Click();
    }
    void observer(const char* first, const char* middle, const char* last) {
        // Setting the text does not stand in for typing, so each assignment is followed by the
        // handler that recomputes the joined name.
        id.Edit28.text = first;
        id.Edit28Change();
        id.Edit29.text = middle;
        id.Edit29Change();
        id.Edit30.text = last;
        id.Edit30Change();
    }
    std::string configText() const { return test::readBytes(programFolder / "OrvConfig.txt"); }
};

TEST(IdentifireTest, LoadingAPredictionFileListsItsEventsAndShowsTheFirst) {
    Window w;
    TempDir predictions;
    w.port.fileAnswers = {predictions.path()};
    w.form.Button29Click(); // the prediction folder
    w.load();

    // Two answers have been used, one for the folder and one for the file, yet one request is
    // expected: the folder choice is not counted among the file requests.
    ASSERT_EQ(w.port.fileRequests.size(), 1u);
    EXPECT_EQ(w.port.fileRequests[0].initialFolder, predictions.path());
    EXPECT_EQ(w.port.fileRequests[0].filter, "xnl (*.xml)");
    ASSERT_EQ(w.id.ListBox1.items.size(), 3u);
    EXPECT_EQ(w.id.ListBox1.items[0], line0);
    EXPECT_EQ(w.id.ListBox1.items[2], line2);
    EXPECT_EQ(w.id.ListBox1.itemIndex, 0);
    EXPECT_EQ(w.id.eventList().size(), 3u);
    EXPECT_EQ(w.id.Memo1.lines.size(), 30u);
    EXPECT_EQ(w.id.Memo1.lines[1], "<Occultations>");
    EXPECT_EQ(w.id.ProgressBar1.position, 100); // "</Occultations>" is the last line
    EXPECT_EQ(w.id.selectedEvent.asteroidNumber, 22268);
    EXPECT_EQ(w.id.Edit3.text, "JPL#47+INTG:2023-Dec-05");
    EXPECT_EQ(w.id.Edit4.text, "UCAC4 575-037911");
    EXPECT_TRUE(w.port.messages.empty());

    // A file that cannot be read leaves the list as it was.
    w.port.fileAnswers = {w.files / "missing.xml"};
    // This click uses up the scripted answer, which is why the next one acts as a cancelled
    // dialog.
    w.id.Button1Click();
    ASSERT_EQ(w.port.messages.size(), 1u);
    EXPECT_EQ(w.port.messages[0].kind, ui::MessageKind::Warning);
    EXPECT_EQ(w.id.ListBox1.items.size(), 3u);
    EXPECT_EQ(w.id.Edit4.text, "UCAC4 575-037911");

    // A cancelled dialog changes nothing either.
    w.id.Button1Click();
    EXPECT_EQ(w.id.ListBox1.items.size(), 3u);
}

TEST(IdentifireTest, PastingATextWithoutEventsShowsTheBlankEventAndApplyRefusesIt) {
    Window w;
    // A full list with its third event selected comes first, so that the later checks show the old
    // events and boxes being removed and not merely never filled.
    w.port.clipboard = threeEvents();
    w.id.Button9Click();
    ASSERT_EQ(w.id.ListBox1.items.size(), 3u);
    w.select(2);

    w.port.clipboard = "no prediction here";
    w.id.Button9Click();
    EXPECT_TRUE(w.id.ListBox1.items.empty());
    EXPECT_TRUE(w.id.eventList().empty());
    EXPECT_EQ(w.id.Memo1.lines, std::vector<std::string>{"no prediction here"});
    EXPECT_EQ(w.id.Edit3.text, "");
    EXPECT_EQ(w.id.Edit4.text, "");
    EXPECT_EQ(w.id.Edit12.text, "0");
    EXPECT_EQ(w.id.selectedEvent.colourBV, -1);

    // With no event to apply, the click has to stop at the message and leave the applied flag, the
    // progress bar and the main form's step flag untouched.
    w.id.Button4Click();
    ASSERT_EQ(w.port.messages.size(), 1u);
    EXPECT_EQ(w.port.messages[0].text, "Load prediction XML file and Select the phenomenon");
    EXPECT_EQ(w.port.messages[0].kind, ui::MessageKind::Confirmation);
    EXPECT_FALSE(w.id.identificationApplied);
    EXPECT_EQ(w.id.ProgressBar2.position, 0);
    EXPECT_FALSE(w.form.state().stepFlags.identifyDone);
}

TEST(IdentifireTest, SelectingAnEventShowsItsElements) {
    Window w;
    w.load();
    w.select(2);
    const TIdentifire& id = w.id;
    EXPECT_EQ(id.Edit1.text, "2023 Aug 16");
    EXPECT_EQ(id.Edit2.text, " 8.7");
    EXPECT_EQ(id.Edit3.text, "JPL#81:2023-07-30@2023-08-16[OWC]");
    EXPECT_EQ(id.Edit4.text, "TYC 559-01642-1");
    EXPECT_EQ(id.Edit5.text, "11.73");
    EXPECT_EQ(id.Edit6.text, "11.47");
    EXPECT_EQ(id.Edit7.text, "11.05");
    // The colour index is the first star magnitude minus the second: 11.73 - 11.47 = 0.26.
    EXPECT_EQ(id.Edit8.text, "0.26");
    EXPECT_EQ(id.Edit9.text, "A9");
    EXPECT_EQ(id.selectedEvent.spectrum.text(), "A9");
    EXPECT_EQ(id.Edit10.text, "0.0");
    EXPECT_EQ(id.Edit11.text, "0.85");
    EXPECT_EQ(id.Edit12.text, "482");
    EXPECT_EQ(id.Edit45.text, "Petrina");
    EXPECT_EQ(id.Edit13.text, "45.8");
    EXPECT_EQ(id.Edit14.text, "13.07");
    EXPECT_EQ(id.Edit15.text, "11.25");
    // Star and asteroid light add up before the event: magnitudes 11.47 and 13.07 combine to about
    // 11.25. The drop to the asteroid alone is then 13.07 - 11.25, shown as 1.8.
    EXPECT_EQ(id.Edit16.text, "1.8");
    EXPECT_EQ(id.Edit17.text, "278955149.5");
    // The distance of 1.8647 astronomical units is shown in kilometres: 1.8647 * 149597870.7 =
    // 278955149.5.
    EXPECT_EQ(id.Edit18.text, "11752.1");
    // The shadow speed is in metres per second. The hourly motion (-5.300154, -3.988511) has
    // length 6.633 Earth radii, and 6.633 * 6378.137 km / 3600 s is about 11.752 km/s.
    EXPECT_EQ(id.Edit19.text, "3.90");
    EXPECT_EQ(id.Edit20.text, "3133");
    // The value agrees with the radius squared over distance times a 600 nm wavelength: 22900 m
    // squared / (2.7896e11 m * 6e-7 m) is about 3133.
    EXPECT_EQ(id.Edit21.text, "0.0107");
    EXPECT_EQ(id.Edit22.text, "0.0003");
    EXPECT_EQ(id.Edit23.text, "82.0");
    EXPECT_EQ(id.Edit24.text, "0.0052");
    // The last uncertainty is an angle that two later boxes convert. At this distance 0.0052
    // arcseconds span about 7033 m, and at 11752 m/s the shadow takes 0.60 s to cross that.
    EXPECT_EQ(id.Edit25.text, "7033");
    EXPECT_EQ(id.Edit26.text, "0.60");
    EXPECT_EQ(id.reportFields.magDropText, "1.8");
    EXPECT_EQ(id.reportFields.fresnelText, "3133");
    EXPECT_EQ(id.reportFields.uncertaintySecondsText, "0.60");
    // These three boxes can carry a warning colour; the values of this event, 0.85, 3133 and
    // 0.0052, call for none.
    for (const ui::Edit* e : {&id.Edit11, &id.Edit20, &id.Edit24}) EXPECT_EQ(e->colour, ui::white);

    const auto boxes = id.elementBoxes();
    ASSERT_EQ(boxes.size(), 27u);
    EXPECT_EQ(boxes.front().name, "Edit1");
    EXPECT_EQ(boxes.front().text, "2023 Aug 16");

    // A line that is not there changes nothing; no line empties the element boxes.
    w.id.selectEvent(7);
    EXPECT_EQ(id.Edit4.text, "TYC 559-01642-1");
    w.id.selectEvent(-1);
    EXPECT_EQ(id.Edit4.text, "");
    EXPECT_EQ(id.Edit45.text, "");
}

TEST(IdentifireTest, WarningColoursLandInTheirBoxes) {
    Window w;
    // The event is edited in place and redrawn with displaySelected, so no prediction file is
    // needed to reach the warning ranges.
    PredictionEvent& e = w.id.selectedEvent;
    e.ruwe = 5;
    // For this uncertainty the small values are the flagged ones: 0.0005 gives red and 0.0015
    // yellow, while 0.0052 in the sample event stays white.
    e.uncertainty = 0.0005;
    e.asteroidDiameter = 0.1;
    e.distance = 1e8; // Fresnel number 0.04
    w.id.displaySelected();
    EXPECT_EQ(w.id.Edit11.colour, (ui::Colour{255, 204, 204}));
    EXPECT_EQ(w.id.Edit24.colour, (ui::Colour{255, 136, 136}));
    EXPECT_EQ(w.id.Edit20.colour, (ui::Colour{255, 136, 136}));
    EXPECT_EQ(w.id.Edit20.text, "0.04");

    e.ruwe = 2;
    e.uncertainty = 0.0015;
    // The number grows with the square of the diameter: 15 times the earlier 0.1 km gives 225
    // times 0.0417, about 9.4, which moves the box from red to yellow.
    e.asteroidDiameter = 1.5; // 9.4
    w.id.displaySelected();
    EXPECT_EQ(w.id.Edit11.colour, (ui::Colour{255, 255, 0}));
    EXPECT_EQ(w.id.Edit24.colour, (ui::Colour{255, 255, 0}));
    EXPECT_EQ(w.id.Edit20.colour, (ui::Colour{255, 255, 0}));

    // Colours of a shown event do not outlive it.
    w.id.selectEvent(-1);
    EXPECT_EQ(w.id.Edit11.colour, ui::white);
    EXPECT_EQ(w.id.Edit20.colour, ui::white);
}

TEST(IdentifireTest, SearchGoesUpOrDownToTheNearestMatchingLine) {
    Window w;
    w.load();
    // Each search first selects its starting line, so the cases do not depend on where the
    // previous one ended. A search without a match has to leave that line selected.
    auto search = [&](int from, const char* text, bool down) {
        w.select(from);
        w.id.Edit27.text = text;
        if (down)
            w.id.SpeedButton2Click();
        else
            w.id.SpeedButton1Click();
        return w.id.ListBox1.itemIndex;
    };
    EXPECT_EQ(search(0, "UCAC4", true), 1);
    EXPECT_EQ(w.id.Edit12.text, "10456");
    EXPECT_EQ(search(1, "UCAC4", true), 1);   // nothing further down
    EXPECT_EQ(search(1, "Petrina", true), 2); // the last line is reached
    EXPECT_EQ(w.id.Edit45.text, "Petrina");
    EXPECT_EQ(search(2, "1981", false), 0);
    EXPECT_EQ(search(0, "UCAC4", false), 0);  // nothing above the first line
    EXPECT_EQ(search(0, "petrina", true), 0); // case counts
    EXPECT_EQ(search(2, "", false), 2);
}

TEST(IdentifireTest, ObserverSiteAndCountryBoxes) {
    Window w;
    // An empty middle name must not leave a double blank between the other two.
    w.observer("Ann", "", "Lee");
    EXPECT_EQ(w.id.Edit31.text, "Ann Lee");
    // Blanks inside the middle name are removed, so "A. B." becomes "A.B." in the joined name.
    w.observer("Ann", "A. B.", "Lee");
    EXPECT_EQ(w.id.Edit31.text, "Ann A.B. Lee");
    w.id.Edit41.text = "Kyoto";
    w.id.Edit41Change();
    w.id.Edit42.text = "Kyoto";
    w.id.Edit42Change();
    EXPECT_EQ(w.id.Edit43.text, "Kyoto, Kyoto");
    w.id.ComboBox1.itemIndex = 3;
    w.id.ComboBox1Change();
    EXPECT_EQ(w.id.Edit44.text, "JPN");
    EXPECT_EQ(w.id.reportFields.countryCode, "JPN");
}

TEST(IdentifireTest, CoordinateBoxesAreNormalisedWhenLeft) {
    Window w;
    TIdentifire& id = w.id;
    id.Edit33.text = "-5";
    id.Edit33Exit();
    id.Edit34.text = "7";
    id.Edit34Exit();
    id.Edit35.text = "7.26";
    id.Edit35Exit();
    // Leaving a box rewrites its text: longitude degrees get a sign and three digits, minutes two
    // digits, seconds one decimal. The seconds box shows 7.3 while the joined text pads it to
    // 07.3.
    EXPECT_EQ(id.Edit33.text, "-005");
    EXPECT_EQ(id.Edit34.text, "07");
    EXPECT_EQ(id.Edit35.text, "7.3");
    EXPECT_EQ(id.reportFields.longitudeDeg, "-005");
    EXPECT_EQ(id.reportFields.longitudeMin, "07");
    EXPECT_EQ(id.reportFields.longitudeSec, "7.3");
    EXPECT_EQ(id.reportFields.longitudeText, "-005 07 07.3");

    // Less than a degree south stays south.
    id.Edit36.text = "-0";
    id.Edit36Exit();
    // Minutes above 59 are neither limited nor carried into the degrees, so 75 stays 75 in the box
    // and in the report text.
    id.Edit37.text = "75";
    id.Edit37Exit();
    EXPECT_EQ(id.Edit36.text, "-00");
    EXPECT_EQ(id.Edit37.text, "75");
    EXPECT_EQ(id.reportFields.latitudeText, "-00 75 00.0");
    // Text that is not a number becomes zero with a plus sign.
    id.Edit36.text = "abc";
    id.Edit36Exit();
    EXPECT_EQ(id.Edit36.text, "+00");
}

TEST(IdentifireTest, PastedMapPositionFillsBothCoordinates) {
    Window w;
    TIdentifire& id = w.id;
    // Latitude comes first in the pasted pair. The fractions turn into minutes: 0.5 * 60 = 30 and
    // 0.25 * 60 = 15.
    w.port.clipboard = "35.5, 139.25";
    id.SpeedButton3Click();
    EXPECT_EQ(id.Edit40.text, "35.5, 139.25");
    EXPECT_EQ(id.Edit36.text, "+35");
    EXPECT_EQ(id.Edit37.text, "30");
    EXPECT_EQ(id.Edit38.text, "00.0");
    EXPECT_EQ(id.Edit33.text, "+139");
    EXPECT_EQ(id.Edit34.text, "15");
    EXPECT_EQ(id.Edit35.text, "00.0");
    EXPECT_EQ(id.reportFields.latitudeDeg, "+35");
    EXPECT_EQ(id.reportFields.latitudeText, "+35 30 00.0");
    EXPECT_EQ(id.reportFields.longitudeText, "+139 15 00.0");

    // Not a position: only the paste box changes.
    w.port.clipboard = "Tokyo, Japan";
    id.SpeedButton3Click();
    EXPECT_EQ(id.Edit40.text, "Tokyo, Japan");
    EXPECT_EQ(id.Edit36.text, "+35");

    // On the equator and the prime meridian both are "+".
    w.port.clipboard = "0.000000, 0.000000";
    id.SpeedButton3Click();
    EXPECT_EQ(id.Edit36.text, "+00");
    // Longitude degrees filled by pasting have two digits at least, unlike the three digits that
    // leaving the box gives.
    EXPECT_EQ(id.Edit33.text, "+00");
    EXPECT_EQ(id.reportFields.longitudeText, "+00 00 00.0");
}

TEST(IdentifireTest, EquipmentBoxes) {
    Window w;
    TIdentifire& id = w.id;
    EXPECT_EQ(id.ComboBox2.itemIndex, 0);
    EXPECT_EQ(id.ComboBox3.items[std::size_t(id.ComboBox3.itemIndex)], "SCT");
    EXPECT_EQ(id.ComboBox4.items[std::size_t(id.ComboBox4.itemIndex)], "GT502MGG-N");
    // The blank at the end belongs to the item text and has to match as well.
    EXPECT_EQ(id.ComboBox4.items.back(), "\xE7\xA7\x8B\xE6\x9C\x88 AE-GYSFDMAXB ");

    id.ComboBox3.itemIndex = 2;
    id.ComboBox3Change();
    EXPECT_EQ(id.Edit46.text, "Newtonian");
    EXPECT_EQ(id.reportFields.telescopeTypeText, "Newtonian");
    // The list offers a starting text, but the box stays editable: what it holds when left
    // replaces the chosen name in the report.
    id.Edit46.text = "Newtonian 200/1000";
    id.Edit46Exit();
    EXPECT_EQ(id.reportFields.telescopeTypeText, "Newtonian 200/1000");

    // Halves round to the even number, so 12.5 gives 12 and 13.5 gives 14. Blanks around the
    // number are accepted and text that is no number gives 0.
    const std::pair<const char*, const char*> apertures[] = {
        {"12.5", "12"}, {"13.5", "14"}, {" 20 ", "20"}, {"x", "0"}};
    for (auto [typed, shown] : apertures) {
        id.Edit47.text = typed;
        id.Edit47Exit();
        EXPECT_EQ(id.Edit47.text, shown) << typed;
        EXPECT_EQ(id.reportFields.apertureText, shown) << typed;
    }
    id.Edit48.text = "10";
    id.Edit48Exit();
    EXPECT_EQ(id.Edit48.text, "10.0");
    EXPECT_EQ(id.reportFields.fNumberText, "10.0");

    id.ComboBox4.itemIndex = 3;
    id.ComboBox4Change();
    EXPECT_EQ(id.Edit49.text, "QHY174GPS");
    EXPECT_EQ(id.reportFields.gpsModelText, "QHY174GPS");
    // The list index is kept beside the name, so the chosen entry stays known by number even when
    // the name is edited.
    EXPECT_EQ(id.reportFields.gpsModelIndexText, "3");
    id.Edit49.text = "QHY174GPS rev. B";
    id.Edit49Exit();
    EXPECT_EQ(id.reportFields.gpsModelText, "QHY174GPS rev. B");
}

// A window with the first event selected and an observer, a site and equipment entered.
void fillIn(Window& w) {
    // Loading comes first because Apply needs a selected event. Many boxes below are set without
    // their exit handlers, so Apply itself has to read and format them; the text fields that feed
    // a joined name do get their change handlers. ComboBox3 and ComboBox4 keep their starting
    // entries, which the Apply test expects as indices 3 and 1.
    w.load();
    w.observer("Ann", "", "Lee");
    TIdentifire& id = w.id;
    id.Edit32.text = "Bo Kim";
    id.Edit33.text = "+135";
    id.Edit34.text = "05";
    id.Edit35.text = "7.26";
    id.Edit36.text = "+34";
    id.Edit37.text = "30";
    id.Edit38.text = "0.0";
    id.Edit39.text = "120";
    id.Edit41.text = "Kyoto";
    id.Edit41Change();
    id.Edit42.text = "Kyoto";
    id.Edit42Change();
    id.Edit44.text = "JPN";
    id.ComboBox2.itemIndex = 3;
    id.Edit46.text = "C8";
    id.Edit47.text = "20";
    id.Edit48.text = "10.0";
    id.Edit49.text = "GT502MGG-N";
}

TEST(IdentifireTest, ApplyTurnsTheBoxesIntoTheIdentifiedEventAndTheReportTexts) {
    Window w;
    fillIn(w);
    w.id.visible = true;
    w.id.Button4Click();

    const ReportFields& r = w.id.reportFields;
    EXPECT_EQ(r.sourceText, "JPL#47+INTG:2023-Dec-05");
    EXPECT_EQ(r.asteroidLabel, "22268: 1981 EJ26");
    EXPECT_EQ(r.asteroidNumberText, "22268");
    EXPECT_EQ(r.asteroidNameText, "1981 EJ26");
    EXPECT_EQ(r.distanceText, "196721200.0");
    EXPECT_EQ(r.asteroidDiameterText, "3.0");
    EXPECT_EQ(r.asteroidMagText, "17.67");
    EXPECT_EQ(r.eventDateText, "2024 Jan 4");
    // The date is also kept as year, month and day split by bars, a form the export names reuse.
    EXPECT_EQ(r.eventDateYmd, "2024|1|4");
    EXPECT_EQ(r.eventHourText, "23.0");
    EXPECT_EQ(r.longitudeDeg, "+135");
    EXPECT_EQ(r.longitudeText, "+135 05 07.3");
    EXPECT_EQ(r.latitudeText, "+34 30 00.0");
    EXPECT_EQ(r.altitudeText, "120");
    EXPECT_EQ(r.datumName, "Tokyo");
    EXPECT_EQ(r.datumIndexText, "3");
    EXPECT_EQ(r.observerText, "Ann Lee");
    EXPECT_EQ(r.coObserverText, "Bo Kim");
    EXPECT_EQ(r.siteText, "Kyoto, Kyoto");
    EXPECT_EQ(r.countryCode, "JPN");
    EXPECT_EQ(r.catalogue, "UCAC4");
    EXPECT_EQ(r.starNumber, "575-037911");
    EXPECT_EQ(r.colourBVText, "0.24");
    EXPECT_EQ(r.spectrumText, "A8");
    EXPECT_EQ(r.magDropText, "4.5");
    EXPECT_EQ(r.fresnelText, "19.2");
    EXPECT_EQ(r.uncertaintyText, "0.0190");
    EXPECT_EQ(r.telescopeTypeText, "C8");
    EXPECT_EQ(r.telescopeTypeIndexText, "3");
    EXPECT_EQ(r.apertureText, "20");
    EXPECT_EQ(r.gpsModelText, "GT502MGG-N");
    EXPECT_EQ(r.gpsModelIndexText, "1");

    const PredictionEvent& e = w.id.selectedEvent;
    EXPECT_EQ(e.observerName.text(), "Ann Lee");
    EXPECT_EQ(e.coObserverName.text(), "Bo Kim");
    EXPECT_EQ(e.siteName.text(), "Kyoto, Kyoto");
    // The event keeps the seconds as typed, 7.26, although the report text rounds them to 07.3.
    // The sum is about 135.08535 degrees.
    EXPECT_NEAR(e.longitude, 135 + 5 / 60.0 + 7.26 / 3600, 1e-12);
    EXPECT_DOUBLE_EQ(e.latitude, 34.5);
    EXPECT_EQ(e.altitude, 120);
    EXPECT_EQ(e.datumIndex, 3);
    EXPECT_EQ(e.telescopeTypeIndex, 3);
    EXPECT_EQ(e.aperture, 20);
    EXPECT_EQ(e.fNumber, 10);
    EXPECT_EQ(e.gpsModel.text(), "GT502MGG-N");
    EXPECT_EQ(e.asteroidNumber, 22268);
    // The hour comes from the box with its one decimal, so the event now holds 23.0 and no longer
    // 22.964245 from the file.
    EXPECT_DOUBLE_EQ(e.utHour, 23.0);
    EXPECT_NEAR(e.colourBV, 0.24, 1e-12);
    EXPECT_EQ(e.ellipsePA, 0);

    EXPECT_TRUE(w.id.identificationApplied);
    EXPECT_FALSE(w.id.visible);
    EXPECT_EQ(w.id.ProgressBar2.position, 100);
    // Apply also reaches the main form: it marks the step as done and hands over the magnitude
    // drop, the duration of 0.26 s and the star diameter.
    EXPECT_TRUE(w.form.state().stepFlags.identifyDone);
    EXPECT_EQ(w.form.Panel19.colour, (ui::Colour{0, 255, 255}));
    EXPECT_EQ(w.form.Edit59.text, "4.5");
    EXPECT_EQ(w.form.Edit60.text, "0.26");
    EXPECT_EQ(w.form.UpDown18.position, 0);
    EXPECT_EQ(w.form.Edit45.text, "0.0");

    // Each Apply keeps the date it replaces.
    EXPECT_EQ(w.id.Memo3.lines, std::vector<std::string>{""});
    w.select(2);
    w.id.Button4Click();
    EXPECT_EQ(w.id.Memo3.lines, (std::vector<std::string>{"", "2024|1|4"}));
    EXPECT_EQ(w.id.reportFields.eventDateYmd, "2023|8|16");
    EXPECT_EQ(w.id.reportFields.catalogue, "TYC");
}

TEST(IdentifireTest, ApplyReadsNumbersAsTheBoxesShowThem) {
    struct Case {
        const char *d, *m, *s;
        double value;
        const char* text;
    };
    // Unsigned degrees count whole; a "-" below one degree keeps the site west.
    const Case longitudes[] = {
        {"135", "30", "0", 135.5, "+135 30 00.0"},
        {"-0", "30", "0", -0.5, "-000 30 00.0"},
        {"-005", "30", "0", -5.5, "-005 30 00.0"},
        {"+005", "", "", 5, "+005 00 00.0"},
    };
    // The sign applies to the whole angle: "-0" with 30 minutes is -(0 + 30 / 60) = -0.5. Reading
    // the degrees as a plain number would lose that minus and put the site east. Empty minutes and
    // seconds count as zero.
    for (const Case& c : longitudes) {
        Window w;
        fillIn(w);
        w.select(2); // 8.7 h: the hour box has a blank in front
        w.id.Edit33.text = c.d;
        w.id.Edit34.text = c.m;
        w.id.Edit35.text = c.s;
        w.id.Button4Click();
        EXPECT_NEAR(w.id.selectedEvent.longitude, c.value, 1e-12) << c.d;
        EXPECT_EQ(w.id.reportFields.longitudeText, c.text) << c.d;
        EXPECT_DOUBLE_EQ(w.id.selectedEvent.utHour, 8.7);
        // The number is read past the leading blank, but the report text keeps the blank as the
        // box shows it.
        EXPECT_EQ(w.id.reportFields.eventHourText, " 8.7");
    }

    // A B - V box that holds no colour keeps the colour unknown.
    for (const char* noColour : {"--", " - ", ""}) {
        Window w;
        fillIn(w);
        w.id.Edit8.text = noColour;
        w.id.Button4Click();
        // The value -1 marks an unknown colour, so a lone minus sign must not be read as zero.
        EXPECT_EQ(w.id.selectedEvent.colourBV, -1) << '"' << noColour << '"';
    }
}

TEST(IdentifireTest, ApplySetsTheModelStarDiameterWithinItsControl) {
    // The control counts tenths and stops at 20, while the text is not limited: 1.26 gives 13 and
    // "1.3", but 3.5 would be 35 and is held at 20 with "3.5" still shown. The value 0.85 ends at
    // 8, and text that is no number gives 0.
    const std::tuple<const char*, int, const char*> cases[] = {
        {"1.26", 13, "1.3"}, {" 0.85", 8, "0.8"}, {"3.5", 20, "3.5"}, {"x", 0, "0.0"}};
    for (auto [typed, position, text] : cases) {
        Window w;
        fillIn(w);
        w.id.Edit10.text = typed;
        w.id.Button4Click();
        EXPECT_EQ(w.form.UpDown18.position, position) << typed;
        EXPECT_EQ(w.form.Edit45.text, text) << typed;
    }
}

TEST(IdentifireTest, CancelForgetsTheApplyButKeepsTheTexts) {
    Window w;
    fillIn(w);
    w.id.Button4Click();
    // Apply has hidden the window, so it is opened again before Cancel. What show displays depends
    // on the applied flag, which Cancel clears without touching the report texts.
    w.id.show();
    EXPECT_EQ(w.id.Edit4.text, "UCAC4 575-037911"); // the applied event is shown again
    w.id.Button5Click();
    EXPECT_FALSE(w.id.identificationApplied);
    EXPECT_FALSE(w.id.visible);
    EXPECT_EQ(w.id.reportFields.asteroidLabel, "22268: 1981 EJ26");
    w.id.show();
    EXPECT_EQ(w.id.Edit4.text, ""); // not applied: the boxes stay empty
}

TEST(IdentifireTest, ShowEmptiesTheBoxesAndReadsTheConfiguration) {
    Window w;
    w.load();
    ConfigFile& config = *w.form.config();
    // The values go straight into the configuration and not through the boxes, so finding them in
    // the window later proves that show reads them.
    ASSERT_TRUE(config.storeObserver({"Ann", "", "Lee"}));
    ASSERT_TRUE(config.storeGraphFontSize("14"));
    w.id.Edit27.text = "UCAC4";
    w.id.Edit40.text = "35.5, 139.25";
    // A position other than the stored 14 makes the update by show visible.
    w.form.UpDown20.position = 9;

    w.form.SpeedButton11Click();
    EXPECT_TRUE(w.id.visible);
    EXPECT_EQ(w.id.Edit4.text, "");
    EXPECT_EQ(w.id.Edit27.text, "");
    EXPECT_EQ(w.id.Edit40.text, "");
    EXPECT_TRUE(w.id.Memo1.lines.empty());
    EXPECT_EQ(w.id.ListBox1.items.size(), 3u); // the list survives
    EXPECT_EQ(w.id.Edit28.text, "Ann");
    EXPECT_EQ(w.id.Edit31.text, "Ann Lee");
    EXPECT_EQ(w.form.UpDown20.position, 14);
    EXPECT_EQ(w.form.Edit56.text, "14");
    // The fresh file's empty equipment ids select the first items.
    EXPECT_EQ(w.id.ComboBox3.items[std::size_t(w.id.ComboBox3.itemIndex)], "Unidentified");
    EXPECT_EQ(w.id.ComboBox4.items[std::size_t(w.id.ComboBox4.itemIndex)], "unidentified");

    w.id.visible = false;
    // The window opens from two buttons of the main form; hiding it first lets the second one be
    // tested by itself.
    w.form.SpeedButton17Click();
    EXPECT_TRUE(w.id.visible);
}

TEST(IdentifireTest, ObserverSiteAndEquipmentGoThroughTheConfigurationFile) {
    Window w;
    fillIn(w);
    // One refusal is scripted. The later questions find no scripted answer left and are taken as
    // agreed, as the saved values below show.
    w.port.answers = {MessageAnswer::No};
    w.id.Button6Click();
    ASSERT_EQ(w.port.messages.size(), 1u);
    EXPECT_EQ(w.port.messages[0].text, "Save the observer name to the config file. Are you sure?");
    EXPECT_EQ(w.port.messages[0].kind, ui::MessageKind::Warning);
    // After the refusal the name must not be in the file, although the question was asked.
    EXPECT_EQ(w.configText().find("Ann"), std::string::npos);

    w.id.Button6Click();
    w.id.Button3Click();
    w.id.Button8Click();
    ASSERT_EQ(w.port.messages.size(), 3u); // saving the equipment asks nothing
    EXPECT_EQ(w.port.messages[2].text, "Save the observatry to the config file. Are you sure?");
    const std::string text = w.configText();
    // The blanks inside the brackets and the CR LF ends are part of the file's format, so the
    // expected texts have to match them exactly.
    EXPECT_NE(text.find("  [First ] Ann\r\n"), std::string::npos);
    EXPECT_NE(text.find("  [LongDeg   ] +135\r\n"), std::string::npos);
    EXPECT_NE(text.find("  [Geodetic  ] Tokyo\r\n"), std::string::npos);
    EXPECT_NE(text.find("  [Tube    ] C8\r\n"), std::string::npos);
    EXPECT_NE(text.find("  [TeleID  ] 3\r\n"), std::string::npos);
    // The main form shows the configuration, and its memo has to follow each save.
    EXPECT_EQ(w.form.Memo8.lines, w.form.config()->lines());

    // The next session finds them again.
    ui::ScriptedUiPort port;
    // A second set of windows on the same program folder plays the next session; it shares nothing
    // with the first but the file.
    ui::OrvantaWindows again{port, w.programFolder.path()};
    TIdentifire& id = again.identifire;
    // Moving the list away from the stored entry makes the later index 1 prove that the value was
    // read and not just left at its default.
    id.ComboBox4.itemIndex = 5;
    id.show();
    EXPECT_EQ(id.Edit31.text, "Ann Lee");
    EXPECT_EQ(id.Edit33.text, "+135");
    // The seconds are stored as typed, without the rounding that the report text applies.
    EXPECT_EQ(id.Edit35.text, "7.26");
    EXPECT_EQ(id.Edit39.text, "120");
    EXPECT_EQ(id.Edit43.text, "Kyoto, Kyoto");
    EXPECT_EQ(id.Edit44.text, "JPN");
    EXPECT_EQ(id.ComboBox2.itemIndex, 0); // the datum is not read back
    EXPECT_EQ(id.ComboBox3.itemIndex, 3);
    EXPECT_EQ(id.Edit46.text, "C8");
    EXPECT_EQ(id.Edit47.text, "20");
    EXPECT_EQ(id.Edit48.text, "10.0");
    EXPECT_EQ(id.ComboBox4.itemIndex, 1);
    EXPECT_EQ(id.Edit49.text, "GT502MGG-N");

    // Clearing empties the boxes and the stored values.
    id.Button2Click();
    // A datum other than the first is chosen so that the return to index 0 can be seen. Clearing
    // the site writes WGS84 to the file, not an empty value.
    id.ComboBox2.itemIndex = 4;
    id.Button7Click();
    EXPECT_EQ(port.messages[0].text, "Remove the observer name from the config file. Are you sure?");
    EXPECT_EQ(port.messages[1].text, "Remove the observatory from the config file. Are you sure?");
    EXPECT_EQ(id.Edit28.text, "");
    EXPECT_EQ(id.Edit33.text, "");
    EXPECT_EQ(id.Edit41.text, "");
    EXPECT_EQ(id.Edit44.text, "");
    EXPECT_EQ(id.ComboBox2.itemIndex, 0);
    // The joined site text is rebuilt from two empty parts, so its separator remains.
    EXPECT_EQ(id.Edit43.text, ", ");
    const std::string cleared = test::readBytes(w.programFolder / "OrvConfig.txt");
    EXPECT_NE(cleared.find("  [First ] \r\n"), std::string::npos);
    EXPECT_NE(cleared.find("  [LongDeg   ] \r\n"), std::string::npos);
    EXPECT_NE(cleared.find("  [Geodetic  ] WGS84\r\n"), std::string::npos);
    // Clearing observer and site leaves the equipment entries in the file.
    EXPECT_NE(cleared.find("  [Tube    ] C8\r\n"), std::string::npos);
}

TEST(IdentifireTest, TheAppliedEventNamesGraphAndExportsUntilAVideoIsOpened) {
    Window w;
    // Before Apply the names are empty, which gives the later checks after opening a video a state
    // to compare with.
    EXPECT_EQ(w.form.exportNameParts().asteroidNumber, "");
    EXPECT_EQ(w.form.graphSettings().title.dateTime, "");
    fillIn(w);
    w.id.Button4Click();

    const ExportNameParts parts = w.form.exportNameParts();
    EXPECT_EQ(parts.eventDate, "2024|1|4");
    EXPECT_EQ(parts.asteroidNumber, "22268");
    EXPECT_EQ(parts.asteroidName, "1981 EJ26");
    EXPECT_EQ(parts.observer, "Ann Lee");
    // The bars are dropped from the date, giving 202414, while the blank in the asteroid name
    // becomes a hyphen and the one in the observer's name an underscore.
    EXPECT_EQ(frameFileName(parts), "202414_22268_1981-EJ26__Ann_Lee-Image.png");
    const GraphTitle title = w.form.graphSettings().title;
    EXPECT_EQ(title.dateTime, "2024 Jan 4 23.0h UT");
    EXPECT_EQ(title.asteroidNumber, "22268");
    EXPECT_EQ(title.asteroidName, "1981 EJ26");
    EXPECT_EQ(title.starName, "UCAC4 575-037911");
    EXPECT_EQ(title.observer, "Ann Lee");

    test::writeStampedSer(w.files / "v.ser", 64, 48, 8, test::stampsEvery(10, 400'000));
    w.form.openVideo(w.files / "v.ser");
    ASSERT_TRUE(w.form.state().videoLoaded);
    // Opening a video discards the identification, so graph and exports of the new recording
    // cannot carry the previous event's names.
    EXPECT_EQ(w.id.reportFields, ReportFields{});
    EXPECT_EQ(w.form.exportNameParts().eventDate, "");
    EXPECT_EQ(w.form.graphSettings().title.dateTime, "");
}

} // namespace
} // namespace orv
