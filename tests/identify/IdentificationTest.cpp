/*
 * Checks the functions that turn a prediction record and typed text into the strings, numbers and
 * colours of the element boxes. Most tests are tables of input and expected output, with many
 * cases placed just on either side of a threshold. describeEvent brings the pieces together: a
 * PredictionEvent goes in and formatted ElementBoxes come out, so its tests also cover how missing
 * values are shown. The coordinate tests follow text the other way, from typed or pasted
 * characters to normalised text and degrees. Each test builds its own input, so their order does
 * not matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "identify/Identification.h"
#include "identify/PredictionReader.h"

namespace orv {
namespace {

TEST(IdentificationTest, BoxNumbersAllowBlanksAroundThemAndNothingElse) {
    struct Case {
        const char* text;
        std::optional<double> number;
        std::optional<std::int32_t> integer;
    };
    // Both parsers see the same text, since a box can hold a valid number that is not a valid
    // integer: " 9.5" has a fraction, and 99999999999 fits a double but exceeds the 32-bit limit
    // of 2147483647. An empty optional keeps refused text apart from a real 0.
    const Case cases[] = {
        {" 9.5", 9.5, std::nullopt}, // the hour box of an event before 10 h
        {"\t7\r\n", 7, 7},
        {"+3", 3, 3},
        {"-0", 0, 0},
        {" 12 ", 12, 12},
        {"1,5", std::nullopt, std::nullopt},
        {"12abc", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {" - ", std::nullopt, std::nullopt},
        {"--", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"+-3", std::nullopt, std::nullopt},
        {"99999999999", 99999999999.0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(boxNumber(c.text), c.number) << '"' << c.text << '"';
        EXPECT_EQ(boxInteger(c.text), c.integer) << '"' << c.text << '"';
    }
}

TEST(IdentificationTest, SpectrumFromColourCoversEveryClassAndItsEnds) {
    // Values beyond either end are clamped to a class instead of refused: −0.5 and −0.35 both give
    // O0, and 2.5 gives M10, a two-digit subclass. −0.31 and −0.3 share B0, so a small step in
    // colour need not change the result.
    const std::pair<double, const char*> cases[] = {
        {0.65, "G3"}, {-0.5, "O0"}, {2.5, "M10"}, {-0.31, "B0"}, {-0.1, "B7"},
        {0, "A0"},    {0.24, "A8"}, {0.3, "F0"},  {0.45, "F5"},  {0.58, "G1"},
        {0.89, "K0"}, {1.4, "M0"},  {1.5, "M2"},  {-0.35, "O0"}, {-0.3, "B0"},
    };
    for (auto [bv, text] : cases) EXPECT_EQ(estimateSpectrum(bv), text) << bv;
}

TEST(IdentificationTest, FresnelNumberTextAndColourFollowItsSize) {
    // Half of the 2 km diameter is 1000 m, squared 1e6; the distance of 1000 km becomes 1000 ×
    // 1000 m. The result is 1e15 / 6e8, about 1,666,667.
    EXPECT_DOUBLE_EQ(fresnelNumber(2, 1000), 1e6 * 1e9 / (1000.0 * 1000 * 600));
    // A distance of zero would divide by zero; the result is 0 instead, which the table below
    // shows as a red "0.00".
    EXPECT_EQ(fresnelNumber(2, 0), 0);
    struct Case {
        double f;
        const char* text;
        Rgb colour;
    };
    // The limits are not all closed on the same side: 1 is still red, but 5 is already yellow and
    // 10 already white. The text keeps about three significant digits, with two decimals below 10,
    // one below 100 and none at 150.
    const Case cases[] = {
        {0.8, "0.80", boxRed},  {1, "1.00", boxRed},       {1.01, "1.01", boxPink}, {4.99, "4.99", boxPink},
        {5, "5.00", boxYellow}, {9.99, "9.99", boxYellow}, {10, "10.0", boxWhite},  {99.9, "99.9", boxWhite},
        {150, "150", boxWhite}, {0, "0.00", boxRed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fresnelNumberText(c.f), c.text) << c.f;
        EXPECT_EQ(fresnelColour(c.f), c.colour) << c.f;
    }
}

TEST(IdentificationTest, RuweAndUncertaintyColoursChangeAtTheirThresholds) {
    // Here the limit belongs to the milder colour: 1.4 is still white and 4 still yellow. For the
    // uncertainty further down the scale runs the other way, small values being red, and 0.001 and
    // 0.002 belong to the band above them.
    const std::pair<double, Rgb> ruwe[] = {
        {0, boxWhite}, {1.4, boxWhite}, {1.41, boxYellow}, {4, boxYellow}, {4.01, boxPink}};
    for (auto [v, colour] : ruwe) EXPECT_EQ(ruweColour(v), colour) << v;
    const std::pair<double, Rgb> uncertainty[] = {
        {0, boxRed}, {0.0009, boxRed}, {0.001, boxYellow}, {0.0019, boxYellow}, {0.002, boxWhite}};
    for (auto [v, colour] : uncertainty) EXPECT_EQ(uncertaintyColour(v), colour) << v;
}

// Sets the four star values and leaves the rest of the record at its defaults, so the boxes
// checked below depend on these arguments alone.
PredictionEvent starEvent(double magB, double magV, double magR, double colourBV) {
    PredictionEvent e;
    e.magB = magB;
    e.magV = magV;
    e.magR = magR;
    e.colourBV = colourBV;
    return e;
}

TEST(IdentificationTest, StarMagnitudesColourAndSpectrumBoxes) {
    // The colour is passed as a computed difference, which need not equal the double 0.24 exactly;
    // the box text and the class A8 must not be upset by that rounding.
    const ElementBoxes full = describeEvent(starEvent(13.38, 13.14, 12.75, 13.38 - 13.14));
    EXPECT_EQ(full.magB, "13.38");
    EXPECT_EQ(full.magV, "13.14");
    EXPECT_EQ(full.magR, "12.75");
    EXPECT_EQ(full.colourBV, "0.24");
    EXPECT_EQ(full.spectrum, "A8");
    EXPECT_EQ(full.spectrumValue, "A8");

    // A colour of −1 marks a missing one. With B at 0 but R present, B is still shown as "0.00"
    // and just the colour becomes "--"; when B and R are both 0, as in the next case, those boxes
    // and the colour show " - ".
    const ElementBoxes noColour = describeEvent(starEvent(0, 11.2, 10.9, -1));
    EXPECT_EQ(noColour.magB, "0.00");
    EXPECT_EQ(noColour.colourBV, "--");
    EXPECT_EQ(noColour.spectrum, "");

    // Neither B nor R: no spectrum either, whatever an earlier event showed.
    const ElementBoxes none = describeEvent(starEvent(0, 11.2, 0, -1));
    EXPECT_EQ(none.magB, " - ");
    EXPECT_EQ(none.magR, " - ");
    EXPECT_EQ(none.colourBV, " - ");
    EXPECT_EQ(none.magV, "11.20");
    EXPECT_EQ(none.spectrum, "");
    EXPECT_EQ(none.spectrumValue, "");
}

TEST(IdentificationTest, DerivedElementsOfAnEvent) {
    PredictionEvent e;
    e.utHour = 8.706836;
    e.magV = 13.14;
    e.asteroidMag = 17.67;
    e.asteroidDiameter = 3.010;
    e.distance = 1.3150 * 149597870.7;
    e.shadowVelocity = 11512.4;
    e.uncertainty = 0.0190;
    e.ellipseMajor = 0.019;
    e.ellipseMinor = 0.0005;
    e.ellipsePA = 97;
    e.ruwe = 1.05;
    e.asteroidNumber = 22268;
    const ElementBoxes b = describeEvent(e);
    EXPECT_EQ(b.hour, " 8.7");
    EXPECT_EQ(b.asteroidNumber, "22268");
    // The asteroid at 17.67 brightens the star's 13.14 by about 0.017 mag to 13.123. The drop is
    // then 17.67 − 13.123 = 4.547, shown as 4.5.
    EXPECT_EQ(b.combinedMag, "13.12");
    EXPECT_NEAR(b.combinedMagValue, combine(13.14, 17.67), 1e-12);
    EXPECT_EQ(b.magDrop, "4.5");
    EXPECT_EQ(b.distance, "196721200.0");
    // Half the diameter is 1505 m, so 1505² × 1e9 / (1.967212e11 × 600) = 19.19, which is in the
    // white band.
    EXPECT_EQ(b.fresnel, "19.2");
    EXPECT_EQ(b.fresnelColour, boxWhite);
    // 3010 m at 11512.4 m/s take 0.261 s.
    EXPECT_EQ(b.maxDuration, "0.26");
    EXPECT_EQ(b.ellipseMajor, "0.0190");
    EXPECT_EQ(b.ellipseMinor, "0.0005");
    EXPECT_EQ(b.ellipsePA, "97.0");
    EXPECT_EQ(b.uncertainty, "0.0190");
    // 0.019 arcseconds at 196,721,200 km span 18,121 m, and the shadow crosses that in 18121 /
    // 11512.4 = 1.574 s.
    EXPECT_EQ(b.uncertaintyMetres, "18121");
    EXPECT_EQ(b.uncertaintySeconds, "1.57");
    EXPECT_EQ(b.ruwe, "1.05");

    // Rounding may carry into the next hour, and a RUWE of 0 counts as absent, leaving its box
    // empty where other zeros are printed.
    e.utHour = 22.964245;
    e.ruwe = 0;
    EXPECT_EQ(describeEvent(e).hour, "23.0");
    EXPECT_EQ(describeEvent(e).ruwe, "");
}

TEST(IdentificationTest, AnEventWithoutShadowVelocityIsTimedAtTenKilometresPerSecond) {
    PredictionEvent e;
    e.asteroidDiameter = 3.0;
    e.distance = 1e8;
    e.uncertainty = 0.019; // 9211.46 m at that distance
    const ElementBoxes b = describeEvent(e);
    // The velocity box keeps showing the stored 0; the substitute speed enters only the times:
    // 3000 m / 10,000 m/s = 0.30 s and 9211 / 10,000 = 0.92 s.
    EXPECT_EQ(b.shadowVelocity, "0.0");
    EXPECT_EQ(b.maxDuration, "0.30");
    EXPECT_EQ(b.uncertaintyMetres, "9211");
    EXPECT_EQ(b.uncertaintySeconds, "0.92");
}

TEST(IdentificationTest, CoordinateBoxesAreNormalisedKeepingTheSignOfTheText) {
    struct Case {
        const char* text;
        int digits;
        const char* normalised;
    };
    // The digit count is a minimum width, so 1234 is not cut. The sign is read from the
    // characters, because the number −0 would lose it and move a place just west or south of zero
    // to the other side.
    const Case degrees[] = {
        {"-5", 3, "-005"},    {"7", 2, "+07"},   {"abc", 3, "+000"}, {" +135 ", 3, "+135"},
        {"1234", 3, "+1234"}, {"-0", 3, "-000"}, {"-00", 2, "-00"},  {"", 2, "+00"},
    };
    for (const Case& c : degrees) EXPECT_EQ(normaliseDegrees(c.text, c.digits), c.normalised) << c.text;
    // Minutes are padded to two characters but not limited to a range: 75 stays, and so does "-5",
    // which already fills the width.
    const std::pair<const char*, const char*> minutes[] = {
        {"75", "75"}, {"5", "05"}, {"x", "00"}, {"-5", "-5"}};
    for (auto [text, normalised] : minutes) EXPECT_EQ(normaliseMinutes(text), normalised) << text;
    // Rounding to one decimal does not carry into the minutes here, so 59.96 becomes "60.0".
    const std::pair<const char*, const char*> seconds[] = {{"7.26", "7.3"}, {"x", "0.0"}, {" 59.96", "60.0"}};
    for (auto [text, normalised] : seconds) EXPECT_EQ(normaliseSeconds(text), normalised) << text;
}

TEST(IdentificationTest, CoordinateTextsAndValuesFromTheBoxes) {
    struct Case {
        const char *d, *m, *s;
        int digits;
        const char* text;
        double value;
    };
    // The text rounds the seconds while the value uses them as typed: 7.26 is written 07.3 but
    // counts as 7.26 / 3600. Minutes and seconds extend away from zero, so −5 degrees 30 minutes
    // is −5.5, not −4.5.
    const Case cases[] = {
        {"+135", "5", "7.26", 3, "+135 05 07.3", 135 + 5 / 60.0 + 7.26 / 3600},
        // Unsigned degrees are east (north), and all of them count.
        {"135", "30", "0", 3, "+135 30 00.0", 135.5},
        // Less than a degree west: the sign is the text's.
        {"-0", "30", "0", 3, "-000 30 00.0", -0.5},
        {"-00", "15", "", 2, "-00 15 00.0", -0.25},
        {"-005", "30", "0", 3, "-005 30 00.0", -5.5},
        {"-12", "3", "45.67", 2, "-12 03 45.7", -(12 + 3 / 60.0 + 45.67 / 3600)},
        {"abc", "", "", 2, "+00 00 00.0", 0},
        {" 9", "", "9.96", 2, "+09 00 10.0", 9 + 9.96 / 3600},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(coordinateText(c.d, c.m, c.s, c.digits), c.text) << c.d;
        EXPECT_NEAR(coordinateDegrees(c.d, c.m, c.s), c.value, 1e-12) << c.d;
    }
}

TEST(IdentificationTest, PastedMapPositions) {
    struct Case {
        const char* pasted;
        const char* latitude;
        const char* longitude;
    };
    // Worked through for −33.8568: 0.8568 × 60 = 51.408 minutes, and 0.408 × 60 = 24.48 seconds,
    // rounded to 24.5. Unlike the seconds box, this path carries a rounded 60 into the minutes.
    const Case cases[] = {
        {"35.5, 139.25", "+35 30 00.0", "+139 15 00.0"},
        {"0.000000, 0.000000", "+00 00 00.0", "+00 00 00.0"},
        {"-33.8568, 151.2153", "-33 51 24.5", "+151 12 55.1"},
        {"-0.5,5.25", "-00 30 00.0", "+05 15 00.0"},
        // 59.99976 seconds are a whole minute, not "60.0".
        {"35.0166666, 139.0", "+35 01 00.0", "+139 00 00.0"},
        {" 35.5 ,\t139.25\r\n", "+35 30 00.0", "+139 15 00.0"},
    };
    for (const Case& c : cases) {
        const auto p = parseMapPosition(c.pasted);
        ASSERT_TRUE(p) << c.pasted;
        EXPECT_EQ(p->latitude.text(), c.latitude) << c.pasted;
        EXPECT_EQ(p->longitude.text(), c.longitude) << c.pasted;
    }
    const auto p = parseMapPosition("35.5, 139.25");
    EXPECT_EQ(p->latitude, (CoordinateTexts{"+35", "30", "00.0"}));
    EXPECT_EQ(p->longitude, (CoordinateTexts{"+139", "15", "00.0"}));

    // The bare "0,0" is refused although "0.000000, 0.000000" is accepted above, so two readable
    // numbers with a comma are not enough by themselves.
    for (const char* refused : {"0,0", "35.5 139.25", "abc,139.25", "35.5,x12345", "35.5,", ""})
        EXPECT_FALSE(parseMapPosition(refused)) << refused;
}

TEST(IdentificationTest, EventDateAsYearMonthDay) {
    // A month name that is not recognised stays as text and the day is then left empty. Both bars
    // are written even for missing parts, so the result splits into three fields.
    const std::pair<const char*, const char*> cases[] = {
        {"2024 Jul 15", "2024|7|15"},
        {"2024 July 15", "2024|July|"},
        {"2024 Jan 4", "2024|1|4"},
        {"2023 Dec  5", "2023|12|5"},
        {"2024 Jan", "2024|1|"},
        {"2024", "2024||"},
        {"", "||"},
    };
    for (auto [date, ymd] : cases) EXPECT_EQ(eventDateYmd(date), ymd) << date;
}

TEST(IdentificationTest, CatalogueAndNumberFromTheStarName) {
    // The name splits at its first blank. Without one, a leading J of either case is removed and
    // gives J-coords, and a name that starts with digits is taken whole as a Kepler2 number.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"HIP 12345", "HIP", "12345"},
        {"TYC 1234-567-1", "TYC", "1234-567-1"},
        {"UCAC4 123-456789", "UCAC4", "123-456789"},
        {"J12+34", "J-coords", "12+34"},
        {"j12+34", "J-coords", "12+34"},
        {"12345", "Kepler2", "12345"},
        {"HIP", "HIP", ""},
    };
    for (auto [name, catalogue, number] : cases)
        EXPECT_EQ(starCatalogue(name), (StarCatalogue{catalogue, number})) << name;
}

TEST(IdentificationTest, ComposedNamesAndCountryCodes) {
    // Blanks are removed inside each part as well as around it, so "A. B." becomes "A.B." and a
    // middle name of blanks leaves no double space.
    EXPECT_EQ(composeObserverName("Ann", "", "Lee"), "Ann Lee");
    EXPECT_EQ(composeObserverName("Ann", "A. B.", "Lee"), "Ann A.B. Lee");
    EXPECT_EQ(composeObserverName(" An n ", "  ", "Lee "), "Ann Lee");
    EXPECT_EQ(composeSiteName("Kyoto", "Kyoto"), "Kyoto, Kyoto");
    // The code is the text between the square brackets; a label without brackets, such as a list's
    // heading, gives an empty code.
    EXPECT_EQ(countryCodeOf("Japan [JPN]"), "JPN");
    EXPECT_EQ(countryCodeOf("Viet Num [VNM]"), "VNM");
    EXPECT_EQ(countryCodeOf("Country code"), "");
}

} // namespace
} // namespace orv
