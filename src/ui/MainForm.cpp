/*
 * Builds the main window's starting state from the stored settings, then moves the user through
 * the analysis steps tab by tab. The step flags in `state_` are the shared ground: the tab and
 * button handlers read them to decide what to enable, tick and redraw, and `stepFlagsChanged`
 * turns them into the indicator colours. A command-line argument enters through
 * `handleCommandLine`, which passes it to the loader for its kind. The configuration must be read
 * before the graph picture gets its final height, because that height depends on the configured
 * font size.
 */
#include "ui/MainForm.h"

#include "reports/ResultFile.h"

namespace orv::ui {

namespace {

constexpr Colour aqua{0, 255, 255};
constexpr Colour yellow{255, 255, 0};

// Size of the graph picture on the window.
constexpr int graphWidth = 600;
// Height of the plot alone; the constructor adds the title band to it once the graph font size is
// known.
constexpr int graphHeight = 186;

} // namespace

TForm1::TForm1(UiPort& port, const std::filesystem::path& programFolder)
    : port_(port), programFolder_(programFolder) {
    caption = "Orvanta II  \"VESTRA\"  protomodel 2.0.0.4K7";
    PageControl1.pages = {
        {"PreliminaryTab", "Preliminary", true},
        {"LEDTab", "LED Time ", true},
        {"MeasureTab", "Measure / identfy", true},
        {"DiffractionTab", "Diffraction fit", true},
        {"ReportTab", "Report", true},
        {"FilesTab", "Files", true},
        {"ToolsTab", "Tools", true},
    };
    Image2.canvas.resize(160, 28);
    Image3.canvas.resize(150, 140);
    Image4.canvas.resize(graphWidth, graphHeight);
    Image5.canvas.resize(220, 110);

    // Settings first, then the window's starting state.
    readConfiguration(programFolder);
    // The graph's title stands in a band above its plot, as tall as the graph font makes it.
    Image4.canvas.resize(graphWidth, graphHeight + titleBandHeight(Image4.canvas, UpDown20.position));
    // The picture is sized a second time here because `UpDown20` holds the configured font size
    // only after `readConfiguration`.
    Image4.canvas.clear();
    loadSensitivity();
    state_.noStarYet = true;
    state_.videoLoaded = false;
    ScrollBar5.enabled = false;
    for (StringGrid* grid : {&StringGrid2, &StringGrid3, &StringGrid5}) grid->row = 0;
    for (Edit* e : {&Edit3,  &Edit4,  &Edit5,  &Edit6,  &Edit7,  &Edit14, &Edit15, &Edit12, &Edit19, &Edit20,
                    &Edit21, &Edit22, &Edit23, &Edit24, &Edit25, &Edit26, &Edit27, &Edit28, &Edit29, &Edit30,
                    &Edit31, &Edit32, &Edit33, &Edit35, &Edit36, &Edit37, &Edit38, &Edit39, &Edit40, &Edit41,
                    &Edit42, &Edit54, &Edit55, &Edit58, &Edit59, &Edit60, &Edit61, &Edit62})
        e->text.clear();
    Memo4.lines.clear();
    Memo6.lines.clear();

    // A set stop request means that no loop is to run, so the window starts at rest; `FormClose`
    // sets the same value.
    state_.stopRequest = 1;
    state_.measureMode = MeasureMode::Idle;
    state_.ledGraphState = 0;
    state_.timeState = TimeState::StampsOnly;
    state_.ledArea = LedArea{0, 0, 12, 12, false};

    clearStrip();
    state_.setDefined(true, 1);
    state_.referencePsfWidth = 3.0;
    state_.lastPsfWidth = 1.5;
    state_.widthSearchOn = true;
    state_.firstMeasurement.fill(false);
    // Ticks the first nine of the ten objects, indexes 0 to 8, and leaves the last one, "J_",
    // unticked.
    for (std::size_t i = 0; i < CheckListBox1.checked.size(); ++i) CheckListBox1.checked[i] = i < 9;
    state_.graphContent = GraphContent::LightCurve;
    CheckBox1.checked = true;

    // Nothing to step through or measure until a video is open.
    ScrollBar1.enabled = ScrollBar3.enabled = ScrollBar4.enabled = false;
    RadioGroup1.enabled = false;
    UpDown1.enabled = UpDown2.enabled = UpDown3.enabled = UpDown4.enabled = false;
    UpDown8.enabled = UpDown9.enabled = UpDown11.enabled = false;
    SpeedButton6.enabled = SpeedButton7.enabled = false;
    Button13.enabled = Button14.enabled = false;
    TrackBar1.enabled = TrackBar2.enabled = false;
    Panel23.enabled = false;
    // The page stays disabled until `PageControl1Change` or `Button23Click` finds the earlier
    // steps done and enables it.
    PageControl1.pages[DiffractionTab].enabled = false;
    Panel13.visible = true;

    CheckBox11.checked = false;
    PageControl1.activePageIndex = PreliminaryTab;
    // Comes last so that the indicator panels take their colours from the finished starting state.
    stepFlagsChanged();
}

// Without a usable location this returns early and `config_` stays null, so users of `config()`
// must allow for a null pointer. The later problems only warn: `config_` then exists and the
// settings are still taken from it.
void TForm1::readConfiguration(const std::filesystem::path& programFolder) {
    auto location = orv::configLocation(programFolder);
    if (!location) {
        port_.showMessage(MessageKind::Warning,
                          "The settings cannot be kept: " + location.message() +
                              "\nThe program uses its defaults.",
                          MessageButtons::Ok);
        Edit56.text = "11";
        return;
    }
    configLocation_ = *location;
    // An installed program of an earlier version kept its file beside itself; that one is read once.
    if (auto carried = carryOldConfig(*location); !carried)
        port_.showMessage(MessageKind::Warning, carried.message() + "\nThe program starts from its defaults.",
                          MessageButtons::Ok);
    else if (*carried)
        port_.showMessage(MessageKind::Information, carriedConfigMessage(**carried), MessageButtons::Ok);
    config_ = std::make_unique<ConfigFile>(configPath(location->folder));
    if (auto s = config_->loadOrCreateConfig(); !s)
        port_.showMessage(MessageKind::Warning,
                          "The configuration file could not be used: " + s.message() +
                              "\nThe program uses its defaults and leaves the file as it is.",
                          MessageButtons::Ok);
    Memo8.lines = config_->lines();

    StartupSettings settings = config_->readStartupSettings();
    configDir_ = settings.folders;
    Edit49.text = configDir_.videoFolder;
    Edit50.text = configDir_.predictionFolder;
    Edit51.text = configDir_.cameraSetFolder;
    // When the file gives no item, the radio group keeps the choice it was built with.
    if (settings.graphFontRateItem) RadioGroup5.itemIndex = *settings.graphFontRateItem;
    errorDraws.threads = settings.drawThreads;
    // The up-down control is tied to its box, so the box ends up showing the number it took.
    Edit56.text = settings.graphFontSize.text;
    UpDown20.position = settings.graphFontSize.value;
    Edit56.text = std::to_string(UpDown20.position);
}

// The first argument's file name picks the route: result file, then light curve, and anything else
// is opened as a video. Each argument is also logged with a closing bracket, so "a.avi" is listed
// as "a.avi]", which makes trailing spaces visible.
std::optional<VideoOpening> TForm1::handleCommandLine(const std::vector<std::string>& arguments) {
    for (const auto& argument : arguments) commandLineLines_.push_back(argument + "]");
    Memo4.lines = commandLineLines_;
    if (arguments.empty()) return std::nullopt;
    // A file manager hands over a result file the same way as a recording.
    if (isResultFileName(arguments[0])) {
        loadResultFile(arguments[0]);
        return std::nullopt;
    }
    if (isLightCurveFileName(arguments[0])) {
        openLightCurve(arguments[0]);
        return std::nullopt;
    }
    // Must be set before `openVideo`, which is to use this file for the opening. A second argument
    // has no effect on the two routes above.
    if (arguments.size() >= 2) state_.settingsPathOverride = arguments[1];
    return openVideo(arguments[0]);
}

void TForm1::goToTab(int tab) {
    PageControl1.activePageIndex = tab;
    // Called explicitly so that a tab change made by the program has the same effects as one made
    // by the user.
    PageControl1Change(tab);
}

void TForm1::PageControl1Change(int tab) {
    PageControl1.activePageIndex = tab;
    if (tab != DiffractionTab) RadioGroup3.itemIndex = 0;
    const StepFlags& flags = state_.stepFlags;
    // Once the LED step is done this branch is skipped, so going back to the tab does not reset
    // the measure mode to `Idle`. The fit branch below needs that mode to be `Measured`.
    if (tab == LEDTab && !flags.ledDone) {
        ScrollBar1.enabled = true;
        state_.measureMode = MeasureMode::Idle;
        setRunControlsEnabled(true, true, true);
        std::fill(CheckListBox1.checked.begin(), CheckListBox1.checked.end(), true);
    } else if (tab == DiffractionTab && state_.videoLoaded && flags.measureDone && flags.identifyDone) {
        RadioGroup3.itemIndex = 1;
        // The event must also be identified and its light curve prepared before fitting.
        if (flags.datDone && state_.measureMode == MeasureMode::Measured) {
            PageControl1.pages[DiffractionTab].enabled = true;
            Panel30.enabled = Panel12.enabled = Panel13.enabled = true;
            Edit46.text = "50";
            ScrollBar9.position = 50;
            std::fill(CheckListBox1.checked.begin(), CheckListBox1.checked.end(), false);
            CheckListBox1.checked[0] = true;
            // A run that began at frame 0 is a run too: its curve (and its fit) is drawn again.
            drawGraph(true, fitOverlayShown_);
        }
    } else if (tab == ReportTab && flags.fitDone) {
        Panel30.enabled = Panel12.enabled = Panel13.enabled = true;
        Edit46.text = "50";
        ScrollBar9.position = 50;
        std::fill(CheckListBox1.checked.begin(), CheckListBox1.checked.end(), true);
        onReportTabShown();
    }
}

void TForm1::SpeedButton9Click() {
    if (state_.videoLoaded) goToTab(LEDTab);
}

void TForm1::Button16Click() {
    if (!state_.videoLoaded) return;
    goToTab(MeasureTab);
    // Passing false clears the graph, so nothing drawn in the LED step remains when measuring
    // starts.
    drawGraph(false);
}

void TForm1::Button23Click() {
    const StepFlags& flags = state_.stepFlags;
    // A light curve from a file goes on to the fit as soon as its event's geometry is in.
    if (!(state_.videoLoaded && (flags.datDone || lightCurve_) && flags.identifyDone)) return;
    RadioGroup3.itemIndex = 1; // the selection display on
    goToTab(DiffractionTab);
    // `goToTab` enables the page only when `datDone` is set, so a light curve from a file needs it
    // enabled here.
    PageControl1.pages[DiffractionTab].enabled = true;
    Panel23.enabled = true;
    Edit46.text = "50";
    ScrollBar9.position = 50;
    for (std::size_t k = 1; k < CheckListBox1.checked.size(); ++k) CheckListBox1.checked[k] = false;
    // The range before the event stays inside the measured frames.
    const int d = -std::abs(state_.runRange.runStart - state_.runRange.eventFrame);
    // The inner end is settled first because the outer control's maximum may be taken from it
    // below. With d = -5, an inner end of -11 moves to -3 and the outer end, at -30, then moves to
    // -5, which leaves the range -5 to -3. With d = -15, the inner -11 stays and only the outer
    // end moves, to -15.
    if (UpDown13.position < d) {
        UpDown13.position = d + 2;
        UpDown13.min = d + 2;
    }
    if (UpDown12.max < d) UpDown12.max = UpDown13.position - 1;
    if (UpDown12.position < d) UpDown12.position = d;
    if (UpDown12.min < d) UpDown12.min = d;
    // The ranges and levels must follow the moved controls before the graph is drawn from them.
    recomputeRanges();
    drawGraph(true);
}

// Colours are worked out afresh from the flags on each call, so code that changes a flag must call
// this for the change to show.
void TForm1::stepFlagsChanged() {
    const StepFlags& f = state_.stepFlags;
    Panel16.colour = f.preliminaryDone ? aqua : defaultPanelColour;
    // Done takes precedence over partial: yellow shows only while the LED step is partial and not
    // yet done.
    Panel17.colour = f.ledDone ? aqua : (f.ledPartial ? yellow : defaultPanelColour);
    Panel18.colour = f.measureDone ? aqua : defaultPanelColour;
    Panel19.colour = f.identifyDone ? aqua : defaultPanelColour;
    Panel20.colour = f.fitDone ? aqua : defaultPanelColour;
    Panel21.colour = f.reportDone ? aqua : defaultPanelColour;
    Panel22.colour = defaultPanelColour;
}

void TForm1::FormClose() {
    state_.stopRequest = 1;
    // Separate from the stop request and atomic, because the simulated error draws can run on
    // several threads and watch this flag.
    drawsCancel_ = true;
    // The pointer is null until `attachSatellites` has supplied the window.
    if (satellites_.fileInfo) satellites_.fileInfo->visible = false;
}

// Leaves the Stop and CLR buttons as they are.
void TForm1::setRunControlsEnabled(bool play, bool measure, bool erase) {
    SpeedButton1.enabled = play;
    SpeedButton4.enabled = measure;
    SpeedButton6.enabled = erase;
}

void TForm1::setGraphControlsEnabled(bool enabled) {
    ScrollBar3.enabled = ScrollBar4.enabled = UpDown9.enabled = enabled;
}

} // namespace orv::ui
