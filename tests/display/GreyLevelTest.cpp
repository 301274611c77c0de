#include <gtest/gtest.h>

#include "display/FrameDisplay.h"

namespace orv {
namespace {

struct GreyCase {
    int depth;
    int black, white, gammaTenths;
    std::uint16_t sample;
    int grey;
};

DisplaySettings settingsOf(int black, int white, int gammaTenths) {
    DisplaySettings s;
    s.blackLevel = black;
    s.whiteLevel = white;
    s.gammaTenths = gammaTenths;
    return s;
}

TEST(DisplayGrey, MapsSamplesThroughLevelsAndGamma) {
    const GreyCase cases[] = {
        // 8-bit: lo = L / 2, hi = U / 2; 255 x 64 / 128 = 127.5 rounds to the even 128.
        {8, 0, 256, 10, 0, 0},
        {8, 0, 256, 10, 64, 128},
        {8, 0, 256, 10, 127, 253},
        {8, 0, 256, 10, 128, 255},
        {8, 0, 256, 10, 255, 255},
        {8, 100, 300, 10, 50, 0},
        {8, 100, 300, 10, 49, 0},
        {8, 100, 300, 10, 51, 3},
        {8, 0, 256, 20, 64, 64}, // 255 x 0.5^2 = 63.75
        {8, 0, 256, 5, 64, 180}, // 255 x 0.5^0.5 = 180.3
        // 16-bit: lo = 64 L, hi = 64 U, the high byte of the 0..65535 value.
        {16, 0, 256, 10, 8192, 128}, // 32767.5 -> 32768 -> 0x80
        {16, 0, 256, 10, 8191, 127}, // 32763.5 -> 0x7F
        {16, 0, 256, 10, 63, 0},     // 252: a rounded 252 / 257 would give 1
        {16, 0, 256, 10, 127, 1},    // 508: a rounded 508 / 257 would give 2
        {16, 0, 256, 10, 16384, 255},
        {16, 0, 256, 10, 65535, 255},
        {16, 100, 200, 10, 6400, 0},
        {16, 100, 200, 10, 9600, 128},
        {16, 0, 256, 20, 8192, 64}, // 65535 / 4 = 16383.75 -> 16384 -> 0x40
    };
    for (const GreyCase& c : cases)
        EXPECT_EQ(toDisplayGrey(c.sample, c.depth, settingsOf(c.black, c.white, c.gammaTenths)), c.grey)
            << c.depth << "-bit L=" << c.black << " U=" << c.white << " g=" << c.gammaTenths << " sample "
            << c.sample;
}

TEST(DisplayGrey, UnmappedFramesShowTheirSamples) {
    const DisplaySettings s = settingsOf(300, 400, 20);
    for (std::uint16_t v : {0, 1, 99, 200, 255}) EXPECT_EQ(toDisplayGrey(v, 8, s, true), v);
}

TEST(DisplayGrey, LevelsThatMeetBecomeAStepAtTheBlackLevel) {
    // hi - lo = 0 and < 0: no division by zero, black up to the black level and white above it.
    for (int white : {300, 200}) {
        const DisplaySettings s = settingsOf(300, white, 10);
        EXPECT_EQ(toDisplayGrey(150, 8, s), 0) << white;
        EXPECT_EQ(toDisplayGrey(151, 8, s), 255) << white;
        EXPECT_EQ(toDisplayGrey(19200, 16, s), 0) << white;
        EXPECT_EQ(toDisplayGrey(19201, 16, s), 255) << white;
    }
}

TEST(DisplayGrey, TableEqualsTheMappingForEverySample) {
    struct TableCase {
        int depth;
        DisplaySettings settings;
        bool unmapped;
    };
    // Neighbouring cases differ in one thing only (depth, unmapped, gamma, white level), so a table
    // that wrongly kept its last contents would show.
    const TableCase cases[] = {
        {16, settingsOf(0, 256, 10), false},     {8, settingsOf(0, 256, 10), false},
        {8, settingsOf(0, 256, 10), true},       {8, settingsOf(37, 500, 14), false},
        {8, settingsOf(37, 500, 13), false},     {8, settingsOf(0, 0, 10), false},
        {8, settingsOf(600, 100, 10), false},    {16, settingsOf(500, 1023, 3), false},
        {16, settingsOf(1000, 1023, 20), false}, {16, settingsOf(0, 1023, 17), false},
        {16, settingsOf(0, 1022, 17), false},    {16, settingsOf(0, 256, 10), false},
    };
    // One table rebuilt case after case.
    GreyTable table;
    for (const TableCase& c : cases) {
        table.build(c.depth, c.settings, c.unmapped);
        int mismatches = 0;
        for (int s = 0; s <= 65535; ++s) {
            const auto sample = static_cast<std::uint16_t>(s);
            if (table(sample) != toDisplayGrey(sample, c.depth, c.settings, c.unmapped) && ++mismatches <= 3)
                ADD_FAILURE() << c.depth << "-bit L=" << c.settings.blackLevel
                              << " U=" << c.settings.whiteLevel << " g=" << c.settings.gammaTenths
                              << " sample " << s;
        }
        EXPECT_EQ(mismatches, 0);
    }
}

} // namespace
} // namespace orv
