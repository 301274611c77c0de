#include <iostream>

#include "base/FileIo.h"
#include "base/Numeric.h"
#include "cli/Cli.h"
#include "cli/Json.h"
#include "video/FrameSource.h"

namespace orv::cli {

namespace {

void writeStamp(JsonWriter& j, TickTime t) {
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

std::string twoDigits(int v) {
    return (v >= 0 && v < 10 ? "0" : "") + std::to_string(v);
}

std::string stampText(TickTime t) {
    CalendarTime c = ticksToParts(t);
    std::string seconds = fixed(c.seconds(), 7);
    if (c.ticksInMinute >= 0 && c.ticksInMinute < 10 * ticksPerSecond) seconds = "0" + seconds;
    return std::to_string(c.year) + "-" + twoDigits(c.month) + "-" + twoDigits(c.day) + " " +
           twoDigits(c.hour) + ":" + twoDigits(c.minute) + ":" + seconds;
}

// Stored text bytes for a person: up to the first zero byte, trailing spaces dropped.
std::string shownText(const std::string& stored) {
    std::string s = stored.substr(0, stored.find('\0'));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

} // namespace

int runInfo(const std::vector<std::string>& words) {
    Arguments args(words, {}, {"--json"});
    if (!args.valid()) return fail(exitUsage, args.error());
    if (args.positional().size() != 1) return fail(exitUsage, "usage: orvanta-cli info VIDEO [--json]");
    const std::filesystem::path path = args.positional()[0];

    auto opened = FrameSource::openSer(path);
    if (!opened) return fail(exitUnusableInput, opened.message());
    FrameSource& source = *opened;

    auto first = source.readFrameStamp(0);
    if (!first) return fail(exitUnusableInput, first.message());
    auto last = source.readFrameStamp(source.frameCount - 1);
    if (!last) return fail(exitUnusableInput, last.message());

    const SerHeader& h = source.serHeader;
    if (args.flag("--json")) {
        JsonWriter j;
        j.beginObject();
        j.key("videoKind").value("SER");
        j.key("videoPath").value(pathText(source.videoPath));
        j.key("width").value(source.width);
        j.key("height").value(source.height);
        j.key("bitDepth").value(source.bitDepth);
        j.key("frameCount").value(source.frameCount);
        j.key("frameBytes").value(source.frameBytes);
        j.key("serHeader").beginObject();
        j.key("fileId").bytesValue(h.fileId);
        j.key("cameraSeriesId").value(h.cameraSeriesId);
        j.key("colorId").value(h.colorId);
        j.key("littleEndian").value(h.littleEndian);
        j.key("imageWidth").value(h.imageWidth);
        j.key("imageHeight").value(h.imageHeight);
        j.key("pixelDepthPerPlane").value(h.pixelDepthPerPlane);
        j.key("frameCount").value(h.frameCount);
        j.key("observer").bytesValue(h.observer);
        j.key("instrument").bytesValue(h.instrument);
        j.key("telescope").bytesValue(h.telescope);
        j.key("startTimeLocal").value(static_cast<std::int64_t>(h.startTimeLocal));
        j.key("startTimeUtc").value(static_cast<std::int64_t>(h.startTimeUtc));
        j.endObject();
        j.key("firstStamp");
        writeStamp(j, *first);
        j.key("lastStamp");
        writeStamp(j, *last);
        j.endObject();
        std::cout << j.text() << '\n';
        return exitDone;
    }

    std::cout << "SER video " << pathText(source.videoPath) << '\n'
              << "  frames        " << source.frameCount << " of " << source.width << " x " << source.height
              << ", " << source.bitDepth << " bits (" << source.frameBytes << " bytes each)\n"
              << "  colour id     " << h.colorId << (h.colorId == 0 ? " (monochrome)" : " (not decoded)")
              << '\n'
              << "  camera        " << shownText(h.instrument) << '\n'
              << "  observer      " << shownText(h.observer) << '\n'
              << "  telescope     " << shownText(h.telescope) << '\n'
              << "  start (local) " << stampText(h.startTimeLocal) << '\n'
              << "  start (UTC)   " << stampText(h.startTimeUtc) << '\n'
              << "  first stamp   " << stampText(*first) << '\n'
              << "  last stamp    " << stampText(*last) << '\n';
    if (source.frameCount > 1) {
        double ms = double(*last - *first) / double(ticksPerMillisecond) / double(source.frameCount - 1);
        std::cout << "  mean interval " << fixed(ms, 3) << " ms";
        if (ms > 0) std::cout << " (" << fixed(1000.0 / ms, 3) << " frames per second)";
        std::cout << '\n';
    }
    return exitDone;
}

} // namespace orv::cli
