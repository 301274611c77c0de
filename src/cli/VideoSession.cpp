#include "cli/VideoSession.h"

#include <iostream>

#include "base/Numeric.h"

namespace orv::cli {

std::variant<std::unique_ptr<VideoSession>, int> openVideoSession(const std::string& video,
                                                                  const std::optional<std::string>& settings,
                                                                  const CliContext& context) {
    auto session = std::make_unique<VideoSession>();
    session->form = std::make_unique<ui::TForm1>(session->port, context.programDir);
    std::vector<std::string> commandLine{video};
    if (settings) commandLine.push_back(*settings);
    session->opening = *session->form->handleCommandLine(commandLine);
    if (session->opening.outcome != VideoOpenOutcome::Opened)
        return fail(exitUnusableInput, session->opening.message);
    return session;
}

void writeStampJson(JsonWriter& j, TickTime t) {
    CalendarTime c = ticksToParts(t);
    j.beginObject();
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


std::string stampText(TickTime t) {
    CalendarTime c = ticksToParts(t);
    std::string seconds = fixed(c.seconds(), 7);
    if (c.ticksInMinute >= 0 && c.ticksInMinute < 10 * ticksPerSecond) seconds = "0" + seconds;
    return std::to_string(c.year) + "-" + twoDigits(c.month) + "-" + twoDigits(c.day) + " " +
           twoDigits(c.hour) + ":" + twoDigits(c.minute) + ":" + seconds;
}

} // namespace orv::cli
