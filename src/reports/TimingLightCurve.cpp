/*
 * Turns a measured run into a comma-separated light curve: comment lines that describe the data,
 * one column line, then one row per usable frame. The run is clamped to the frames present, the
 * objects measured on every target frame become columns, and the rows are built before the
 * comments because several comments report what happened while building them. A frame becomes a
 * row only if the target is measured on it and it has a time in the chosen time base; frames
 * dropped for either reason are listed in the comments. When no row can be made, the result
 * carries a message and no lines. Writing the finished text to disk is a separate step.
 */
#include "reports/TimingLightCurve.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/FileIo.h"
#include "base/Numeric.h"
#include "base/Version.h"

namespace orv {

namespace {

// Objects are numbered from 1. The first is the target, which decides which frames can be written;
// the others only add columns.
constexpr int firstObject = 1;
constexpr int lastObject = 10;
// The time of day is written to 0.1 ms: 1000 ticks.
constexpr std::int64_t tenthMsTicks = 1000;
// 864,000,000 tenths of a millisecond, one more than the largest value a time of day may have.
constexpr std::int64_t tenthMsPerDay = ticksPerDay / tenthMsTicks;

// Also refuses a signal that is not finite, so fullPrecision never has to print "nan" or "inf"
// into a column.
bool measuredOn(const FrameRecord& f, int k) {
    const ObjectFrameResult& r = f.object(k);
    // A cleared frame keeps some of an object's fitted values, so the pixel count of its aperture
    // is what tells a stored measurement.
    return f.measured != 0 && r.apertureCount > 0 && std::isfinite(r.netSignal);
}

// The frame's time as the chosen time base has it; 0 when it has none.
TickTime frameTime(const FrameRecord& f, TimingTimeBase base) {
    if (base == TimingTimeBase::Stamps) {
        // The fault mark is tested before the value, so a stamp flagged as not being a time is
        // refused even if its number would pass as one.
        if (f.stampFault == StampNotATime) return 0;
        return isValidTickTime(f.stampTime) ? f.stampTime : 0;
    }
    return isValidTickTime(f.exposureMidTime) ? f.exposureMidTime : 0;
}

// A time to 0.1 ms, as the day it falls on and the tenths of a millisecond within it; a time
// that rounds up to midnight belongs to the next day.
struct RoundedTime {
    std::int64_t day = 0;
    std::int64_t tenthsMs = 0;
};

// Works in integers and rounds halves up. 23:59:59.99995 is 863,999,999,500 ticks into its day;
// adding 500 and dividing by 1000 gives 864,000,000, which equals tenthMsPerDay and so becomes 0
// on the next day. The day and the time must both come from here, or a row could show 00:00:00
// under the old date. Division truncates toward zero, so the time must not be negative.
RoundedTime roundedTime(TickTime t) {
    std::int64_t day = t / ticksPerDay;
    std::int64_t tenths = (t % ticksPerDay + tenthMsTicks / 2) / tenthMsTicks;
    if (tenths == tenthMsPerDay) {
        ++day;
        tenths = 0;
    }
    return {day, tenths};
}

// Takes a day count as roundedTime gives it and converts the midnight that starts it.
std::string dateText(std::int64_t day) {
    const CalendarTime c = ticksToParts(day * ticksPerDay);
    std::array<char, 32> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%04d-%02d-%02d", c.year, c.month, c.day);
    return buffer.data();
}

// The shortest decimal that reads back as the same double, in plain notation.
std::string fullPrecision(double v) {
    // Plain notation can be long: the largest double has 309 digits before the point, and the
    // smallest ones need over 300 places after it.
    std::array<char, 400> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, std::chars_format::fixed);
    if (ec != std::errc()) return fixed(v, 6); // cannot happen for a finite double in 400 chars
    // std::to_chars writes no terminator, so the length has to come from its end pointer.
    return std::string(buffer.data(), end);
}

// A text typed by the observer, made safe for one comment line: control characters (a line
// break would end the comment) become spaces, and the words the readers take as the column line
// are split so that the comment stays a comment.
std::string commentText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are kept, so UTF-8 text passes through whole. The comparison is made
        // on the unsigned value, since such bytes may be negative as plain char.
        out.push_back(u < 0x20 || u == 0x7F ? ' ' : c);
    }
    struct Word {
        std::string_view text;
        std::size_t split; // where the space goes
    };
    // "FrameNum" becomes "Frame Num" and "BinNo" becomes "Bin No", at every place they occur. The
    // match is case-sensitive. Each insertion breaks the word just found, so the search moves on
    // and ends.
    for (const Word& w : {Word{"FrameNum", 5}, Word{"BinNo", 3}})
        for (std::size_t at = out.find(w.text); at != std::string::npos; at = out.find(w.text, at + 1))
            out.insert(at + w.split, 1, ' ');
    return out;
}

// 1 gives "A" and 10 gives "J".
std::string objectLetterText(int k) {
    return std::string(1, static_cast<char>('A' + (k - 1)));
}

// "100, 230-232" from ascending frame numbers.
std::string frameListText(const std::vector<std::int32_t>& frames) {
    std::string out;
    for (std::size_t i = 0; i < frames.size();) {
        // Extends j to the last frame of an unbroken sequence. For 100, 230, 231, 232 the first
        // pass stops at once and writes "100"; the second runs to 232 and writes "230-232". Two
        // neighbours already count as a range.
        std::size_t j = i;
        while (j + 1 < frames.size() && frames[j + 1] == frames[j] + 1) ++j;
        if (!out.empty()) out.append(", ");
        out.append(std::to_string(frames[i]));
        if (j > i) {
            out.push_back('-');
            out.append(std::to_string(frames[j]));
        }
        i = j + 1;
    }
    return out;
}

// The names are joined before cleaning, so both pass through commentText, and a missing observer
// leaves no stray comma before the co-observer.
std::string observerLine(const ReportFields& f) {
    std::string who = f.observerText;
    if (!f.coObserverText.empty()) {
        if (!who.empty()) who.append(", ");
        who.append(f.coObserverText);
    }
    std::string line = "# Observer: ";
    line.append(who.empty() ? std::string("not entered") : commentText(who));
    if (!f.siteText.empty()) {
        line.append("; site ");
        line.append(commentText(f.siteText));
    }
    return line;
}

std::string eventLine(const ReportFields& f) {
    std::string line = "# Event: ";
    if (f.asteroidLabel.empty() && f.asteroidNameText.empty() && f.starNumber.empty() && f.starNameText.empty()) {
        line.append("not identified");
        return line;
    }
    std::string what;
    // The number and name are preferred and give the form "asteroid (number) name". The label
    // serves only when both are empty.
    if (!f.asteroidNumberText.empty() || !f.asteroidNameText.empty()) {
        what.append("asteroid ");
        if (!f.asteroidNumberText.empty()) {
            what.push_back('(');
            what.append(f.asteroidNumberText);
            what.append(") ");
        }
        what.append(f.asteroidNameText);
    } else if (!f.asteroidLabel.empty()) {
        what.append("asteroid ");
        what.append(f.asteroidLabel);
    }
    std::string star = f.starNameText;
    // A star's name wins over its catalogue number; without a name the two parts give "catalogue
    // number", or the number alone if no catalogue is set.
    if (star.empty() && !f.starNumber.empty()) {
        star = f.catalogue;
        if (!star.empty()) star.push_back(' ');
        star.append(f.starNumber);
    }
    if (!star.empty()) {
        if (!what.empty()) what.append(", ");
        what.append("star ");
        what.append(star);
    }
    if (!f.eventDateText.empty()) {
        if (!what.empty()) what.append(", ");
        what.append(f.eventDateText);
    }
    // Cleaned once as a whole, so every part added above is covered, including parts that come
    // from the catalogue rather than from typing.
    line.append(commentText(what));
    return line;
}

// States how far the times can be relied on, which the rows themselves cannot show. The wording
// has to agree with the field frameTime reads for the same time base.
std::string timeBaseLine(const TimingLightCurveInputs& in) {
    std::string line = "# Time base: ";
    switch (in.timeBase) {
    case TimingTimeBase::LedCorrected:
        line.append("UTC, LED-corrected (the frame times corrected from the GPS LED flashes, ");
        line.append(std::to_string(in.correctionLines));
        line.append(in.correctionLines == 1 ? " correction line); timeBaseMs " : " correction lines); timeBaseMs ");
        // The error estimate is optional. Without it the line says that it is not known, so that a
        // reader does not take the absence for an error of zero.
        if (in.timeBaseMs) {
            line.append(fixed(*in.timeBaseMs, 3));
            line.append(" (the correction's own standard error, ms, at frame ");
            line.append(std::to_string(in.timeBaseFrame));
            line.push_back(')');
        } else {
            line.append("not known (the correction lines are not kept with a loaded run)");
        }
        break;
    case TimingTimeBase::FileTimes:
        line.append("UTC as the files' own exact exposure times give it; no LED correction was needed");
        break;
    case TimingTimeBase::Stamps:
        line.append("the video's own time stamps; no LED correction was made, so the times are the stamps' "
                    "as recorded and may be off UTC by the capture clock's error");
        break;
    }
    return line;
}

// The rows carry only a time of day, so the date has to be given here. The day passed in is that
// of the first written row, which may come later than the first frame of the run.
std::string timesLine(const TimingLightCurveInputs& in, std::int64_t firstDay) {
    std::string line = "# Times: ";
    if (in.timeBase == TimingTimeBase::Stamps) {
        line.append("each frame's own stamp, which marks the ");
        line.append(in.stampsMarkEnd ? "end" : "start");
        line.append(" of its exposure");
    } else {
        line.append("the middle of each exposure");
    }
    line.append(", [hh:mm:ss.ssss] to 0.1 ms; date of the first frame ");
    line.append(dateText(firstDay));
    return line;
}

// Both frame numbers are positions in the recording, the same numbers the rows use.
struct Gap {
    std::int32_t before = 0; // the last frame before the missing exposures
    std::int32_t after = 0;  // the first frame after them
    std::int64_t count = 0;
};

// Exposures that never reached the file, between numbered frames of the span: a frame's place
// in the capture sequence runs ahead of its place in the file by their count.
std::vector<Gap> missingExposures(std::span<const FrameRecord> frames, std::size_t begin, std::size_t end) {
    std::vector<Gap> gaps;
    std::optional<std::size_t> previous;
    for (std::size_t i = begin; i < end; ++i) {
        // A negative sequence number means the frame is not numbered. It is skipped but still
        // counts as a place in the file, because the distance is taken from the indexes.
        if (frames[i].sequenceNumber < 0) continue;
        if (previous) {
            // Subtracted in 64 bits, so far-apart sequence numbers cannot overflow.
            const std::int64_t places = std::int64_t(frames[i].sequenceNumber) - frames[*previous].sequenceNumber;
            const std::int64_t count = places - std::int64_t(i - *previous);
            if (count > 0)
                gaps.push_back({static_cast<std::int32_t>(*previous), static_cast<std::int32_t>(i), count});
        }
        // Moves on even when no gap was found, so each gap is measured from the nearest numbered
        // frame and is counted once.
        previous = i;
    }
    return gaps;
}

// A single gap of 3 gives "3 between frames 10 and 12 (3 in all)" and the closing note. The total
// is taken over all gaps.
std::string missingLine(const std::vector<Gap>& gaps) {
    std::string line = "# Missing exposures: ";
    if (gaps.empty()) {
        line.append("none");
        return line;
    }
    std::int64_t total = 0;
    for (std::size_t g = 0; g < gaps.size(); ++g) {
        if (g > 0) line.append(", ");
        line.append(std::to_string(gaps[g].count));
        line.append(" between frames ");
        line.append(std::to_string(gaps[g].before));
        line.append(" and ");
        line.append(std::to_string(gaps[g].after));
        total += gaps[g].count;
    }
    line.append(" (");
    line.append(std::to_string(total));
    line.append(" in all); the frames after them keep their numbers and their own times");
    return line;
}

} // namespace

// Comparison objects count from 1 again, so object 3 is "signal-comp1" and object 10 is
// "signal-comp8".
std::string timingColumnName(int k) {
    if (k == 1) return "signal-target";
    if (k == 2) return "signal-base";
    return "signal-comp" + std::to_string(k - 2);
}

// The day is dropped, so a time that rounds up to midnight prints as [00:00:00.0000]; the date
// change is told in a comment line instead.
std::string timingTimeText(TickTime t) {
    const RoundedTime r = roundedTime(t);
    // Splits the tenths of a millisecond by 36,000,000 to the hour, 600,000 to the minute and
    // 10,000 to the second. 452,967,891 gives 12 hours, 34 minutes, 56 seconds and 7891, printed
    // as [12:34:56.7891].
    const std::int64_t hours = r.tenthsMs / 36'000'000;
    const std::int64_t minutes = r.tenthsMs / 600'000 % 60;
    const std::int64_t seconds = r.tenthsMs / 10'000 % 60;
    const std::int64_t tenths = r.tenthsMs % 10'000;
    std::array<char, 32> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "[%02d:%02d:%02d.%04d]", static_cast<int>(hours),
                  static_cast<int>(minutes), static_cast<int>(seconds), static_cast<int>(tenths));
    return buffer.data();
}

// Callers tell success from failure by the message, which is empty when there are lines. The
// checks that need no rows come first.
TimingLightCurve buildTimingLightCurve(const TimingLightCurveInputs& in) {
    TimingLightCurve out;
    const std::int64_t first = std::max<std::int64_t>(in.run.runStart, 0);
    // The subtraction is signed, so an empty recording gives -1 and fails the test below instead
    // of wrapping to a huge index.
    const std::int64_t last = std::min<std::int64_t>(in.run.runEnd, std::int64_t(in.frames.size()) - 1);
    if (first > last) {
        out.message = "There is not any measured data";
        return out;
    }
    const auto begin = static_cast<std::size_t>(first);
    const auto end = static_cast<std::size_t>(last) + 1;

    // Object 1 sets the yardstick: the other objects are judged against exactly these frames,
    // before it is known which of them have a time.
    std::vector<std::size_t> targetFrames;
    for (std::size_t i = begin; i < end; ++i)
        if (measuredOn(in.frames[i], firstObject)) targetFrames.push_back(i);
    if (targetFrames.empty()) {
        out.message = "There is not any measured data";
        return out;
    }

    // Every frame line must hold every column: an object measured on only some of the target's
    // frames would leave empty fields, which the readers take for missing frames of their own.
    out.objects.push_back(firstObject);
    std::vector<int> partial;
    for (int k = firstObject + 1; k <= lastObject; ++k) {
        const auto on = std::count_if(targetFrames.begin(), targetFrames.end(),
                                      [&](std::size_t i) { return measuredOn(in.frames[i], k); });
        // An object measured on 98 of 100 target frames goes to the partial list and is named in a
        // comment. One measured on none of them is left out without mention.
        if (on == static_cast<std::ptrdiff_t>(targetFrames.size()))
            out.objects.push_back(k);
        else if (on > 0)
            partial.push_back(k);
    }

    std::vector<std::string> rows;
    std::vector<std::int32_t> notMeasured, noTime;
    // firstDay stays at the first written row, while day follows the latest one.
    std::optional<std::int64_t> firstDay, day;
    std::vector<std::pair<std::int32_t, std::int64_t>> dayChanges; // first frame on a new date
    for (std::size_t i = begin; i < end; ++i) {
        const FrameRecord& f = in.frames[i];
        const auto number = static_cast<std::int32_t>(i);
        // A frame without a measurement is recorded here even if it has no time either, so no
        // frame appears in both lists.
        if (!measuredOn(f, firstObject)) {
            notMeasured.push_back(number);
            continue;
        }
        const TickTime t = frameTime(f, in.timeBase);
        if (t == 0) {
            noTime.push_back(number);
            continue;
        }
        // Taken from the rounded time, as the printed text is, so the date changes on the same row
        // where the clock shows 00:00:00.
        const std::int64_t d = roundedTime(t).day;
        if (!firstDay) firstDay = d;
        if (day && *day != d) dayChanges.emplace_back(number, d);
        day = d;
        std::string row = std::to_string(number);
        row.push_back(',');
        row.append(timingTimeText(t));
        // Follows the order of out.objects; the column line further down walks the same list,
        // which keeps names and values aligned.
        for (int k : out.objects) {
            row.push_back(',');
            row.append(fullPrecision(f.object(k).netSignal));
        }
        rows.push_back(std::move(row));
        // Pushed together with the row, so entry i is the frame number of row i.
        out.writtenFrames.push_back(number);
    }
    if (rows.empty()) {
        out.message = "No measured frame of the run has a time.";
        // The object list was filled before the rows were tried, so it is emptied to match a
        // result without lines.
        out.objects.clear();
        return out;
    }

    std::vector<std::string>& lines = out.lines;
    lines.push_back(std::string("# Orvanta ") + orvantaVersion + " light curve for occultation timing");
    // The video name and the observer's texts go through commentText, because a line break in them
    // would start a line that the readers take for data.
    if (!in.videoName.empty()) lines.push_back("# Video: " + commentText(in.videoName));
    lines.push_back(observerLine(in.fields));
    lines.push_back(eventLine(in.fields));
    lines.push_back(timeBaseLine(in));
    // firstDay is set here, since at least one row exists.
    lines.push_back(timesLine(in, *firstDay));
    for (const auto& [frame, d] : dayChanges)
        lines.push_back("# The times pass midnight UTC: from frame " + std::to_string(frame) + " on the date is " +
                        dateText(d));
    std::string values = "# Values: each object's net signal (aperture sum less background), full precision; ";
    for (std::size_t c = 0; c < out.objects.size(); ++c) {
        if (c > 0) values.append(", ");
        values.append(timingColumnName(out.objects[c]));
        values.append(" is object ");
        values.append(objectLetterText(out.objects[c]));
    }
    lines.push_back(values);
    // Gives the clamped run, not the one asked for. The difference between its length and the row
    // count is explained by the two lists of frames left out.
    lines.push_back("# Frames: " + std::to_string(rows.size()) + " of the run " + std::to_string(first) + " .. " +
                    std::to_string(last) + ", numbered as in the recording");
    // Runs over the whole span, not only the written frames, so a frame that exists but was not
    // measured is not taken for a missing exposure.
    lines.push_back(missingLine(missingExposures(in.frames, begin, end)));
    if (!notMeasured.empty())
        lines.push_back("# Left out, the target not measured: frames " + frameListText(notMeasured));
    if (!noTime.empty()) lines.push_back("# Left out, no time: frames " + frameListText(noTime));
    if (!partial.empty()) {
        std::string left = "# Left out, measured on only some of the frames: ";
        for (std::size_t c = 0; c < partial.size(); ++c) {
            if (c > 0) left.append(", ");
            left.append("object ");
            left.append(objectLetterText(partial[c]));
        }
        lines.push_back(left);
    }

    // The first line without "#", and the one the readers look for by its "FrameNum". It has to
    // follow all comments and stand directly above the rows.
    std::string header = "FrameNum,timeInfo";
    for (int k : out.objects) {
        header.push_back(',');
        header.append(timingColumnName(k));
    }
    lines.push_back(header);
    lines.insert(lines.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    return out;
}

// Ends each line with CR LF, the last one included, whatever the platform. The text is complete in
// memory before it is handed over in one call. A curve without lines gives an empty text, so the
// caller should look at the message first.
Status writeTimingLightCurve(const std::filesystem::path& path, const TimingLightCurve& curve) {
    std::string text;
    for (const std::string& line : curve.lines) {
        text.append(line);
        text.append("\r\n");
    }
    return writeFileAtomically(path, text);
}

} // namespace orv
