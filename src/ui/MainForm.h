#pragma once

#include <array>
#include <filesystem>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/ConfigFile.h"
#include "display/ExportNames.h"
#include "display/FrameDisplay.h"
#include "display/LedGraph.h"
#include "display/LightCurveGraph.h"
#include "eventfit/ErrorSimulation.h"
#include "eventfit/EventFit.h"
#include "eventfit/EventSearch.h"
#include "identify/ReportFields.h"
#include "display/RecordingCanvas.h"
#include "ledtime/AutoCorrection.h"
#include "ledtime/CorrectionLineStore.h"
#include "ledtime/NonLedZone.h"
#include "lightcurve/LightCurveLoad.h"
#include "reports/ResultFile.h"
#include "photometry/MeasureContext.h"
#include "state/MeasurementState.h"
#include "ui/Absorption.h"
#include "ui/Controls.h"
#include "ui/CivilDate.h"
#include "ui/FileInfoU.h"
#include "ui/SatelliteWindows.h"
#include "ui/SpectralProperties1.h"
#include "ui/UiPort.h"
#include "video/VideoOpening.h"

namespace orv::ui {

class TIdentifire;
struct TKAI;
struct TEmailReport;
struct TThreeD;

// The video image: the frame as built by the last refresh and the size it is shown at.
struct VideoImage {
    RgbImage bitmap;
    int shownWidth = 0;
    int shownHeight = 0;
    bool enabled = true;
};

// The main window without a toolkit: its controls as values and its handlers. It owns the one
// MeasurementState of the program. Handlers are grouped by area in MainForm*.cpp.
class TForm1 {
public:
    // Tab indexes of PageControl1, in their order on the window.
    enum Tab : int {
        PreliminaryTab = 0,
        LEDTab = 1,
        MeasureTab = 2,
        DiffractionTab = 3,
        ReportTab = 4,
        FilesTab = 5,
        ToolsTab = 6,
    };

    // The satellite windows, created after the main window.
    struct Satellites {
        TFileInfo* fileInfo = nullptr;
        TWaitInfo* waitInfo = nullptr;
        TThreeD* threeD = nullptr;
        TIdentifire* identifire = nullptr;
        TKAI* kai = nullptr;
        TEmailReport* emailReport = nullptr;
    };

    // programFolder decides where the configuration file lives.
    TForm1(UiPort& port, const std::filesystem::path& programFolder);
    void attachSatellites(const Satellites& satellites) { satellites_ = satellites; }

    std::string caption;

    // ---- Workflow: tabs and step indicators ----
    PageControl PageControl1;
    Panel Panel16{"Preliminary"}, Panel17{"LED/ Time"}, Panel18{"Measure"}, Panel19{"Identify"},
        Panel20{"Diffraction fit"}, Panel21{"Report"}, Panel22{""};
    Panel Panel13{"", defaultPanelColour, true, true};
    Panel Panel23, Panel30, Panel12;
    Button SpeedButton9{"First step of analysis >>> go to  \"LED Time\" processing"};
    Button Button16{"Next, go to Measure / Identiry"};
    CheckBox CheckBox7{"Auto next", true};
    Button Button23{"Next, go to Diffraction fit"};
    RadioGroup RadioGroup3{"Disp select area", {"OFF", "ON"}, 0};
    // The identification window, from the "Measure / identfy" and the "Preliminary" tab.
    Button SpeedButton11{"Read Asteroid / Star information\n and Set Observer / Site"};
    Button SpeedButton17{"Read Asteroid / Star information\n and Set Observer / Site"};

    // ---- Video image, frame position and time ----
    VideoImage Image1;
    StringGrid StringGrid1{{{""}}, 0};
    ScrollBar ScrollBar1{0, 0, 0, false};
    Edit Edit13;
    Button Button13{"-1sec"}, Button14{"+1sec"};
    Edit Edit3, Edit4, Edit5, Edit6, Edit14, Edit15;
    Edit Edit7;                             // "Exposure"
    ScrollBar ScrollBar10{0, 500, 0, true}; // "nornal>> playback speed >> slow"
    CheckBox CheckBox12{"Measure"};         // hide regions

    // ---- Run ----
    Button SpeedButton4{"Measure"}, SpeedButton1{"Play"}, SpeedButton2{"Stop"}, SpeedButton6{"Erase"},
        SpeedButton8{"CLR"};
    Panel Panel11;
    PictureBox Image2; // run strip

    // ---- Object settings (Panel8) ----
    ComboBox ComboBox1{{"A_pply to measure", "B_ase for tracking", "C_omparison star", "D_im star",
                        "E_cceed saturation", "F", "G", "H", "I", "J", ""},
                       0};
    CheckListBox CheckListBox1{{"A_pply to measure", "B_ase of tracking", "C_omparison 1", "D_im star", "E_",
                                "F_", "G_", "H_", "I_", "J_"},
                               std::vector<bool>(10, false)};
    UpDown UpDown1{1, 4, 3, true, true};
    Edit Edit8{"3"};
    UpDown UpDown2{5, 19, 5, true, true};
    Edit Edit9{"5"};
    UpDown UpDown3{1, 25, 20, true, true};
    Edit Edit10{"20"};
    UpDown UpDown4{0, 25, 6, true, true};
    Edit Edit11{"6"};
    UpDown UpDown19{0, 10, 3, true, true};
    Edit Edit52{"3"};
    RadioGroup RadioGroup1{"BKG shape", {"Standard", "LunarLimb"}, 0};
    ScrollBar ScrollBar5{-90, 90, 0, false};
    UpDown UpDown8{1, 25, 5, true, true};
    Edit Edit16{"5"};
    ComboBox ComboBox2{{"Drift", "Anchor", "Off"}, 0};
    ComboBox ComboBox3{{"Individual", "Linked tracking"}, 1};
    CheckBox CheckBox1{"Track to star image / peak"};
    CheckBox CheckBox15{"Smoothing"};
    Edit Edit53;                            // "FWHM"
    PictureBox Image3;                      // star profile
    ScrollBar ScrollBar7{10, 20, 10, true}; // "Stretch"
    // How the frame image is shown in its pane: whole, or magnified (the pane then scrolls).
    ComboBox ComboBoxImageZoom{{"Whole frame", "1:1", "2:1", "3:1", "4:1"}, 0};
    Button SpeedButton3{"information"}, SpeedButton5{"Video"}, SpeedButton7{"3D"};
    ComboBox ComboBox4; // camera of the spectral table (Tools tab)
    Memo Memo2;         // the camera sensitivity file's lines (Tools tab)
    Button Button10{"Spectral chart"};

    // ---- Brightness (Preliminary tab) ----
    TrackBar TrackBar1{0, 1023, 0, false};
    TrackBar TrackBar2{0, 1023, 256, false};
    UpDown UpDown5{2, 20, 10, true, true};
    Edit Edit43{"1.0"};
    PictureBox Image5; // histogram

    // ---- Graph (Panel4) ----
    PictureBox Image4;
    ScrollBar ScrollBar3{1, 320, 100, false};  // "Zoom"
    ScrollBar ScrollBar4{-100, 100, 0, false}; // "Position"
    UpDown UpDown9{3, 100, 10, false, true};   // vertical gain
    UpDown UpDown21{0, 100, 0, true, true};
    RadioGroup RadioGroup2{"", {"PSF", "APT"}, 1};
    CheckBox CheckBox6{"Fit range disp", true};
    CheckBox CheckBox4{"Centerring", true};
    Button Button5{"Clipboard"}, Button37{"File"};
    Button Button24{"Copy to Clipboard"}, Button26{"Save to file"};
    // A close look at the event: the frames around it across the whole graph; unticked, the run.
    CheckBox CheckBoxEventView{"Close-up", false};

    // ---- Event fit ranges (Diffraction fit tab) ----
    UpDown UpDown12{-110, -1, -30, true, true};
    UpDown UpDown13{-110, -1, -11, true, true};
    UpDown UpDown14{1, 110, 11, true, true};
    UpDown UpDown15{1, 110, 30, true, true};
    UpDown UpDown16{-100, -1, -20, true, true};
    UpDown UpDown17{1, 100, 20, true, true};
    UpDown UpDown18{0, 20, 0, true, true}; // star diameter of the model, tenths of a mas
    Edit Edit45{"0.0"};                    // ... in mas
    Edit Edit46{"50"};                     // step height of a double star, %
    ScrollBar ScrollBar9{0, 100, 50, true}; // 100 - step height
    ScrollBar ScrollBar6{0, 892, 0, false}; // contact angle, tenths of a degree
    Edit Edit18{"0"};                       // ... in degrees
    ScrollBar ScrollBar8{0, 2000, 0, true}; // time difference of a double star, ms
    Edit Edit47{"0"};
    CheckBox CheckBox10{"Use predicted mag drop"};
    CheckBox CheckBox5{"MonoChrone diffraction line"};
    CheckBox CheckBox8{"Disp"}; // the results text on the graph
    RadioGroup RadioGroup4{"Auto fit", {"None", "Contact A.", "Step height", "Time dif.", "Diameter"}, 0};
    Button Button18{"Fit to diffraction curve /  obtain event time"};
    Button Button19{"\u03C72"};
    Button Button20{"Add to List"}, Button21{"Case of Miss"}, Button22{"Delete row"};
    Button Button36{"Re-analyzing"};
    ProgressBar ProgressBar1{0, 100, 0};
    StringGrid StringGrid2, StringGrid3{{{""}}, 0}, StringGrid4, StringGrid5;
    // ---- Report tab (MainFormReport.cpp) ----
    Button SpeedButton16{"Make\nReport"}; // on the Diffraction fit tab
    Button Button17{"EMail report <<View and copy>>"};
    Edit Edit34; // "Prediction"
    ComboBox ComboBox5{{"  Unspecified", "a GPS", "b NTP", "c Telephone (fixed or mobile)", "d Radio time signal",
                        "e Internal clock or recorder", "f Stopwatch", "g Other"},
                       1}; // "Time keep"
    ComboBox ComboBox6{{"  Unspecified", "a Analog or Digital video", "b Digital SLR camera video", "c Photometer",
                        "d Sequencial images", "e Drift scan", "f Visual", "g Other"},
                       1}; // "Method"
    ComboBox ComboBox7{{"--", "a* 2nd star", "b* Satellite", "c* Ring"}, 0}; // "Add notes"
    ComboBox ComboBox8{{"  Unspecified", "1 Steady", "2 Slight flickering", "3 Strong flickering"}, 0};
    ComboBox ComboBox9{{"  Unspecified", "1 Clear", "2 Fog", "3 Thin cloud <2", "4 Thin cloud >2", "5 Broken cloud",
                        "6 Star faint", "7 Averted vision"},
                       0};
    ComboBox ComboBox10{{"---", "Recorded"}, 0}; // "Time evidence"
    ComboBox ComboBox11{{"---", "Recorded"}, 0}; // "Time log"
    // The .dat light curve (Measure / identfy tab) and the CSV export (Files and Tools tabs).
    Button SpeedButton10{"  Add .dat format Light \ncurve data to report"};
    Button Button34{"CSV   (Orvanta II)"};
    Button Button11{"CSV old compartible"};
    Button Button35{"Save CSV  to file"};
    Panel Panel38, Panel39, Panel40, Panel5, Panel29, Panel28;
    Edit Edit12, Edit19, Edit20, Edit21, Edit22, Edit23, Edit24, Edit25, Edit26, Edit27, Edit28, Edit29,
        Edit30, Edit31, Edit32, Edit33, Edit35, Edit36, Edit37, Edit38, Edit39, Edit40, Edit41, Edit42,
        Edit54, Edit55, Edit58, Edit59, Edit60, Edit61, Edit62;

    // ---- LED (LED Time tab) ----
    ScrollBar ScrollBar2{0, 100, 0, true}; // "2nd.  Set the  position of LED area"
    CheckBox CheckBox11{"Lock"};
    Button Button1{"Read LED Flash from File"};
    Button Button40{"Set"}, Button41{"Set"}, Button42{"Clear"}; // non-LED zone from, to, clear
    UpDown UpDown6{-15, 0, 0, false, false};                    // seconds before the selected flash
    UpDown UpDown7{0, 15, 0, false, false};                     // seconds after
    Button Button6{"5th.  Fit and Add", false};
    Button Button15{"Delete row"};
    Button Button7{"Finally.  Apply correction"};
    // Times every flash of the recording without a person at the graph (autoCorrectLed).
    Button ButtonAutoLed{"Automatic correction", false};

    // ---- LED time correction (MainFormLed.cpp) ----
    void Button1Click(); // read the LED brightness of every frame
    void ScrollBar2Change();
    void Button40Click();
    void Button41Click();
    void Button42Click();
    void UpDown6Click();
    void UpDown7Click();
    void Button6Click();  // fit and add a correction line
    void Button15Click(); // delete the table's current row
    void Button7Click();  // apply the correction
    void drawLedGraphNow();
    // Flashes timed over the whole recording, fitted and applied without a person at the graph;
    // a correction the levels cannot support is refused with a warning and changes nothing.
    // Returns what was chosen and applied.
    AutoCorrection autoCorrectLed(AutoMethod only = AutoMethod::None);
    void ButtonAutoLedClick();
    const CorrectionLineStore& correctionLines() const { return lines_; }
    const NonLedZone& nonLedZone() const { return nonLedZone_; }
    // What the last drawing of the LED graph found.
    const LedAnalysis& ledAnalysis() const { return ledAnalysis_; }
    double rawIntervalMs = 0;
    double correctedIntervalMs = 0;

    // ---- Files and Tools tabs ----
    Memo Memo4; // the command line as it was given, then the header of the FITS member read last
    Memo Memo6;
    Memo Memo1; // "Processing for" lines
    Memo Memo3; // diagnostics of the opening, stamp analysis, sliders
    Memo Memo5;
    Memo Memo8;                  // configuration reading area
    Edit Edit49, Edit50, Edit51; // video, prediction, camera settings folders
    Button Button27{"Set"}, Button28{"Clear"}; // video folder
    Button Button29{"Set"}, Button30{"Clear"}; // prediction folder
    Button Button31{"Set"}, Button32{"Clear"}; // camera settings folder
    Edit Edit56;                 // graph font size
    UpDown UpDown20{6, 30, 11, true, true};
    RadioGroup RadioGroup5{"Windows display scale", {"100%", "125%", "150%", "175%"}, 0, true};
    UpDown UpDown11{-1, 1, 0, false, true};
    Button Button2{"Check time stamp"};
    Button Button8{"Error table"}, Button9{"Byte order"};
    Button Button4{"FITS TEST"};
    Button Button25{"Save measurement data  (ovx)"};
    Button Button33{"Load measurement data  (.ovx)"};
    Button Button43{"Save light curve for other timing programs"};

    // ---- Measurement result file, Files tab (MainFormFiles.cpp) ----
    void Button25Click(); // save the run's results, after the LED step and the measurement
    void Button33Click(); // load them again, with the video from the file's folder
    // Loads `path` as Button33 does after its dialog. A file that cannot be used is refused with a
    // message before anything changes; returns whether the file was loaded.
    bool loadResultFile(const std::filesystem::path& path);
    // The run's light curve as a CSV file the occultation-timing programs open (PyOTE's form),
    // with the frames' corrected times when the LED correction was made.
    void Button43Click();
    // Time of the event frame as the last event-time fit set it; kept in the result file.
    TickTime eventFrameTime = 0;

    // ---- A light curve measured by another program, Files tab (MainFormLightCurve.cpp) ----
    Button Button44{"Open light curve..."};
    Edit Edit63; // the date of its first line, YYYY-MM-DD, where the file gives none
    ComboBox ComboBox12{{"as the file's program means", "start of exposure", "middle of exposure",
                         "end of exposure"}, 0};   // what its times mark
    Edit Edit64; // the exposure, ms, where it is shorter than the frame interval (empty: the interval)
    Edit Edit65; // a known offset added to every time, ms (empty: none)
    Edit Edit66; // the target's column, a name or a number (empty: the first signal)
    // Asks for a light curve and opens it with the boxes above.
    void Button44Click();
    // Opens `path` as a light curve: read, checked and made the run (no video) before anything
    // changes; a file that cannot be used is refused with a message naming it and its line, and
    // the window stays as it was. Returns whether it was opened.
    bool openLightCurve(const std::filesystem::path& path, const LightCurveReadOptions& read,
                        const LightCurveLoadOptions& load);
    // The same with what the boxes above say.
    bool openLightCurve(const std::filesystem::path& path);
    // Shrinks the statistics and fit ranges about the event frame so that they stay between it and
    // the other edge of a short event (the frames of those edges, where known).
    // Returns whether any range had to shrink.
    bool keepRangesBetweenEdges(std::optional<std::int32_t> previousEdge, std::optional<std::int32_t> nextEdge);
    // A light curve's event shorter than the ranges: clicked at either edge of its likeliest drop,
    // the ranges keep between the two edges (and return to where they stood for the next click).
    void keepRangesInShortEvent(std::int32_t clicked);
    // A checked series made the run, with the window set as after opening it.
    void showLightCurve(const std::filesystem::path& path, const LightCurveSeries& series);
    // A result file saved from a light curve, loaded without the file the light curve came from.
    bool loadLightCurveResult(const std::filesystem::path& path, const ResultFileHeader& header,
                              const std::string& name);
    // The light curve on show, when the run came from one.
    const std::optional<LightCurveSeries>& lightCurve() const { return lightCurve_; }
    // Whether a handler that needs frame pictures may go on; refuses with a message when the run
    // is a light curve without a video.
    bool refuseWithoutVideo(const char* action);
    // The report tab's remarks, after what a light curve from a file says of itself.
    std::string reportRemarks() const;

    // ---- Tools: thin cloud, S/N estimate, error table, byte order (MainFormTools.cpp) ----
    Button Button3{"Correction for thin cloud absorption"}; // Measure / identfy tab
    Button Button38{"View S/N"};                            // Preliminary tab
    Edit Edit48;                                            // its result
    // Opens one more "Absorption" window while a run's results are on the graph.
    void Button3Click();
    const std::vector<std::unique_ptr<TAbsorption>>& absorptionWindows() const { return absorptionWindows_; }
    void SpeedButton7Click(); // "3D": shows the 3D image of the current star
    void Button38Click();
    void Button8Click();
    void Button9Click();

    // ---- Tools tab (MainFormTools.cpp) ----
    void Button27Click(); // set the video folder
    void Button28Click(); // clear it
    void Button29Click(); // set the prediction folder
    void Button30Click();
    void Button31Click(); // set the camera settings folder
    void Button32Click();
    // "FITS TEST": reads a chosen FITS file's header and shows its image in the video image.
    void Button4Click();

    // ---- Spectral sensitivity and chart (MainFormSpectral.cpp) ----
    // Reads the camera table again (at start-up, and before every build of the model's weights):
    // the table, the names, Memo2 and the camera list. A file that is not a complete table is
    // reported once, until its problem changes.
    void loadSensitivity();
    // "Spectral chart": opens one more chart window, drawn from the last weight build.
    void Button10Click();
    // The camera table read last; empty when none was found and every camera is flat.
    const std::filesystem::path& sensitivityFile() const { return sensitivityFile_; }
    // The camera table, the row the model uses and the star and air curves of the last weight build.
    SpectralState& spectral() { return spectral_; }
    const SpectralState& spectral() const { return spectral_; }
    // Every chart window opened so far, oldest first; they stay until the program ends.
    const std::vector<std::unique_ptr<TSpectralProperties>>& spectralCharts() const { return spectralCharts_; }

    // ---- Start-up and workflow (MainForm.cpp) ----
    // The program's arguments: a video, optionally followed by a capture settings file that
    // replaces the one beside the video for this opening, or a measurement result file (.ovx),
    // loaded as "Load measurement data  (.ovx)" loads it. Returns what the video's opening did;
    // nothing when no video was named or a result file was loaded.
    std::optional<VideoOpening> handleCommandLine(const std::vector<std::string>& arguments);
    void PageControl1Change(int tab); // the user selects a tab
    void goToTab(int tab);
    void SpeedButton9Click();
    void Button16Click();
    void Button23Click();
    void stepFlagsChanged();
    void SpeedButton11Click(); // show the identification window
    void SpeedButton17Click();
    void FormClose();

    // ---- Report tab, reports and exports (MainFormReport.cpp) ----
    void SpeedButton16Click(); // "Make Report": check the results and fill the report tab
    // The report tab became the active tab: refilled once it has been made.
    void onReportTabShown();
    bool checkResults();
    void fillReportTab();
    void ComboBox5Change();
    void ComboBox6Change();
    void ComboBox7Change();
    void ComboBox8Change();
    void ComboBox9Change();
    void ComboBox10Change();
    void ComboBox11Change();
    void Button17Click();      // the report window with the XML and e-mail reports
    void SpeedButton10Click(); // the .dat light curve into Memo6
    void Button34Click();      // CSV into Memo4
    void Button11Click();      // the old CSV layout into Memo4
    void Button35Click();      // Memo4 saved to a file
    // Today's local date as the reports print it; the tests and the command-line tool may fix it.
    std::function<CivilDate()> today = localDate;
    bool reportPrepared() const { return reportPrepared_; }

    // ---- Diffraction fit (MainFormFit.cpp) ----
    // The ranges, the event kind and the levels from the range controls (after every range change).
    void recomputeRanges();
    void UpDown12Click();
    void UpDown13Click();
    void UpDown14Click();
    void UpDown15Click();
    void UpDown16Click();
    void UpDown17Click();
    // Holding the mouse on the outer range ends steps by 1 for five changes, then by 3.
    void UpDown12MouseDown();
    void UpDown12MouseUp();
    void UpDown15MouseDown();
    void UpDown15MouseUp();
    void ScrollBar6Change(); // contact angle
    void Edit18Enter();
    void UpDown18Click(); // star diameter
    void ScrollBar9Change(); // step height
    void Edit46Exit();
    void Edit46Enter();
    void ScrollBar8Change(); // time difference
    void Edit47Commit();     // leaving Edit47 or Enter in it
    void Button18Click();    // fit, with the automatic search chosen
    void Button19Click();    // the chi-square listing
    void Button20Click();    // add to the results list
    void Button21Click();    // case of miss
    void Button22Click();    // delete the selected row of the results list
    void CheckBox8Click();   // the results text on the graph
    void Button36Click();    // "Re-analyzing": the fits and the run are erased to start again
    void CheckBoxEventViewClick(); // the event close-up or the whole run
    void StringGrid3Click();       // a row of the results list chosen: its event close up
    // The model inputs as the page and the identification give them.
    ModelInputs modelInputs() const;
    FitSettings fitSettings() const;
    // One fit with the controls as they stand (builds the model, fits, writes StringGrid4).
    bool fitOnce();
    const FitOutcome& fitOutcome() const { return fit_.outcome; }
    const LevelStatistics& levels() const { return fit_.levels; }
    const RangeEnds& rangeEnds() const { return fit_.ends; }
    const DiffractionModel& model() const { return fit_.model; }
    EventKind eventKind() const { return fit_.kind; }
    // Trials of the last automatic search: (setting, score), in the order run.
    const std::vector<std::pair<double, double>>& autoFitTrials() const { return fit_.trials; }
    bool defaultModelGeometryUsed() const { return fit_.defaultGeometry; }
    // Error bars from draws of the fitted curve with the measured noise, and the chance that noise
    // alone gave the dip; made after every fit. A miss keeps the smallest drop seen at 3 sigma.
    RadioGroup RadioGroup6{"1 sigma error in the list", {"Rule", "Simulated"}, 0};
    Panel Panel41{"", defaultPanelColour, true, false}; // the warning when the dip may be noise
    Panel Panel42{"", defaultPanelColour, true, false}; // the warning when the model does not fit the edge
    Panel Panel43{"", defaultPanelColour, true, false}; // says that a run ended at the last frame
    // The draws' number, seed and threads (from the configuration; 0: every core).
    ErrorDrawSettings errorDraws;
    void simulateErrorBars();
    // Whether a fit (its automatic search or its draws) is running.
    bool fitInProgress() const { return fit_.inProgress; }
    const SimulatedErrors& simulatedErrors() const { return fit_.simulated; }
    // The noise the error bars and the false-alarm chance draw on, measured about the event frame.
    MeasuredNoise measuredNoise() const;
    // How far the LED-corrected time of frame `frame` may be off (ms), from the correction lines
    // in the table and the stamps' fitted interval; 0 without lines.
    double timeBaseMsAt(std::int32_t frame) const;
    const FalseAlarm& falseAlarm() const { return fit_.falseAlarm; }
    // Whether the model draws the edge the light shows, and the star disks the edge allows.
    const ModelFitTest& modelFit() const { return fit_.modelFit; }
    const EdgeSmoothing& edgeSmoothing() const { return fit_.edge; }
    double missDrop() const { return fit_.missDrop; }
    // The results text's lines about the simulated errors, the false alarm and a miss.
    std::vector<std::string> errorTextLines() const;

    // ---- Video (MainFormVideo.cpp) ----
    void SpeedButton5Click(); // "Video": choose and open
    VideoOpening openVideo(const std::filesystem::path& path);
    void Button13Click(); // -1sec
    void Button14Click(); // +1sec
    void UpDown11Click(int direction);
    void SpeedButton3Click(); // file information
    // Drop analysis and regression over the stamps stored in the frame records.
    void analyseFrameStamps();

    // ---- Frame refresh and display (MainFormFrame.cpp) ----
    void refreshFrame();
    // The two halves of a refresh. Measuring loads the frame at the scroll bar's position,
    // measures every object and keeps the frame's time (false when the frame cannot be loaded,
    // which also stops a running loop); showing builds the picture and the fields from what was
    // measured and changes nothing that is stored.
    bool measureCurrentFrame();
    void showMeasuredFrame();
    void storeFrameTime(int pos);
    void showFrameTime(int pos);
    void showFitsHeaderLog();
    void ScrollBar1Change();
    void TrackBar1Change();
    void TrackBar2Change();
    void TrackBar1MouseUp();
    void TrackBar2MouseUp();
    void UpDown5Click();
    void ScrollBar7Change();

    // ---- Objects (MainFormObjects.cpp) ----
    enum class MouseButton { Left, Right };
    void Image1MouseDown(MouseButton button, int x, int y); // x, y in the shown image
    void AddStar1Click();
    void DeleteStar1Click();
    void SetPositionOnly1Click();
    void Cancel1Click() {}
    void ComboBox1Change();
    void ComboBox2Change();
    void UpDown1Click();
    void UpDown2Click();
    void UpDown3Click();
    void UpDown4Click();
    void UpDown8Click();
    void UpDown19Click();
    void RadioGroup1Click();
    void ScrollBar5Change();
    void CheckListBox1ClickCheck();

    // ---- Run (MainFormRun.cpp) ----
    void SpeedButton4Click(); // start a measurement run
    void SpeedButton2Click(); // stop
    void SpeedButton1Click(); // play
    void SpeedButton6Click(); // erase the run
    void SpeedButton8Click(); // clear the run strip

    // ---- Graph and picture export (MainFormGraph.cpp) ----
    // The light curve, or a cleared graph; withFit adds the fit (and the results text when
    // CheckBox8 is ticked).
    void drawGraph(bool withRun, bool withFit = false);
    // The light curve as drawGraph draws it, on another picture (an export at its own size), with
    // the results text when `resultsText` or CheckBox8 asks for it.
    void paintGraph(Canvas& canvas, GraphState& graph, bool withRun, bool withFit, bool resultsText);
    // Where frame f's point stands on the graph ({0, 0}: not drawn), for a click on it.
    Point graphPointOf(std::int32_t f) const { return graphPoint(graph_, f); }
    // The light curve during a run: the frames measured so far at the whole run's scale.
    void drawGraphSoFar();
    void redrawGraph();           // whatever the graph shows now
    // The window gives the graph another size: what it shows is drawn again to fill it.
    void Image4Resize(int width, int height);
    void Image4MouseUp(int x, int y);
    void ScrollBar3Change();
    void ScrollBar4Change();
    void UpDown9Click();
    void UpDown21Click();
    void UpDown20Click();
    void RadioGroup2Click();
    void RadioGroup3Click();
    void Button2Click();  // "Check time stamp"
    void Button24Click(); // copy the graph
    void Button26Click(); // save the graph
    void Button5Click();  // copy the frame
    void Button37Click(); // save the frame
    GraphSettings graphSettings() const;
    GraphState& graphState() { return graph_; }
    // The identified event's texts that titles and file names use (empty until one is identified).
    ExportNameParts exportNameParts() const;

    MeasurementState& state() { return state_; }
    const MeasurementState& state() const { return state_; }
    ConfigFile* config() { return config_.get(); }
    // Where the configuration file is kept and why; nullopt when no folder could be found for it.
    const std::optional<ConfigLocation>& configLocation() const { return configLocation_; }
    const TConfigDir& configDir() const { return configDir_; }
    // The measurement settings as the controls show them.
    MeasureContext measureContext();
    DisplaySettings displaySettings() const;
    bool imageClickable() const { return imageClickable_; }
    // Why the frame shown could not be loaded; empty while it is loaded.
    const std::string& frameLoadProblem() const { return frameLoadProblem_; }
    // The frames a run could not load and left unmeasured, in order.
    const std::vector<int>& unloadedRunFrames() const { return unloadedRunFrames_; }

private:
    void readConfiguration(const std::filesystem::path& programFolder);
    void setFolder(WorkFolder folder);
    void clearFolder(WorkFolder folder);
    void configWriteFailed(const Status& status);
    void applyFitRanges(const FitRanges& ranges);
    void clearStrip();
    void applyRadiusBounds();
    void apertureControlChanged();
    void setRunControlsEnabled(bool play, bool measure, bool erase);
    void setGraphControlsEnabled(bool enabled);
    void loadControlsFromObject(int k);
    void recolourComboBox1();
    bool refuseWhileResults();
    void showUnloadedFrame(int pos, const std::string& problem);
    bool refuseWithoutFrame(const char* action);
    void reportUnloadedRunFrames();

    UiPort& port_;
    std::filesystem::path programFolder_;
    MeasurementState state_;
    SpectralState spectral_;
    std::string sensitivityProblemShown_;
    std::filesystem::path sensitivityFile_;
    std::vector<std::string> commandLineLines_; // shown at the top of Memo4
    std::vector<std::unique_ptr<TSpectralProperties>> spectralCharts_;
    std::vector<std::unique_ptr<TAbsorption>> absorptionWindows_;
    std::unique_ptr<ConfigFile> config_;
    std::optional<ConfigLocation> configLocation_;
    TConfigDir configDir_;
    Satellites satellites_;
    bool imageClickable_ = false;
    Point popupPixel_;
    std::string frameLoadProblem_;
    std::vector<int> unloadedRunFrames_;
    std::string unloadedRunProblem_; // why the first of them could not be loaded
    GreyTable grey_;
    RunStripColumn stripColumn_;
    GraphState graph_;
    NonLedZone nonLedZone_;
    CorrectionLineStore lines_;
    LedAnalysis ledAnalysis_;
    bool fitRequested_ = false;
    std::optional<LightCurveSeries> lightCurve_;
    std::optional<EventSearch> lightCurveDrop_;      // where its likeliest drop lies
    std::optional<std::array<UpDown, 6>> rangesBeforeShrink_; // the ranges before a short event shrank them
    bool followSelection_ = false;
    bool flashSelected_ = false;
    bool suppressRangeControls_ = false;
    bool reportPrepared_ = false;
    bool cameraSettingsRead_ = false; // the opened video's capture settings file was read
    ReportFields* reportFields();
    void readReportLists();
    void prepareReport(); // marks the report made, empties the current result and fills the tab
    // Fields of the result file without a meaning, carried from a loaded file to the next save.
    std::int32_t resultReservedWord_ = 0;
    std::uint8_t resultReservedByte_ = 0;
    void showCorrectionTable();
    void afterCorrection(const AppliedCorrection& applied);
    FitRanges6 fitRanges6() const;
    double scoreTrial(std::int32_t index);
    std::int32_t bestTrial(std::int32_t from, std::int32_t to) const;
    void keepRangesOrdered();
    // The results text's lines as the graph shows them, and how many of them are event lines.
    std::vector<std::string> resultsTextLines(int& eventLines) const;
    // The frames the event close-up shows: the fit's ranges around the event frame, or around the
    // frame of the chosen result row.
    std::optional<GraphSettings::FrameWindow> eventWindow() const;
    // Whether the fit was drawn over the light curve last time, for a redraw at another size.
    bool fitOverlayShown_ = false;
    // The frame of the result row chosen in the list (-1: none), shown close up in place of the fit.
    std::int32_t chosenRowFrame_ = -1;

    struct MouseHold {
        bool held = false;
        int changes = 0;
        int last = 0;
    };
    MouseHold hold12_, hold15_;
    static void holdStep(UpDown& control, MouseHold& hold);

    // What the diffraction fit keeps between handlers.
    struct FitState {
        DiffractionModel model;
        RangeEnds ends;
        LevelStatistics levels;
        EventKind kind = EventKind::D;
        FitOutcome outcome;
        AutoFitScores scores;
        std::vector<std::pair<double, double>> trials;
        bool inProgress = false;
        bool defaultGeometry = false;
        SimulatedErrors simulated;
        FalseAlarm falseAlarm;
        ModelFitTest modelFit;
        EdgeSmoothing edge;
        double missDrop = 0;
    } fit_;
    // Set when the window closes: draws still running stop at once.
    std::atomic<bool> drawsCancel_{false};
};

// The colour "Current operation" takes for its chosen item.
Colour comboBox1Colour(int item);

} // namespace orv::ui
