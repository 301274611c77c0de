/*
 * Reports what a video file holds, as labelled lines on stdout or, with --json, as one JSON
 * object. A measurement result file is recognised by its name and handed to runResultFileInfo; for
 * a video, a session is opened, and the report is read from its frame source and camera settings.
 * The first and last frame stamps are fetched before either form is written. The JSON helpers each
 * append one complete value, so their caller must have written the key just before calling them.
 */
#include <filesystem>
#include <iostream>

#include "base/FileIo.h"
#include "base/Numeric.h"
#include "cli/Cli.h"
#include "cli/Json.h"
#include "cli/VideoSession.h"
#include "reports/ResultFile.h"
#include "video/FileInfoText.h"

namespace orv::cli {

namespace {

// The nested date-times follow the same pattern as this object: the key is written first, then
// writeDateTimeJson supplies its value. Putting another key between the two would break the
// pairing.
void writeCameraSettingsJson(JsonWriter& j, const CameraSettings& c) {
    j.beginObject();
    j.key("cameraModel").value(c.cameraModel);
    j.key("pan").value(c.pan);
    j.key("tilt").value(c.tilt);
    j.key("outputFormat").value(c.outputFormat);
    // Cast so that binning goes out as a plain whole number.
    j.key("binning").value(static_cast<std::int32_t>(c.binning));
    j.key("captureArea").value(c.captureArea);
    j.key("colourSpace").value(c.colourSpace);
    j.key("temperature").value(c.temperature);
    j.key("highSpeedMode").value(c.highSpeedMode);
    j.key("turboUsb").value(c.turboUsb);
    j.key("flipApplied").value(c.flipApplied);
    j.key("frameRateLimit").value(c.frameRateLimit);
    j.key("gain").value(c.gain);
    j.key("exposureMs").value(c.exposureMs);
    j.key("timestampFrames").value(c.timestampFrames);
    j.key("brightness").value(c.brightness);
    j.key("timestampText").value(c.timestampText);
    j.key("captureVersion").beginArray();
    for (std::int32_t v : c.captureVersion) j.value(v);
    j.endArray();
    j.key("startCapture");
    writeDateTimeJson(j, c.startCapture);
    j.key("midCapture");
    writeDateTimeJson(j, c.midCapture);
    j.key("endCapture");
    writeDateTimeJson(j, c.endCapture);
    j.key("captureDuration").value(c.captureDuration);
    j.key("captureFrameCount").value(c.captureFrameCount);
    j.key("actualFrameRate").value(c.actualFrameRate);
    j.key("timeZoneHours").value(c.timeZoneHours);
    j.endObject();
}

// Keeps the order of the lines; an empty list becomes [].
void writeLines(JsonWriter& j, const std::vector<std::string>& lines) {
    j.beginArray();
    for (const auto& line : lines) j.value(line);
    j.endArray();
}

// Stored text bytes for a person: up to the first zero byte, trailing spaces dropped.
std::string shownText(const std::string& stored) {
    // Without a zero byte, find gives npos and substr takes the whole text. The cut has to come
    // before the trimming: "ABC  " followed by a zero byte and leftovers becomes "ABC  " and then
    // "ABC", while trimming first would stop at the last leftover byte and keep the spaces.
    std::string s = stored.substr(0, stored.find('\0'));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// These words are both the "videoKind" value of the JSON and the opening of the text report, so a
// change here shows in both.
const char* videoKindText(VideoKind kind) {
    switch (kind) {
    case VideoKind::SER: return "SER";
    case VideoKind::FITS: return "FITS";
    case VideoKind::AVI: return "AVI";
    case VideoKind::LightCurve: return "light curve";
    }
    // Reached only by a value outside the four kinds. The switch has no default label, so a
    // compiler that checks enum switches can point out a kind added later.
    return "SER";
}

// Describes the set the frames come from, then the header fields in an object of their own, then
// the header log as an array of lines.
void writeFitsJson(JsonWriter& j, const FrameSource& source) {
    const TFITSHeader& h = source.fitsHeader;
    j.beginObject();
    j.key("folder").value(pathText(source.fitsFolder));
    j.key("prefix").value(source.fitsPrefix);
    // The number of members, not their names; only the current member is given by path.
    j.key("members").value(static_cast<std::int64_t>(source.fitsMembers.size()));
    j.key("incomplete").value(source.fitsSetIncomplete);
    j.key("currentMember").value(pathText(source.fitsCurrentMember));
    j.key("headerCards").value(source.headerCards);
    j.key("header").beginObject();
    j.key("simple").value(h.simple);
    j.key("bitpix").value(h.bitpix);
    j.key("naxis").value(h.naxis);
    j.key("naxis1").value(h.naxis1);
    j.key("naxis2").value(h.naxis2);
    j.key("gain").value(h.gain);
    j.key("dateAvg").value(h.dateAvg);
    j.key("dateEnd").value(h.dateEnd);
    j.key("dateObs").value(h.dateObs);
    j.key("dateOb2").value(h.dateOb2);
    j.key("swCreate").value(h.swCreate);
    j.key("frameType").value(h.frameType);
    j.key("ccdTemp").value(h.ccdTemp);
    j.key("yBinning").value(h.yBinning);
    j.key("yPixelSize").value(h.yPixelSize);
    j.key("blackLevel").value(h.blackLevel);
    j.key("exposureTime").value(h.exposureTime);
    j.key("rowOrder").value(h.rowOrder);
    j.key("bScale").value(h.bScale);
    j.key("bZero").value(h.bZero);
    j.key("extend").value(h.extend);
    j.key("xBinning").value(h.xBinning);
    j.key("instrume").value(h.instrume);
    j.endObject();
    j.key("headerLog");
    writeLines(j, source.fitsHeaderLog);
    j.endObject();
}

} // namespace

// Returns exitUsage for words it cannot use, exitUnusableInput when a stamp cannot be read, and
// otherwise the code of whichever step ends the command.
int runInfo(const std::vector<std::string>& words, const CliContext& context) {
    constexpr const char* usage = "usage: orvanta-cli info VIDEO|FILE.ovx [--settings FILE] [--json]";
    Arguments args(words, {"--settings"}, {"--json", "--help"});
    // Tested before valid(), so a --help that was recognised prints the usage even when other
    // words are wrong.
    if (args.flag("--help")) return printHelp(usage);
    if (!args.valid()) return fail(exitUsage, args.error());
    if (args.positional().size() != 1) return fail(exitUsage, usage);
    // Decided by the name alone and before a session is opened, since a result file has no frames
    // to read. Only the name and the --json choice are passed on.
    if (isResultFileName(args.positional()[0])) return runResultFileInfo(args.positional()[0], args.flag("--json"));

    auto opened = openVideoSession(args.positional()[0], args.option("--settings"), context);
    // The result holds either an exit code or the session. A code means that opening ended the
    // command, and it is returned unchanged.
    if (auto* code = std::get_if<int>(&opened)) return *code;
    // `opened` keeps ownership of the session. This reference and those taken from it below
    // (state, source, header, camera) stay valid only while `opened` lives, so it must not be
    // moved from or reset before the report is done.
    VideoSession& session = *std::get<std::unique_ptr<VideoSession>>(opened);
    MeasurementState& state = session.form->state();
    FrameSource& source = state.source;

    // Both stamps are read before this function prints anything, so a failure here leaves no
    // half-written report. Frames count from 0: with 100 frames the last is 99, and with a single
    // frame both reads ask for frame 0.
    auto first = source.readFrameStamp(0);
    if (!first) return fail(exitUnusableInput, first.message());
    auto last = source.readFrameStamp(source.frameCount - 1);
    if (!last) return fail(exitUnusableInput, last.message());

    const SerHeader& h = source.serHeader;
    const CameraSettings& camera = state.cameraSettings;
    if (args.flag("--json")) {
        JsonWriter j;
        j.beginObject();
        j.key("videoKind").value(videoKindText(source.videoKind));
        j.key("videoPath").value(pathText(source.videoPath));
        j.key("width").value(source.width);
        j.key("height").value(source.height);
        j.key("bitDepth").value(source.bitDepth);
        j.key("frameCount").value(source.frameCount);
        j.key("frameBytes").value(source.frameBytes);
        j.key("serHeader").beginObject();
        // The header's text fields go through bytesValue, which turns each byte into a character
        // of its own, so bytes that are not UTF-8 still give well-formed output. Nothing is
        // trimmed here, unlike the text report, which passes them through shownText.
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
        // The "fits" key exists only for this kind, and "media" below only for AVI; a reader of
        // the JSON has to treat both as optional.
        if (source.videoKind == VideoKind::FITS) {
            j.key("fits");
            writeFitsJson(j, source);
        }
        if (source.videoKind == VideoKind::AVI) {
            j.key("media").beginObject();
            j.key("frameRate").value(source.mediaFrameRate);
            j.key("duration").value(source.mediaDuration);
            j.endObject();
        }
        j.key("firstStamp");
        writeStampJson(j, *first);
        j.key("lastStamp");
        writeStampJson(j, *last);
        j.key("cameraSettings");
        writeCameraSettingsJson(j, camera);
        // Repeated at the top level because writeCameraSettingsJson does not include it; it tells
        // which end of the exposure the stamps above refer to.
        j.key("stampsMarkEnd").value(camera.stampsMarkEnd);
        j.key("openIntervalMs").value(state.openIntervalMs);
        j.key("openFrameRate").value(state.openFrameRate);
        j.key("fileInfo").beginObject();
        j.key("left");
        // The same lines serve as the left and right columns of the file information, kept as two
        // arrays.
        writeLines(j, fileInfoLeft(source));
        j.key("right");
        writeLines(j, fileInfoRight(camera));
        j.endObject();
        // The outermost object is still open at this point, so finishJson receives an unfinished
        // document together with the session; its result becomes the exit code.
        return finishJson(j, session);
    }

    // From here on the text form, with the session's messages ahead of the report.
    printMessages(session);
    std::cout << videoKindText(source.videoKind) << " video " << pathText(source.videoPath) << '\n';
    // NNNNN is printed literally, standing for the number in each name: prefix "a_" and extension
    // ".fits" give a_NNNNN.fits.
    if (source.videoKind == VideoKind::FITS)
        std::cout << "  FITS set      " << source.fitsMembers.size() << " members named "
                  << source.fitsPrefix << "NNNNN" << source.fitsExtension
                  << (source.fitsSetIncomplete ? " (some are missing)" : "") << '\n';
    if (source.videoKind == VideoKind::AVI)
        std::cout << "  decoded       " << fixed(source.mediaFrameRate, 4) << " frames per second, "
                  << fixed(source.mediaDuration, 3) << " s\n";
    // The camera name comes from the settings when they have one, and otherwise from the
    // instrument field of the header, cut and trimmed by shownText. A colour id of 0 is labelled
    // monochrome, and every other id "not decoded".
    std::cout << "  frames        " << source.frameCount << " of " << source.width << " x " << source.height
              << ", " << source.bitDepth << " bits (" << source.frameBytes << " bytes each)\n"
              << "  colour id     " << h.colorId << (h.colorId == 0 ? " (monochrome)" : " (not decoded)")
              << '\n'
              << "  camera        "
              << (camera.cameraModel.empty() ? shownText(h.instrument) : camera.cameraModel) << '\n'
              << "  observer      " << shownText(h.observer) << '\n'
              << "  telescope     " << shownText(h.telescope) << '\n'
              << "  start (local) " << stampText(h.startTimeLocal) << '\n'
              << "  start (UTC)   " << stampText(h.startTimeUtc) << '\n'
              << "  first stamp   " << stampText(*first) << '\n'
              << "  last stamp    " << stampText(*last) << '\n'
              << "  stamps mark   " << (camera.stampsMarkEnd ? "the end" : "the start")
              << " of each exposure\n"
              << "  interval      " << fixed(state.openIntervalMs, 4) << " ms ("
              << fixed(state.openFrameRate, 3) << " frames per second)\n";
    return exitDone;
}

} // namespace orv::cli
