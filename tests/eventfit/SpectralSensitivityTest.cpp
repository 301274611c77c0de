/*
 * Checks how comma-separated text with camera sensitivities in percent becomes a table of
 * fractions, one row per camera and one column per 5 nm step from 400 to 800 nm. Most tests build
 * the text with table(), damage one part of it, and compare what parseSensitivity returns with
 * distinctFraction(). They share one rule: an empty field gives 0.0, while a cell that cannot be
 * used gives 1.0, called flat, and the problem text says why. The load tests put files, lookup and
 * size limit in front of the parser, and the last test follows a load into SpectralState, which
 * picks the row the model uses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/FileIo.h"
#include "base/Numeric.h"
#include "eventfit/SpectralSensitivity.h"
#include "support/TestSupport.h"

namespace orv {
namespace {

// A sensitivity file: a header naming `names` and the 81 data lines, camera j at step k given by
// value(j, k) as the text of its field.
std::string table(const std::string& header, const std::function<std::string(int j, int k)>& value,
                  int dataLines = spectralSteps) {
    std::string text = header;
    text += "\r\n";
    for (int k = 0; k < dataLines; ++k) {
        text += std::to_string(wavelengthAtStep(k));
        for (int j = 1; j <= sensitivityCameras; ++j) {
            text += ',';
            text += value(j, k);
        }
        text += "\r\n";
    }
    return text;
}

// Camera j at step k: j + k/10 percent, so every cell is told apart.
std::string distinct(int j, int k) {
    // Runs from 1.0 at camera 1, step 0 to 18.0 at camera 10, step 80, so the values stay within 0
    // to 100 and differ from the 0.0 and 1.0 that stand for empty and flat cells.
    return fixed(j + k / 10.0, 1);
}
double distinctFraction(int j, int k) {
    return (j + k / 10.0) / 100;
}

const std::string tenNames = "nm,A,B,C,D,E,F,G,H,I,J";

// Fields count from 1, and one past the last is empty. Quotes do not protect a comma, so "a,b",c
// has three fields and the second keeps its closing quote.
TEST(SensitivityFieldsTest, FieldsAreCutAtEveryComma) {
    const struct {
        const char* line;
        int n;
        const char* field;
    } cases[] = {
        {"a,b,c", 1, "a"},
        {"a,b,c", 3, "c"},
        {"a,b,c", 4, ""},
        {"a,,c", 2, ""},
        {",x", 1, ""},
        {"\"a,b\",c", 2, "b\""},
        {"no commas", 1, "no commas"},
        {"", 2, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(csvField(c.line, c.n), c.field) << c.line << " field " << c.n;
}

// After a quote is deleted, the character behind it is kept even if it is a quote too. Four quotes
// thus lose the first and third and leave two; of three, only the middle one stays.
TEST(SensitivityFieldsTest, QuotesAreDeletedLeftToRightKeepingTheSecondOfAPair) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"\"IMX290\"", "IMX290"}, {"\"\"", "\""},   {"a\"\"b", "a\"b"},
        {"\"\"\"\"", "\"\""},     {"\"\"\"", "\""}, {"plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(removeDoubleQuotes(c.in), c.out) << c.in;
}

TEST(SensitivityParseTest, WellFormedTableFillsEveryCameraAndTheList) {
    const std::string header = "\"nm\",\"IMX290\",\"QHY174\",,D,E,F,G,H,I,J";
    const SensitivityLoad load = parseSensitivity(table(header, [](int j, int k) {
        return j == 3 ? std::string() : distinct(j, k); // camera 3 left empty
    }));
    EXPECT_TRUE(load.fileFound);
    EXPECT_EQ(load.problem, "");
    // One header line and 81 data lines.
    ASSERT_EQ(load.lines.size(), 82u);
    EXPECT_EQ(load.lines[0], header); // line ends removed, text as in the file
    EXPECT_EQ(load.lines[1].substr(0, 4), "400,");
    const std::vector<std::string> items{"Undefined", "IMX290", "QHY174", "",  "D", "E",
                                         "F",         "G",      "H",      "I", "J"};
    // The list has "Undefined" in front, so item j belongs to table row j, while cameraNames
    // starts at camera 1 and is one index lower. An unnamed camera keeps its place as an empty
    // item, otherwise the later items would point at the wrong rows.
    EXPECT_EQ(load.comboItems, items);
    EXPECT_EQ(load.cameraNames[0], "IMX290");
    EXPECT_EQ(load.cameraNames[2], "");
    for (int k = 0; k < spectralSteps; ++k) {
        EXPECT_EQ(load.table.at(0, k), 1.0);
        EXPECT_EQ(load.table.at(3, k), 0.0) << "an empty field means no sensitivity";
        // Compared as doubles with tolerance, because dividing the parsed text by 100 may differ
        // from distinctFraction() in the last bit.
        for (int j : {1, 2, 6, 10}) EXPECT_DOUBLE_EQ(load.table.at(j, k), distinctFraction(j, k));
    }
}

TEST(SensitivityParseTest, WrongWavelengthMakesOnlyThatWavelengthFlat) {
    std::string text = table(tenNames, distinct);
    for (const char* wrong : {"455,", "450.0,", "x,", ",", " 450 ,"}) {
        std::string edited = text;
        // The search includes the line break so that only a wavelength at the start of a line
        // matches; adding 1 steps past it to the 4 of "450,".
        const std::size_t at = edited.find("\n450,") + 1;
        edited.replace(at, 4, wrong);
        const SensitivityLoad load = parseSensitivity(edited);
        // Blanks around the number are ignored, but 450.0 is refused although it is numerically
        // equal.
        const bool accepted = std::string(wrong) == " 450 ,";
        for (int j = 1; j <= sensitivityCameras; ++j) {
            EXPECT_DOUBLE_EQ(load.table.at(j, 10), accepted ? distinctFraction(j, 10) : 1.0) << wrong;
            EXPECT_DOUBLE_EQ(load.table.at(j, 9), distinctFraction(j, 9));
            EXPECT_DOUBLE_EQ(load.table.at(j, 11), distinctFraction(j, 11));
        }
        if (accepted)
            EXPECT_EQ(load.problem, "");
        else
            EXPECT_NE(load.problem.find("line 12, which should give 450"), std::string::npos) << load.problem;
    }
}

TEST(SensitivityParseTest, ShortFileKeepsTheRowsReadAndIsFlatAfterThem) {
    const SensitivityLoad load = parseSensitivity(table(tenNames, distinct, 40));
    for (int k = 0; k < spectralSteps; ++k)
        for (int j = 1; j <= sensitivityCameras; ++j)
            EXPECT_DOUBLE_EQ(load.table.at(j, k), k < 40 ? distinctFraction(j, k) : 1.0) << j << " " << k;
    // The 40 lines cover steps 0 to 39, that is 400 to 595 nm, so the first flat wavelength is 600
    // nm.
    EXPECT_NE(load.problem.find("40 of the 81 data lines"), std::string::npos) << load.problem;
    EXPECT_NE(load.problem.find("from 600 nm on"), std::string::npos) << load.problem;
}

TEST(SensitivityParseTest, ValuesThatAreNotPercentagesAreFlatAndReported) {
    const struct {
        const char* field;
        double fraction;
        bool reported;
    } cases[] = {
        {"42.5", 0.425, false}, {" 42.5 ", 0.425, false}, {"+50", 0.5, false},  {"", 0.0, false},
        {"  ", 0.0, false},     {"0", 0.0, false},        {"100", 1.0, false},  {"abc", 1.0, true},
        {"-5", 1.0, true},      {"150", 1.0, true},       {"nan", 1.0, true},   {"inf", 1.0, true},
        {"1e999", 1.0, true},   {"12abc", 1.0, true},     {"4,2", 0.04, false}, // every comma separates
    };
    for (const auto& c : cases) {
        const SensitivityLoad load = parseSensitivity(table(tenNames, [&](int j, int k) {
            return j == 1 && k == 0 ? std::string(c.field) : distinct(j, k);
        }));
        // Only camera 1 is checked, because "4,2" adds a field and moves the later cameras of that
        // line by one.
        EXPECT_DOUBLE_EQ(load.table.at(1, 0), c.fraction) << '"' << c.field << '"';
        EXPECT_DOUBLE_EQ(load.table.at(1, 1), distinctFraction(1, 1)) << c.field;
        // The fraction alone cannot tell a valid 100 from a refused 150, as both give 1.0; the
        // problem text does.
        EXPECT_EQ(load.problem.find("not a percentage") != std::string::npos, c.reported)
            << c.field << ": " << load.problem;
    }
}

TEST(SensitivityParseTest, EmptyOrBinaryTextGivesFlatCamerasAndAFullList) {
    // The length 12 is given explicitly because the text contains zero bytes, at which a plain C
    // string would end.
    for (std::string text :
         {std::string(), std::string("\0\xff\x01,\n\n\0\0,,,\n", 12), std::string(5000, ',')}) {
        const SensitivityLoad load = parseSensitivity(text);
        EXPECT_TRUE(load.fileFound);
        EXPECT_EQ(load.comboItems.size(), 11u);
        EXPECT_EQ(load.comboItems[0], "Undefined");
        for (int j = 0; j < sensitivityRows; ++j)
            for (int k = 0; k < spectralSteps; ++k) EXPECT_EQ(load.table.at(j, k), 1.0);
        EXPECT_FALSE(load.problem.empty());
    }
}

TEST(SensitivityParseTest, LinesAreReadUpTo255Characters) {
    // Camera 10's value starts after the 255th character of the 400 nm line.
    const SensitivityLoad load = parseSensitivity(table(tenNames, [](int j, int k) {
        // "400," and eight fields like "1.0," take 36 characters, so the limit falls within the
        // blanks after 90. Camera 9 is still read as 0.9, while camera 10 loses its field and
        // counts as empty.
        if (k == 0 && j == 9) {
            std::string padded = "90";
            padded.append(250, ' ');
            return padded;
        }
        return distinct(j, k);
    }));
    EXPECT_DOUBLE_EQ(load.table.at(9, 0), 0.9);
    EXPECT_EQ(load.table.at(10, 0), 0.0);
    EXPECT_DOUBLE_EQ(load.table.at(10, 1), distinctFraction(10, 1));
    EXPECT_NE(load.problem.find("longer than 255"), std::string::npos) << load.problem;
}

TEST(SensitivityLoadTest, MissingUnreadableAndOversizedFilesLeaveEveryCameraFlat) {
    test::TempDir dir;
    const SensitivityLoad missing = loadSensitivity(dir / "CCDSpectralSensitivity.csv");
    EXPECT_FALSE(missing.fileFound);
    EXPECT_EQ(missing.problem, "") << "a missing file is not reported";

    // One byte over the limit, which the message checked below reports as 1048577 bytes.
    test::writeBytes(dir / "huge.csv", std::string(maxSensitivityFileBytes + 1, '1'));
    std::filesystem::create_directory(dir / "folder.csv");
    for (const char* name : {"huge.csv", "folder.csv"}) {
        const SensitivityLoad load = loadSensitivity(dir / name);
        EXPECT_FALSE(load.fileFound) << name;
        EXPECT_NE(load.problem.find("cannot be used"), std::string::npos) << load.problem;
        // Unlike a parsed text, however broken, a file that cannot be used yields no list items.
        EXPECT_TRUE(load.comboItems.empty());
        for (int j = 0; j < sensitivityRows; ++j)
            for (int k = 0; k < spectralSteps; ++k) EXPECT_EQ(load.table.at(j, k), 1.0);
    }
    EXPECT_NE(loadSensitivity(dir / "huge.csv").problem.find("1048577 bytes"), std::string::npos);

    test::writeBytes(dir / "short.csv", table(tenNames, distinct, 3));
    const SensitivityLoad shortFile = loadSensitivity(dir / "short.csv");
    EXPECT_TRUE(shortFile.fileFound);
    EXPECT_NE(shortFile.problem.find("short.csv"), std::string::npos) << "the message names the file";
}

// The files are created in the order neither, shared, both, so that the last step shows the
// program's own folder winning. Their contents are no tables: the lookup does not judge them.
TEST(SensitivityLoadTest, FileIsLookedForBesideTheProgramThenInTheShareFolder) {
    test::TempDir prefix;
    const auto bin = prefix / "bin";
    const auto share = prefix / "share" / "orvanta";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(share);
    EXPECT_EQ(findSensitivityFile(bin), bin / sensitivityFileName) << "neither: beside the program";
    test::writeBytes(share / sensitivityFileName, "shared");
    EXPECT_EQ(findSensitivityFile(bin), (share / sensitivityFileName).lexically_normal());
    test::writeBytes(bin / sensitivityFileName, "beside");
    EXPECT_EQ(findSensitivityFile(bin), bin / sensitivityFileName);
}

// The table shipped with the program (copied beside the test programs by the build).
TEST(SensitivityLoadTest, ShippedTableIsCompleteWithTenRelativeCurves) {
    const SensitivityLoad load = loadSensitivity(findSensitivityFile(programFolder(nullptr)));
    ASSERT_TRUE(load.fileFound) << "CCDSpectralSensitivity.csv is not beside the test program";
    EXPECT_EQ(load.problem, "");
    EXPECT_EQ(load.lines.size(), 82u);
    for (int j = 1; j <= sensitivityCameras; ++j) {
        const SpectralArray row = load.table.row(j);
        EXPECT_FALSE(load.cameraNames[static_cast<std::size_t>(j - 1)].empty()) << j;
        EXPECT_EQ(*std::max_element(row.begin(), row.end()), 1.0) << "camera " << j << " peaks at 100 %";
        // An empty field would read as 0.0 and fail here. Flat replacement cells would pass both
        // this and the peak check, but they come with a problem text, which was required to be
        // empty above.
        EXPECT_GT(*std::min_element(row.begin(), row.end()), 0.1) << "camera " << j;
    }
    // Opening a video preselects the camera by these numbers in its name.
    const auto named = [&](const std::string& part) {
        return std::any_of(load.cameraNames.begin(), load.cameraNames.end(),
                           [&](const std::string& n) { return n.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(named("290"));
    EXPECT_TRUE(named("174"));
}

TEST(SpectralStateTest, ModelUsesUndefinedUntilTheChartIsOpenedThenTheSixthCamera) {
    SpectralState s;
    // Camera 6 is left empty so that its zeros cannot be confused with the ones of row 0 when the
    // model changes rows.
    s.apply(parseSensitivity(
        table(tenNames, [](int j, int k) { return j == 6 ? std::string() : distinct(j, k); })));
    EXPECT_EQ(s.modelCameraRow, 0);
    EXPECT_EQ(s.modelSensitivity(), s.table.row(0));
    EXPECT_EQ(s.cameraNames[5], "F");

    // Different fill values, so that a mix-up of the star and air curves would show.
    s.star.fill(0.5);
    s.air.fill(0.8);
    const SpectralChartData chart = s.openChart();
    EXPECT_EQ(s.modelCameraRow, chartCameraRow);
    EXPECT_EQ(chart.camera, SpectralArray{}) << "the empty sixth column is a row of zeros";
    EXPECT_EQ(chart.star, s.star);
    EXPECT_EQ(chart.air, s.air);

    // A reading without a file keeps the names, flattens the table and leaves the row alone.
    s.apply(SensitivityLoad{});
    EXPECT_EQ(s.modelCameraRow, chartCameraRow);
    EXPECT_EQ(s.cameraNames[0], "A");
    SpectralArray ones;
    ones.fill(1.0);
    // The model still reads the sixth camera's row, which held zeros before and is flat now that
    // the table was replaced.
    EXPECT_EQ(s.modelSensitivity(), ones);
}

} // namespace
} // namespace orv
