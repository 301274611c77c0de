/*
 * Drives the program's windows without a person: it starts them on a scripted port, presses their
 * buttons, and turns what they show into results, text and exit codes. The port is the shared
 * channel: answers to file dialogs are queued in it before a button is pressed, and messages
 * gather in it afterwards. Since the handlers called here mostly report through messages or state,
 * callers note the message count first and then look only at what was added. The opening functions
 * return either a session or the exit code of a failure already printed. Placement helpers return
 * an empty string for success and a reason otherwise.
 */
#include "cli/VideoSession.h"

#include <iostream>

#include "base/Numeric.h"
#include "reports/ResultFile.h"

namespace orv::cli {

std::variant<std::unique_ptr<VideoSession>, int> openVideoSession(const std::string& video,
                                                                  const std::optional<std::string>& settings,
                                                                  const CliContext& context) {
    // The window's command line would load a result file instead of opening a video.
    if (isResultFileName(video))
        return fail(exitUsage, video + " is a measurement result file, not a video: reduce --load takes it up");
    if (isLightCurveFileName(video))
        return fail(exitUsage, video + " is a light curve, not a video: reduce --light-curve " + video + " times it");
    // The session lives on the heap because the windows are built on its port and `form` points
    // into the windows. Handing the unique_ptr to the caller moves none of them, so those links
    // stay valid.
    auto session = std::make_unique<VideoSession>();
    session->windows = std::make_unique<ui::OrvantaWindows>(session->port, context.programDir);
    session->form = &session->windows->form1;
    std::vector<std::string> commandLine{video};
    if (settings) commandLine.push_back(*settings);
    // The video comes first and the settings file, when given, second. The outcome is kept in the
    // session, and its message is what gets printed on failure.
    session->opening = *session->form->handleCommandLine(commandLine);
    if (session->opening.outcome != VideoOpenOutcome::Opened)
        return fail(exitUnusableInput, session->opening.message);
    return session;
}

std::variant<std::unique_ptr<VideoSession>, int> openLightCurveSession(const std::string& file,
                                                                       const LightCurveReadOptions& read,
                                                                       const LightCurveLoadOptions& load,
                                                                       const CliContext& context) {
    auto session = std::make_unique<VideoSession>();
    session->windows = std::make_unique<ui::OrvantaWindows>(session->port, context.programDir);
    session->form = &session->windows->form1;
    // Starting the windows may already have shown messages. Counting them first keeps an earlier
    // warning from being reported as the reason this file failed.
    const std::size_t before = session->port.messages.size();
    if (!session->form->openLightCurve(file, read, load)) {
        const auto* problem = firstProblem(session->port, before);
        return fail(exitUnusableInput, problem ? problem->text : file + " could not be opened as a light curve");
    }
    // This path fills no opening result of its own, so success is recorded by hand and the session
    // looks the same to a caller as one opened on a video.
    session->opening.outcome = VideoOpenOutcome::Opened;
    return session;
}

// The pointer leads into the port's own message list, so it is to be used before further messages
// are added. A `from` at or beyond the end finds nothing and gives null.
const ui::ScriptedUiPort::Shown* firstProblem(const ui::ScriptedUiPort& port, std::size_t from) {
    for (std::size_t i = from; i < port.messages.size(); ++i)
        if (port.messages[i].kind == ui::MessageKind::Warning || port.messages[i].kind == ui::MessageKind::Error)
            return &port.messages[i];
    return nullptr;
}

// `shown` has to be the message count taken before the reading started. Where the window gave no
// warning or error, a general sentence is printed instead.
int ledReadingFailed(const VideoSession& session, std::size_t shown) {
    const auto* problem = firstProblem(session.port, shown);
    return fail(exitUnusableInput, problem ? problem->text : "the LED brightness could not be read");
}

std::variant<std::unique_ptr<VideoSession>, int> loadResultSession(const std::string& file,
                                                                   const CliContext& context) {
    auto session = std::make_unique<VideoSession>();
    session->windows = std::make_unique<ui::OrvantaWindows>(session->port, context.programDir);
    session->form = &session->windows->form1;
    const std::size_t before = session->port.messages.size();
    // The answer must be waiting before the button is pressed, because the handler asks for the
    // file name while it runs.
    session->port.fileAnswers = {file};
    session->form->Button33Click();
    const MeasurementState& state = session->form->state();
    // Success is judged from the state, since the handler's call gives no result here. Both parts
    // are required: a video that opened without a finished measurement still counts as a failed
    // load.
    if (!state.videoLoaded || state.measureMode != MeasureMode::Measured) {
        const auto* problem = firstProblem(session->port, before);
        return fail(exitUnusableInput, problem ? problem->text : "the result file could not be loaded");
    }
    session->opening.outcome = VideoOpenOutcome::Opened;
    return session;
}

namespace {

// Presses a button that asks where to save, answering its dialog with `file`. Returns how many
// messages had been shown before, so that the caller can look at the button's own.
std::size_t pressWithFile(VideoSession& session, const std::string& file, void (ui::TForm1::*button)()) {
    const std::size_t before = session.port.messages.size();
    session.port.fileAnswers = {file};
    (session.form->*button)();
    // An answer the button did not ask for is dropped, so that a later dialog in the same session
    // cannot pick it up.
    session.port.fileAnswers.clear();
    return before;
}

} // namespace

int saveResult(VideoSession& session, const std::string& file) {
    // A warning counts as failure here just as an error does, while a message of another kind
    // leaves the result at exitDone.
    const std::size_t before = pressWithFile(session, file, &ui::TForm1::Button25Click);
    if (const auto* problem = firstProblem(session.port, before)) return fail(exitUnusableInput, problem->text);
    return exitDone;
}

// Stricter than saveResult: a message of whatever kind, not just a warning or error, makes the
// export fail, and the first new one is printed.
int exportLightCurve(VideoSession& session, const std::string& file) {
    const std::size_t before = pressWithFile(session, file, &ui::TForm1::Button43Click);
    // The button speaks only to refuse (nothing measured) or when the file cannot be written.
    if (session.port.messages.size() > before) return fail(exitUnusableInput, session.port.messages[before].text);
    return exitDone;
}

// Gives an empty string once every point is placed. Otherwise it stops at the first failure and
// returns the reason; the objects placed before it are not taken back.
std::string placeObjects(ui::TForm1& form, const std::vector<std::pair<int, int>>& points,
                         const std::function<std::string()>& afterEach) {
    if (points.empty()) return "at least one --object X,Y is needed";
    if (auto problem = clickObject(form, ui::TForm1::MouseButton::Left, points[0]); !problem.empty()) return problem;
    if (afterEach)
        if (auto problem = afterEach(); !problem.empty()) return problem;
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (auto problem = clickObject(form, ui::TForm1::MouseButton::Right, points[i]); !problem.empty())
            return problem;
        // The right click just made tells the window which pixel is meant, so the menu entry has
        // to come directly after it.
        form.AddStar1Click();
        // Objects are numbered from 1 while points are counted from 0: points[0] is object 1, and
        // the third point, i = 2, must have become object 3.
        if (!form.state().isDefined(int(i) + 1)) return "object " + std::to_string(i + 1) + " could not be added";
        if (afterEach)
            if (auto problem = afterEach(); !problem.empty()) return problem;
    }
    return {};
}

void runMeasurement(VideoSession& session, int first, int last) {
    ui::TForm1& form = *session.form;
    MeasurementState& state = form.state();
    if (first != form.ScrollBar1.position) {
        // The position is set first and its handler then called by hand, so that the form takes up
        // the new frame before the run starts. Nothing is done when it already stands there.
        form.ScrollBar1.position = first;
        form.ScrollBar1Change();
    }
    // The run goes until Stop is pressed once frame `last` has been measured.
    session.port.onProcessEvents = [&form, &state, last] {
        // The hook may be called again after the last frame, so the test of stopRequest keeps Stop
        // from being pressed a second time. Using >= also ends a run that starts beyond `last`.
        if (form.ScrollBar1.position >= last && state.stopRequest == 0) form.SpeedButton2Click();
    };
    form.SpeedButton4Click();
    // If starting returned with the measurement still under way, for instance because the hook
    // never saw `last`, it is stopped here.
    if (state.measureMode == MeasureMode::Measuring) form.SpeedButton2Click();
    // The hook is taken off so that later event processing in this session does not press Stop for
    // a run that is over.
    session.port.onProcessEvents = nullptr;
}

std::string clickObject(ui::TForm1& form, ui::TForm1::MouseButton button, std::pair<int, int> pixel) {
    const auto [x, y] = pixel;
    const FrameSource& source = form.state().source;
    // Pixels count from 0, so in a frame 640 wide x = 639 is accepted and x = 640 refused.
    if (x < 0 || y < 0 || x >= source.width || y >= source.height)
        return "--object " + std::to_string(x) + "," + std::to_string(y) + " is outside the " +
               std::to_string(source.width) + " x " + std::to_string(source.height) + " frame";
    // The scroll bar holds the display scale in tenths, and the handler expects image positions
    // rather than frame pixels. At position 15, pixel 100 is clicked at 150; at position 5, pixel
    // 40 is clicked at 20.
    const int stretch = form.ScrollBar7.position;
    auto shown = [stretch](int v) { return static_cast<int>(nearest(double(v) * stretch / 10.0)); };
    form.Image1MouseDown(button, shown(x), shown(y));
    // The window refuses a click on a frame it could not load, and says why.
    if (!source.hasFramePixels())
        return "frame " + std::to_string(form.ScrollBar1.position) +
               " could not be loaded, so no star can be placed on it: " + form.frameLoadProblem();
    return {};
}

int placementFailed(const ui::TForm1& form, const std::string& problem) {
    // With pixels present the fault lies in the words given; without them it lies in the video,
    // hence the different codes.
    return fail(form.state().source.hasFramePixels() ? exitUsage : exitUnusableInput, problem);
}

void writeStampJson(JsonWriter& j, TickTime t) {
    CalendarTime c = ticksToParts(t);
    j.beginObject();
    // The tick count goes out beside the calendar parts, so a reader can compute with the exact
    // value without putting the parts together again.
    j.key("ticks").value(static_cast<std::int64_t>(t));
    j.key("year").value(c.year);
    j.key("month").value(c.month);
    j.key("day").value(c.day);
    j.key("hour").value(c.hour);
    j.key("minute").value(c.minute);
    j.key("seconds").value(c.seconds());
    j.endObject();
}

void writeDateTimeJson(JsonWriter& j, const DateTimeFields& f) {
    j.beginObject();
    j.key("year").value(f.year);
    j.key("month").value(f.month);
    j.key("day").value(f.day);
    j.key("hour").value(f.hour);
    j.key("minute").value(f.minute);
    j.key("seconds").value(f.seconds);
    j.endObject();
}

void writeMessagesJson(JsonWriter& j, const ui::ScriptedUiPort& port) {
    j.beginArray();
    for (const auto& shown : port.messages) j.value(shown.text);
    j.endArray();
}

// Expects the command's outermost object to be still open, with any nested object or array already
// closed; the closing here is the last one.
int finishJson(JsonWriter& j, const VideoSession& session) {
    j.key("messages");
    writeMessagesJson(j, session.port);
    j.endObject();
    std::cout << j.text() << '\n';
    return exitDone;
}

void printMessages(const VideoSession& session) {
    for (const auto& shown : session.port.messages) std::cout << "message: " << shown.text << '\n';
}

std::string ledAreaText(const LedArea& area) {
    return "the LED area centred at " + std::to_string(area.x) + "," + std::to_string(area.y) +
           " (half sizes " + std::to_string(area.halfWidth) + "," + std::to_string(area.halfHeight) + ")";
}

std::string noFlashEdgeText(const LedArea& area, const std::string& howToMove) {
    return "no flash edge of the LED was found in " + ledAreaText(area) + "; " + howToMove;
}

std::string stampText(TickTime t) {
    CalendarTime c = ticksToParts(t);
    std::string seconds = fixed(c.seconds(), 7);
    // The number is formatted without a leading zero, so one is put in front below ten seconds:
    // 5.25 s becomes 05.2500000. The test is made on ticks, before any rounding by the formatting.
    if (c.ticksInMinute >= 0 && c.ticksInMinute < 10 * ticksPerSecond) seconds = "0" + seconds;
    return std::to_string(c.year) + "-" + twoDigits(c.month) + "-" + twoDigits(c.day) + " " +
           twoDigits(c.hour) + ":" + twoDigits(c.minute) + ":" + seconds;
}

} // namespace orv::cli
