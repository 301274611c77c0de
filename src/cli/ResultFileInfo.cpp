// orvanta-cli info FILE.ovx: what a measurement result file holds, read without opening its video.

#include <iostream>
#include <vector>

#include "base/FileIo.h"
#include "base/Numeric.h"
#include "cli/Cli.h"
#include "cli/Json.h"
#include "cli/VideoSession.h"
#include "reports/ResultFile.h"

namespace orv::cli {

// The header is enough for the text form, while the JSON form also loads the frame records. A file
// whose records cannot be read can therefore still succeed as text and fail as JSON. Both failures
// return the same exit status.
int runResultFileInfo(const std::string& file, bool json) {
    auto read = readResultHeader(file);
    if (!read) return fail(exitUnusableInput, read.message());
    const ResultFileHeader& h = *read;
    const PredictionEvent event = decodePredictionEvent(h.selectedEvent);
    const std::string videoName = resultVideoNameText(h.videoName);
    static const char* timeStates[] = {"StampsOnly", "LedRead", "Corrected"};
    const char* timeState = timeStates[event.timeState]; // checked to be 0..2 by the reader

    if (!json) {
        // Intervals are rounded to four decimals here, whereas the JSON is handed the unrounded
        // values. The event time is cast so that it prints as a plain tick count.
        std::cout << "recordCount: " << h.recordCount << '\n'
                  << "videoName: " << videoName << '\n'
                  << "eventFrame: " << h.eventFrame << '\n'
                  << "runStart: " << h.runStart << '\n'
                  << "runCentre: " << h.runCentre << '\n'
                  << "runEnd: " << h.runEnd << '\n'
                  << "runCount: " << h.runCount << '\n'
                  << "rawIntervalMs: " << fixed(h.rawIntervalMs, 4) << '\n'
                  << "fittedIntervalMs: " << fixed(h.fittedIntervalMs, 4) << '\n'
                  << "correctedIntervalMs: " << fixed(h.correctedIntervalMs, 4) << '\n'
                  << "eventFrameTime: " << static_cast<std::int64_t>(h.eventFrameTime);
        // A time of zero gets no clock text beside it, just the number.
        if (h.eventFrameTime != 0) std::cout << " (" << stampText(h.eventFrameTime) << ")";
        std::cout << '\n'
                  << "TimeState: " << timeState << '\n'
                  << "starName: " << event.starName.text() << '\n'
                  << "asteroidNumber: " << event.asteroidNumber << '\n'
                  << "asteroidName: " << event.asteroidName.text() << '\n';
        return exitDone;
    }

    // The vector is sized from the header's count before the call, which receives the header and
    // the vector together. A failed read returns before any output.
    std::vector<FrameRecord> records(static_cast<std::size_t>(h.recordCount));
    if (auto s = readResultRecords(file, h, records); !s) return fail(exitUnusableInput, s.message());
    JsonWriter j;
    j.beginObject();
    j.key("recordCount").value(h.recordCount);
    // The three texts taken from the result file go through bytesValue, unlike the numbers around
    // them.
    j.key("videoName").bytesValue(videoName);
    j.key("eventFrame").value(h.eventFrame);
    j.key("runStart").value(h.runStart);
    j.key("runCentre").value(h.runCentre);
    j.key("runEnd").value(h.runEnd);
    j.key("runCount").value(h.runCount);
    j.key("rawIntervalMs").value(h.rawIntervalMs);
    j.key("fittedIntervalMs").value(h.fittedIntervalMs);
    j.key("correctedIntervalMs").value(h.correctedIntervalMs);
    j.key("eventFrameTime").value(static_cast<std::int64_t>(h.eventFrameTime));
    // Written as the number, not the name the text form shows: 1 here is LedRead there.
    j.key("TimeState").value(event.timeState);
    j.key("starName").bytesValue(event.starName.text());
    j.key("asteroidNumber").value(event.asteroidNumber);
    j.key("asteroidName").bytesValue(event.asteroidName.text());
    j.key("records").beginArray();
    for (const FrameRecord& r : records) {
        // Each record gives the values of object 1 alone; its other objects do not appear in the
        // output.
        const ObjectFrameResult& o = r.object(1);
        j.beginObject();
        j.key("frameIndex").value(r.frameIndex);
        // The times are raw ticks, cast to one integer type, and carry no clock text as the text
        // form does for the event.
        j.key("stampTime").value(static_cast<std::int64_t>(r.stampTime));
        j.key("sequenceTime").value(static_cast<std::int64_t>(r.sequenceTime));
        j.key("exposureEndTime").value(static_cast<std::int64_t>(r.exposureEndTime));
        j.key("exposureStartTime").value(static_cast<std::int64_t>(r.exposureStartTime));
        j.key("exposureMidTime").value(static_cast<std::int64_t>(r.exposureMidTime));
        // Widened so that it is written as a number whatever small type the record stores it in.
        j.key("dropFlag").value(static_cast<std::int32_t>(r.dropFlag));
        j.key("x").value(o.x);
        j.key("y").value(o.y);
        j.key("netSignal").value(o.netSignal);
        j.endObject();
    }
    j.endArray();
    j.endObject();
    // Printed in one piece once the document is complete, so standard output never holds half an
    // object.
    std::cout << j.text() << '\n';
    return exitDone;
}

} // namespace orv::cli
