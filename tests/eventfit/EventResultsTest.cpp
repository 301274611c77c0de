#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eventfit/EventResults.h"

namespace orv {
namespace {

TickTime at(int hour, int minute, int second, std::int64_t extraTicks = 0) {
    return partsToTicks(2024, 5, 17, hour, minute, second) + extraTicks;
}

LevelStatistics levels(double pre, double post, double preSigma = 10.26, double postSigma = 3.04) {
    LevelStatistics s;
    s.preMean = pre;
    s.postMean = post;
    s.preSigma = preSigma;
    s.postSigma = postSigma;
    return s;
}

FitOutcome singleStar(EventKind kind, TickTime t, double errorMs = 12.3456, double noiseToSignal = 0.08) {
    FitOutcome out;
    out.fitted = true;
    out.kind = kind;
    out.eventTime = t;
    out.noiseToSignal = noiseToSignal;
    out.errorMs = errorMs;
    out.components.push_back(EventComponent{t, 100, noiseToSignal, errorMs, true});
    return out;
}

FitOutcome doubleStar(EventKind kind, TickTime t1, int share1, TickTime t2, int share2) {
    FitOutcome out = singleStar(kind, t1);
    out.components = {EventComponent{t1, share1, 0.25, 12.6, true},
                      EventComponent{t2, share2, 0.1, 7.4, true}};
    return out;
}

// A list row as the fit or a miss leaves it: kind, time and the cells the list reads.
EventResult listRow(const std::string& kind, TickTime t, const std::string& share,
                    const std::string& change) {
    EventResult r;
    r[0] = kind;
    r[1] = "12";
    r[7] = share;
    r[8] = std::to_string(t);
    r[9] = change;
    return r;
}

std::vector<std::string> column(const std::vector<EventResult>& rows, std::size_t c) {
    std::vector<std::string> out;
    for (const EventResult& r : rows) out.push_back(r[c]);
    return out;
}

TEST(EventResultsFormat, FixedSignificantTradesDecimalsForIntegerDigits) {
    struct Case {
        double x;
        int decimals, significant;
        const char* text;
    };
    const Case cases[] = {
        {1234.56789, 3, 8, "1234.568"},
        {-3.14159, 2, 5, "-3.14"},
        {0.5, 2, 5, "0.50"},
        {12345.678, 2, 5, "12346"}, // no room left for decimals
        {999.996, 2, 5, "1000.0"},  // rounding up takes a decimal away
        {99999.6, 2, 5, "1E+5"},    // ... or pushes the integer digits past the budget
        {1234567800.0, 1, 8, "1.2345678E+9"},
        {-1234567800.0, 1, 8, "-1.2345678E+9"},
        {59.9996, 3, 8, "60.000"},
        {0.0, 3, 6, "0.000"},
    };
    for (const Case& c : cases) EXPECT_EQ(fixedSignificant(c.x, c.decimals, c.significant), c.text) << c.x;
}

TEST(EventResultsRows, SingleStarFillsEveryColumnAndLeavesRowTwoEmpty) {
    const TickTime t = at(12, 34, 56, 7'894'000);
    const auto rows = currentResultRows(singleStar(EventKind::D, t), levels(200, 50), "12.5");
    ASSERT_EQ(rows.size(), 2u);
    const EventResult expected = {
        "D",      "12",   "34", "56.789", "0.012", "12.50", "", "100", std::to_string(t),
        "-150.0", "10.3", "",   "12.5",   "1.51"};
    EXPECT_EQ(rows[0], expected);
    EXPECT_EQ(rows[1], EventResult{});

    // An R takes the noise of the level after the event; a contact angle of "0.0" is not written.
    const auto r = currentResultRows(singleStar(EventKind::R, t), levels(50, 200), "0.0")[0];
    EXPECT_EQ(r[0], "R");
    EXPECT_EQ(r[9], "150.0");
    EXPECT_EQ(r[10], "3.0");
    EXPECT_EQ(r[12], "");
    EXPECT_EQ(r[13], "1.51");
}

TEST(EventResultsRows, DoubleStarSplitsTheChangeByShare) {
    const TickTime t1 = at(3, 4, 5, 1'000'000), t2 = at(3, 4, 5, 3'000'000);
    const auto rows = currentResultRows(doubleStar(EventKind::R, t1, 30, t2, 70), levels(20, 220), "");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(column(rows, 0), (std::vector<std::string>{"R", "R"}));
    EXPECT_EQ(column(rows, 3), (std::vector<std::string>{"5.100", "5.300"}));
    EXPECT_EQ(column(rows, 4), (std::vector<std::string>{"0.013", "0.007"})); // whole ms: 12.6 -> 13
    EXPECT_EQ(column(rows, 5), (std::vector<std::string>{"4.00", "10.00"}));
    EXPECT_EQ(column(rows, 7), (std::vector<std::string>{"30", "70"}));
    EXPECT_EQ(column(rows, 8), (std::vector<std::string>{std::to_string(t1), std::to_string(t2)}));
    EXPECT_EQ(column(rows, 9), (std::vector<std::string>{"60.0", "140.0"}));
    EXPECT_EQ(column(rows, 13), (std::vector<std::string>{"0.74", "2.42"}));
}

TEST(EventResultsRows, ClockIsRoundedToTheShownMillisecondOnce) {
    struct Case {
        TickTime t;
        const char *hour, *minute, *seconds;
    };
    const Case cases[] = {
        {at(12, 34, 59, 9'996'000), "12", "35", "0.000"},
        {at(23, 59, 59, 9'999'000), "0", "0", "0.000"},
        {at(12, 34, 56, 7'894'999), "12", "34", "56.789"},
        {at(12, 34, 56, 7'895'000), "12", "34", "56.790"}, // a half goes to the even millisecond
        {at(12, 34, 56, 7'885'000), "12", "34", "56.788"},
    };
    for (const Case& c : cases) {
        const auto row = currentResultRows(singleStar(EventKind::D, c.t), levels(200, 50), "")[0];
        EXPECT_EQ(row[1], c.hour) << c.t;
        EXPECT_EQ(row[2], c.minute) << c.t;
        EXPECT_EQ(row[3], c.seconds) << c.t;
        EXPECT_EQ(row[8], std::to_string(c.t)) << "the list keeps the exact time";
    }
}

TEST(EventResultsRows, DegenerateInputsGiveEmptyOrFiniteCells) {
    const TickTime t = at(1, 2, 3);

    FitOutcome flat = singleStar(EventKind::D, t);
    flat.noiseKnown = false;
    EXPECT_EQ(currentResultRows(flat, levels(100, 100), "")[0][5], "");

    // No positive bright level: no magnitude at all; a dark level at or below zero counts as a
    // thousandth of the bright one.
    EXPECT_EQ(currentResultRows(singleStar(EventKind::D, t), levels(-5, -10), "")[0][13], "");
    EXPECT_EQ(currentResultRows(singleStar(EventKind::D, t), levels(0, 0), "")[0][13], "");
    EXPECT_EQ(currentResultRows(singleStar(EventKind::D, t), levels(200, -3), "")[0][13], "7.54");

    // Shares of 0 and 100 are a single star in the formulas: finite cells, the full change.
    for (int share : {0, 100}) {
        const auto rows =
            currentResultRows(doubleStar(EventKind::D, t, share, t + 1000, 100 - share), levels(200, 50), "");
        const EventResult& first = rows[0];
        EXPECT_EQ(first[7], std::to_string(share));
        EXPECT_EQ(first[9], "-150.0");
        EXPECT_EQ(first[13], "1.51");
        for (const EventResult& r : rows)
            for (const std::string& cell : r) {
                EXPECT_EQ(cell.find("INF"), std::string::npos) << cell;
                EXPECT_EQ(cell.find("NAN"), std::string::npos) << cell;
            }
    }

    // A component whose model has no slope still reports the polynomial error it carries.
    FitOutcome noSlope = doubleStar(EventKind::D, t, 40, t + 1000, 60);
    noSlope.components[1].errorKnown = false;
    noSlope.components[1].errorMs = 41.7;
    EXPECT_EQ(currentResultRows(noSlope, levels(200, 50), "")[1][4], "0.042");
}

TEST(EventResultsMiss, MissRowsAndTheirTime) {
    const TickTime t = at(12, 0, 59, 9'999'000);
    const auto single = missRows(t, true);
    ASSERT_EQ(single.size(), 2u);
    EventResult expected{};
    expected[0] = "M";
    expected[1] = "12";
    expected[2] = "1";
    expected[3] = "0.000";
    expected[8] = std::to_string(t);
    EXPECT_EQ(single[0], expected);
    EXPECT_EQ(single[1], EventResult{});
    EXPECT_EQ(missRows(t, false), std::vector<EventResult>(2));

    struct Case {
        TickTime end, sequence, stamp, expected;
    };
    const Case cases[] = {{30, 20, 10, 30}, {0, 20, 10, 20}, {-4, 0, 10, 10}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        FrameRecord frame;
        frame.exposureEndTime = c.end;
        frame.sequenceTime = c.sequence;
        frame.stampTime = c.stamp;
        EXPECT_EQ(missTime(frame), c.expected);
    }
}

TEST(EventResultsList, RowsAreSortedByTimeAndNumberedPerKind) {
    std::vector<EventResult> list;
    const EventResult empty{};
    addToList(list, {listRow("R", at(12, 0, 5), "100", "150.0"), empty});
    addToList(list, {listRow("D", at(12, 0, 1), "100", "-150.0"), empty});
    const std::size_t selected = addToList(list, {listRow("D", at(12, 0, 3), "100", "-150.0"), empty});
    EXPECT_EQ(column(list, 0), (std::vector<std::string>{"D1", "D2", "R1"}));
    EXPECT_EQ(selected, 1u);

    // Misses: before everything M0, after everything M9, in between a plain M.
    std::vector<EventResult> withMisses = list;
    addToList(withMisses, missRows(at(11, 0, 0), true));
    addToList(withMisses, missRows(at(12, 0, 2), true));
    const std::size_t last = addToList(withMisses, missRows(at(13, 0, 0), true));
    EXPECT_EQ(column(withMisses, 0), (std::vector<std::string>{"M0", "D1", "M", "D2", "R1", "M9"}));
    EXPECT_EQ(last, 5u);

    // A miss that stood last is a plain miss once a later event follows it.
    addToList(withMisses, {listRow("R", at(14, 0, 0), "100", "150.0"), empty});
    EXPECT_EQ(column(withMisses, 0), (std::vector<std::string>{"M0", "D1", "M", "D2", "R1", "M", "R2"}));
}

TEST(EventResultsList, SharesFollowTheLightChangeOfEachRun) {
    const EventResult empty{};
    {
        // R rows of a double star: shares recomputed from the changes, replacing what was there.
        std::vector<EventResult> list;
        addToList(list,
                  {listRow("R", at(12, 0, 1), "50", "60.0"), listRow("R", at(12, 0, 2), "50", "140.0")});
        EXPECT_EQ(column(list, 0), (std::vector<std::string>{"R1", "R2"}));
        EXPECT_EQ(column(list, 7), (std::vector<std::string>{"30", "70"}));
    }
    {
        // D rows keep the shares the fit wrote; only a D row without one gets it computed.
        std::vector<EventResult> list;
        addToList(list,
                  {listRow("D", at(12, 0, 1), "45", "-60.0"), listRow("D", at(12, 0, 2), "55", "-140.0")});
        EXPECT_EQ(column(list, 7), (std::vector<std::string>{"45", "55"}));
        addToList(list, {listRow("D", at(12, 0, 3), "", "-200.0"), empty});
        EXPECT_EQ(column(list, 7), (std::vector<std::string>{"45", "55", "50"}));
    }
    {
        // Runs are split at the other kind: each R run shares only among itself, and a change
        // that is no number counts as none. A run whose changes sum to zero gives 100.
        std::vector<EventResult> list;
        addToList(list, {listRow("R", at(12, 0, 1), "100", "40.0"), listRow("R", at(12, 0, 2), "100", "x")});
        addToList(list, {listRow("D", at(12, 0, 3), "100", "-50.0"), empty});
        addToList(list, {listRow("R", at(12, 0, 4), "100", "0.0"), empty});
        EXPECT_EQ(column(list, 0), (std::vector<std::string>{"R1", "R2", "D1", "R3"}));
        EXPECT_EQ(column(list, 7), (std::vector<std::string>{"100", "0", "100", "100"}));
    }
}

TEST(EventResultsList, EmptyResultAndSelection) {
    std::vector<EventResult> list;
    const EventResult empty{};
    addToList(list, {listRow("D", at(12, 0, 1), "100", "-150.0"), empty});
    const std::size_t blank = addToList(list, {empty, empty});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], empty); // sorts first, not renumbered, given no share
    EXPECT_EQ(list[1][0], "D1");
    EXPECT_EQ(blank, 0u);

    // The same time added twice: the later copy is the one selected.
    const EventResult again = listRow("D", at(12, 0, 1), "100", "-150.0");
    EXPECT_EQ(addToList(list, {again, empty}), 2u);
    EXPECT_EQ(column(list, 0), (std::vector<std::string>{"", "D1", "D2"}));

    deleteRow(list, 1);
    EXPECT_EQ(column(list, 0), (std::vector<std::string>{"", "D2"}));
    deleteRow(list, 5);
    EXPECT_EQ(list.size(), 2u);
}

TEST(EventResultsText, LinesOfTheGraph) {
    EventResult d{};
    d[0] = "D1";
    d[1] = "5";
    d[2] = "7";
    d[3] = "3.456";
    d[4] = "0.012";
    d[5] = "12.50";
    EventResult r = d;
    r[0] = "D2";
    r[1] = "15";
    r[2] = "17";
    r[3] = "13.456";
    EXPECT_EQ(
        resultsTextLines({d, r}, 1234.6, 5432.4, "12.5", "30", "20"),
        (std::vector<std::string>{"[D1]  5h 7m 3.456 \u00B10.012(1\u03C3) S/N=12.50",
                                  "[D2] 15h17m13.456 \u00B10.012(1\u03C3) S/N=12.50", "Distance=1235 km  ",
                                  "Shadow velocity=5432 m/sec", "Contact angle=12.5 deg.", "Step height=30 %",
                                  "Time difference=20 msec"}));

    // A miss and an empty row are not event lines; the double-star lines need both values.
    EventResult miss{};
    miss[0] = "M0";
    EXPECT_EQ(
        resultsTextLines({miss, EventResult{}}, 0, 0, "0.0", "30", "0"),
        (std::vector<std::string>{"Distance=0 km  ", "Shadow velocity=0 m/sec", "Contact angle=0.0 deg."}));
}

} // namespace
} // namespace orv
