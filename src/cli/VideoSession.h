#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/Cli.h"
#include "cli/Json.h"
#include "ui/MainForm.h"
#include "ui/OrvantaWindows.h"
#include "ui/UiPort.h"

namespace orv::cli {

// The main window driven by the tool: started with the video (and settings file) on its command
// line, as a person would start the program, with every message it shows recorded.
struct VideoSession {
    ui::ScriptedUiPort port;
    std::unique_ptr<ui::OrvantaWindows> windows; // every window, as the program starts them
    ui::TForm1* form = nullptr;                  // the main window among them
    VideoOpening opening;
};

// Starts the window on `video`. On failure returns the exit code after printing why.
std::variant<std::unique_ptr<VideoSession>, int> openVideoSession(const std::string& video,
                                                                  const std::optional<std::string>& settings,
                                                                  const CliContext& context);

// Starts the windows without a video and loads `file` through "Load measurement data  (.ovx)";
// the video it names opens from the file's folder. On failure returns the exit code after
// printing the window's reason.
std::variant<std::unique_ptr<VideoSession>, int> loadResultSession(const std::string& file,
                                                                   const CliContext& context);

// Starts the windows without a video and opens `file` as a light curve measured by another
// program, as "Open light curve..." does. On failure returns the exit code after printing the
// window's reason.
std::variant<std::unique_ptr<VideoSession>, int> openLightCurveSession(const std::string& file,
                                                                       const LightCurveReadOptions& read,
                                                                       const LightCurveLoadOptions& load,
                                                                       const CliContext& context);

// The first warning or error the windows showed since message `from`, if any.
const ui::ScriptedUiPort::Shown* firstProblem(const ui::ScriptedUiPort& port, std::size_t from);

// Prints why "Read LED Flash from File" failed (the window's message since message `shown`, when
// it showed one) and gives the exit code.
int ledReadingFailed(const VideoSession& session, std::size_t shown);

// Saves the run through "Save measurement data  (ovx)" into `file`. Returns exitDone, or the exit
// code after printing the window's warning or error.
int saveResult(VideoSession& session, const std::string& file);

// Writes the run's light curve for the occultation-timing programs through "Save light curve for
// other timing programs" into `file`. Returns exitDone, or the exit code after printing why not.
int exportLightCurve(VideoSession& session, const std::string& file);

// The target clicked at points[0], every other star added through the image's menu; `afterEach`
// runs after each object is placed (a command's control settings) and may refuse with a reason.
std::string placeObjects(ui::TForm1& form, const std::vector<std::pair<int, int>>& points,
                         const std::function<std::string()>& afterEach = {});

// A measurement run from frame `first` that is stopped once frame `last` has been measured.
void runMeasurement(VideoSession& session, int first, int last);

// Clicks frame pixel `pixel` of the video image with `button`, at the image's display scale, as a
// person clicks a star (--object X,Y). A pixel outside the frame is refused with the reason, before
// anything is clicked.
std::string clickObject(ui::TForm1& form, ui::TForm1::MouseButton button, std::pair<int, int> pixel);

// Prints why placing the objects failed and gives the exit code: a usage error, or unusable input
// when the frame shown could not be loaded.
int placementFailed(const ui::TForm1& form, const std::string& problem);

// {"ticks", "year", ..., "seconds"} of a tick time.
void writeStampJson(JsonWriter& j, TickTime t);
// {"year", ..., "seconds"} of date-time fields.
void writeDateTimeJson(JsonWriter& j, const DateTimeFields& f);
// The texts of every message shown, in order.
void writeMessagesJson(JsonWriter& j, const ui::ScriptedUiPort& port);

// Closes a command's JSON object with the messages the window showed, prints it, and gives the
// exit status of a finished command.
int finishJson(JsonWriter& j, const VideoSession& session);
// The messages the window showed, one line each, for the human-readable output.
void printMessages(const VideoSession& session);

// "the LED area centred at X,Y (half sizes HW,HH)", for messages.
std::string ledAreaText(const LedArea& area);
// Why no LED flash can be timed when the area shows no flash edge: where the area was, and
// `howToMove` it, in the words of the command that failed.
std::string noFlashEdgeText(const LedArea& area, const std::string& howToMove);

// "YYYY-MM-DD hh:mm:ss.sssssss" for people.
std::string stampText(TickTime t);

} // namespace orv::cli
