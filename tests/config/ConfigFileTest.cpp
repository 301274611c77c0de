/*
 * Checks the configuration code against real files in temporary folders, comparing the bytes on
 * disk, the lines held in memory and the values read from them. A typical test puts bytes at a
 * path, loads them, stores something, then reads the raw file or loads it into a second object, so
 * state left in the first object cannot hide a lost write. Parsing tests skip the disk and hand
 * lines straight to the object. Load order matters: after a load that finds an unusable file,
 * later stores leave the disk alone. The last group, left out on Windows and macOS, covers which
 * folder holds the file and how an old one is carried over.
 */
#include "config/ConfigFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/FileIo.h"
#include "support/TestSupport.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

// Lines as the program writes them: CR LF after every line.
std::string crlf(std::initializer_list<std::string_view> lines) {
    // The break also follows the last line, so {"a", "b"} gives "a\r\nb\r\n" and an empty list
    // gives an empty string. Expected bytes built here therefore demand a final CR LF from the
    // writer too.
    std::string bytes;
    for (auto line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

// Written out independently of the program's own table, so a slip in either shows.
const std::string defaultFileBytes = "[Observer]\r\n"
                                     "  [First ] \r\n"
                                     "  [Middle] \r\n"
                                     "  [Last  ] \r\n"
                                     "[/Observer]\r\n"
                                     "[Site]\r\n"
                                     "  [City      ] \r\n"
                                     "  [Prefecture] \r\n"
                                     "  [Country   ] \r\n"
                                     "  [LongDeg   ] \r\n"
                                     "  [LongMin   ] \r\n"
                                     "  [LongSec   ] \r\n"
                                     "  [LatDeg    ] \r\n"
                                     "  [LatMin    ] \r\n"
                                     "  [LatSec    ] \r\n"
                                     "  [Altitude  ] \r\n"
                                     "  [Geodetic  ] \r\n"
                                     "[/Site]\r\n"
                                     "[Telescope]\r\n"
                                     "  [TeleID  ] \r\n"
                                     "  [Tube    ] \r\n"
                                     "  [Aperture] \r\n"
                                     "  [FNumber ] \r\n"
                                     "[/Telescope] \r\n"
                                     "[GPS] \r\n"
                                     "  [GPSID   ] \r\n"
                                     "  [GPSModel] \r\n"
                                     "[/GPS] \r\n"
                                     "[FileDir] \r\n"
                                     "  [Video     ] \r\n"
                                     "  [Prediction] \r\n"
                                     "  [CameraSet ] \r\n"
                                     "[/FileDir] \r\n"
                                     "[Graph] \r\n"
                                     "  [GraphFontSize] \r\n"
                                     "  [GraphFontRate] \r\n"
                                     "[/Graph] \r\n";

// Each test gets a new folder with no file in it, so calling loadOrCreateConfig directly exercises
// creation, while loadFrom exercises reading an existing file.
class ConfigFileTest : public ::testing::Test {
protected:
    // A failed ASSERT leaves only this helper, not the test that called it; the test would carry
    // on with whatever the object then holds.
    void loadFrom(std::string_view bytes) {
        writeBytes(path, bytes);
        Status loaded = config.loadOrCreateConfig();
        ASSERT_TRUE(loaded) << loaded.message();
    }

    // Declaration order matters: path is built from dir and config from path, and members are
    // initialised from top to bottom. On destruction the folder goes last, after the object that
    // uses it.
    TempDir dir;
    fs::path path = dir / "OrvConfig.txt";
    ConfigFile config{path};
};

TEST_F(ConfigFileTest, FreshInstallWritesTheDefaultFileWhichReadsAsEmpty) {
    ASSERT_TRUE(config.loadOrCreateConfig());
    EXPECT_EQ(readBytes(path), defaultFileBytes);
    // Five lines for Observer, 13 for Site, 6 for Telescope, 4 for GPS, 5 for FileDir and 4 for
    // Graph make 37. The CR LF at the end of the file does not count as a further empty line.
    EXPECT_EQ(config.lines().size(), 37u);

    ConfigFile reread(path);
    ASSERT_TRUE(reread.loadOrCreateConfig());
    EXPECT_EQ(reread.lines(), config.lines());

    // Values the window holds before reading, so an empty value must visibly replace them.
    ObserverRecord observer = reread.readObserver({"a", "b", "c"});
    // The joined text is empty only when each part is, so one check covers the three fields.
    EXPECT_EQ(observer.first + observer.middle + observer.last, "");
    SiteRecord site = reread.readSite({"c", "p", "n", "1", "2", "3", "4", "5", "6", "7", "WGS84"});
    // geodetic is left out of the sum because reading does not replace it; the record would still
    // hold the "WGS84" passed in.
    EXPECT_EQ(site.city + site.prefecture + site.country + site.longDeg + site.longMin + site.longSec +
                  site.latDeg + site.latMin + site.latSec + site.altitude,
              "");
    EquipmentRecord equipment = reread.readEquipment({5, "t", "a", "f", 6, "g"});
    // The ids go in as 5 and 6, so a 0 here shows that an empty value is turned into a number and
    // is not treated like a missing key.
    EXPECT_EQ(equipment.teleId, 0);
    EXPECT_EQ(equipment.gpsId, 0);
    EXPECT_EQ(equipment.tube + equipment.aperture + equipment.fNumber + equipment.gpsModel, "");

    StartupSettings startup = reread.readStartupSettings();
    EXPECT_EQ(
        startup.folders.videoFolder + startup.folders.predictionFolder + startup.folders.cameraSetFolder, "");
    // An empty rate gives item 0 and an empty size gives 11. Keys that are absent altogether give
    // a different result for the rate, as ConfigGraphSettings shows.
    EXPECT_EQ(startup.graphFontRateItem, 0);
    EXPECT_EQ(startup.graphFontSize.value, 11);

    // An empty file has nothing to keep and is filled the same way.
    writeBytes(path, "");
    // A new object is used so that nothing loaded earlier can stand in for the zero-byte file.
    ConfigFile empty(path);
    ASSERT_TRUE(empty.loadOrCreateConfig());
    EXPECT_EQ(readBytes(path), defaultFileBytes);
}

// The value starts one character after the bracket, whatever that character is, and nothing is
// trimmed. In the Tube case four spaces follow the bracket: the first is the separator and three
// stay in the value. A found key with nothing after it gives an empty string, while nullopt means
// that no line matched. The two Video cases show that this key matches only with the space after
// its bracket, whereas First also matches without it.
TEST(ConfigReadKey, ValueIsTheRestOfTheLineAfterBracketAndSeparator) {
    struct Case {
        std::string line;
        std::string_view key;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"  [First ] ABC ", configKey::first, "ABC "},
        {"  [Tube    ]    three spaces", configKey::tube, "   three spaces"},
        {"  [First ]", configKey::first, ""},
        {"  [First ] ", configKey::first, ""},
        {"x[First ]!ABC", configKey::first, "ABC"},
        {"  [Video     ] /v", configKey::video, "/v"},
        {"  [Video     ]/v", configKey::video, std::nullopt},
        {"[Observer]", configKey::first, std::nullopt},
    };
    for (const auto& c : cases) {
        // The path is never opened, because setLines fills the memory and readKey looks only
        // there.
        ConfigFile config("unused");
        // The section line comes first so that the search has to go past a line that does not
        // match.
        config.setLines({"[Observer]", c.line});
        EXPECT_EQ(config.readKey(c.key), c.value) << c.line;
    }
}

// Reading and writing pick different lines when a key occurs twice. Storing "Cid" changes the
// first line, yet the next read still returns "Bea" from the second, so a stored value is not
// always the one read back.
TEST_F(ConfigFileTest, RepeatedFirstNameReadsTheLastAndWritesTheFirst) {
    loadFrom(crlf({"[Observer]", "  [First ] Ann", "  [First ] Bea", "[/Observer]"}));

    ObserverRecord read = config.readObserver({"", "kept", ""});
    EXPECT_EQ(read.first, "Bea");
    EXPECT_EQ(read.middle, "kept"); // no such line: the window's value stays

    // The store succeeds although the file has no Middle or Last line; those two values are
    // dropped without an error.
    ASSERT_TRUE(config.storeObserver({"Cid", "M", "L"}));
    // Keys missing from the file are not added.
    EXPECT_EQ(readBytes(path), crlf({"[Observer]", "  [First ] Cid", "  [First ] Bea", "[/Observer]"}));
    EXPECT_EQ(config.readObserver().first, "Bea");
}

TEST_F(ConfigFileTest, WrittenValueReadsBackUnchangedFromMemoryAndFile) {
    ASSERT_TRUE(config.loadOrCreateConfig());
    ASSERT_TRUE(config.writeKey(configKey::tube, "  two leading, one trailing "));
    EXPECT_EQ(config.readKey(configKey::tube), "  two leading, one trailing ");
    // Three spaces follow the bracket: one separator and the two that belong to the value. Index
    // 20 is the Tube line, after 5 Observer lines, 13 Site lines, the Telescope heading and
    // TeleID.
    EXPECT_EQ(config.lines()[20], "  [Tube    ]   two leading, one trailing ");

    ConfigFile reread(path);
    ASSERT_TRUE(reread.loadOrCreateConfig());
    EXPECT_EQ(reread.readKey(configKey::tube), "  two leading, one trailing ");
}

TEST_F(ConfigFileTest, RecordsRoundTripThroughTheFile) {
    ASSERT_TRUE(config.loadOrCreateConfig());
    const ObserverRecord observer{"Ada", "B.", "Lovelace"};
    const SiteRecord site{"Tsukuba", "Ibaraki", "JP", "+140", "6", "7.5", "-36", "4", "5.25", "25", "WGS84"};
    const EquipmentRecord equipment{3, "SCT 8 inch", "20.3", "6.3", 2, "GPS-18x LVC"};
    ASSERT_TRUE(config.storeObserver(observer));
    ASSERT_TRUE(config.storeSite(site));
    ASSERT_TRUE(config.storeEquipment(equipment));

    ConfigFile reread(path);
    ASSERT_TRUE(reread.loadOrCreateConfig());
    // Storing the three records fills existing lines and adds none. The check also has to stop the
    // test here if it fails, because a fixed index into the lines is used further down.
    ASSERT_EQ(reread.lines().size(), 37u);
    ObserverRecord o = reread.readObserver();
    EXPECT_EQ(std::tie(o.first, o.middle, o.last), std::tie(observer.first, observer.middle, observer.last));
    SiteRecord shown;
    // Differs from the stored "WGS84", so a read that touched this field would show up.
    shown.geodetic = "Tokyo";
    SiteRecord s = reread.readSite(shown);
    EXPECT_EQ(std::tie(s.city, s.prefecture, s.country, s.longDeg, s.longMin, s.longSec, s.latDeg, s.latMin,
                       s.latSec, s.altitude),
              std::tie(site.city, site.prefecture, site.country, site.longDeg, site.longMin, site.longSec,
                       site.latDeg, site.latMin, site.latSec, site.altitude));
    EXPECT_EQ(s.geodetic, "Tokyo"); // written only, never read back
    // Index 16 follows the 5 Observer lines, the Site heading at 5 and the ten other Site keys at
    // 6 to 15.
    EXPECT_EQ(reread.lines()[16], "  [Geodetic  ] WGS84");
    EquipmentRecord e = reread.readEquipment();
    EXPECT_EQ(std::tie(e.teleId, e.tube, e.aperture, e.fNumber, e.gpsId, e.gpsModel),
              std::tie(equipment.teleId, equipment.tube, equipment.aperture, equipment.fNumber,
                       equipment.gpsId, equipment.gpsModel));
}

// repairGpsSection edits the vector in place and returns whether it changed anything. Only the key
// text is swapped; the value 3 stays, and so does the same key in the Telescope section. The
// second case feeds in a repaired layout and expects no change, so running the repair again does
// no harm to the lines.
TEST(ConfigGpsRepair, TelescopeKeyInsideTheGpsSectionBecomesTheGpsKey) {
    struct Case {
        std::vector<std::string> before;
        std::vector<std::string> after;
    };
    // The same key appears in both sections with different values, 2 and 3, so a repair that hit
    // the wrong line would be visible.
    const std::vector<std::string> oldLayout = {"[Telescope]", "  [TeleID  ] 2", "[/Telescope] ",
                                                "[GPS] ",      "  [TeleID  ] 3", "[/GPS] "};
    const std::vector<std::string> repaired = {"[Telescope]", "  [TeleID  ] 2", "[/Telescope] ",
                                               "[GPS] ",      "  [GPSID   ] 3", "[/GPS] "};
    const Case cases[] = {
        {oldLayout, repaired},
        {repaired, repaired},
        // Outside the GPS section, or not a written key line: left alone.
        {{"[GPS] ", "[/GPS] ", "  [TeleID  ] 3"}, {"[GPS] ", "[/GPS] ", "  [TeleID  ] 3"}},
        {{"[GPS] ", "[TeleID  ] 3", "[/GPS] "}, {"[GPS] ", "[TeleID  ] 3", "[/GPS] "}},
        {{"  [TeleID  ] 3", "[/GPS] "}, {"  [TeleID  ] 3", "[/GPS] "}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines = c.before;
        // The expected return value is derived from the case itself: true exactly when before and
        // after differ.
        EXPECT_EQ(ConfigFile::repairGpsSection(lines), c.before != c.after);
        EXPECT_EQ(lines, c.after);
    }
}

// The order inside the store matters. Keys missing from the file are not added, so without the
// repair there would be no GPSID line to take the 4. The empty texts have no lines here either and
// leave no trace in the file.
TEST_F(ConfigFileTest, SavingEquipmentRepairsAnOldGpsSectionFirst) {
    loadFrom(crlf({"[Telescope]", "  [TeleID  ] 2", "[/Telescope] ", "[GPS] ", "  [TeleID  ] 3", "[/GPS] "}));
    ASSERT_TRUE(config.storeEquipment({1, "", "", "", 4, ""}));
    EXPECT_EQ(readBytes(path), crlf({"[Telescope]", "  [TeleID  ] 1", "[/Telescope] ", "[GPS] ",
                                     "  [GPSID   ] 4", "[/GPS] "}));
}

// Unlike the record stores, which skip missing keys, this one appends a heading, the key and an
// end line when they are absent. Three lines become six.
TEST_F(ConfigFileTest, FontSizeAddsTheGraphSectionWhenMissing) {
    loadFrom(crlf({"[Observer]", "  [First ] A", "[/Observer]"}));
    ASSERT_TRUE(config.storeGraphFontSize("14"));
    EXPECT_EQ(readBytes(path), crlf({"[Observer]", "  [First ] A", "[/Observer]", "[Graph] ",
                                     "  [GraphFontSize] 14", "[/Graph] "}));

    ASSERT_TRUE(config.storeGraphFontSize("9"));
    // Still six lines: the second store finds the key and replaces its value instead of appending
    // another section.
    EXPECT_EQ(config.lines().size(), 6u);
    EXPECT_EQ(config.lines()[4], "  [GraphFontSize] 9");
}

// The argument is an item index, not a percentage. Item 0 stands for 100 and each step adds 25, so
// 2 is written as 150 and 3 as 175.
TEST_F(ConfigFileTest, FontRateIsInsertedAfterTheFontSizeThenReplaced) {
    loadFrom(crlf({"[Graph] ", "  [GraphFontSize] 12", "[/Graph] "}));
    ASSERT_TRUE(config.storeGraphFontRate(2));
    EXPECT_EQ(readBytes(path),
              crlf({"[Graph] ", "  [GraphFontSize] 12", "  [GraphFontRate] 150", "[/Graph] "}));

    ASSERT_TRUE(config.storeGraphFontRate(3));
    EXPECT_EQ(readBytes(path),
              crlf({"[Graph] ", "  [GraphFontSize] 12", "  [GraphFontRate] 175", "[/Graph] "}));

    // Item 4 is past the last step. The store reports failure and the line keeps the 175 from the
    // call before.
    EXPECT_FALSE(config.storeGraphFontRate(4));
    EXPECT_EQ(config.lines()[2], "  [GraphFontRate] 175");

    // With no Graph section the key goes at the end without a heading, in contrast to the font
    // size. The file does not exist before this store, and the lines set by hand are what reaches
    // it, not the defaults.
    ConfigFile noGraph(dir / "other.txt");
    noGraph.setLines({"[Observer]"});
    ASSERT_TRUE(noGraph.storeGraphFontRate(1));
    EXPECT_EQ(readBytes(dir / "other.txt"), crlf({"[Observer]", "  [GraphFontRate] 125"}));
}

// Three outcomes are kept apart for the rate. Text that is no number, or empty, falls back to item
// 0; a number on one of the steps gives its index; a number between steps, such as 120, gives
// nullopt. For the size, text that is no number gives the value 11 while the text field keeps what
// was stored.
TEST(ConfigGraphSettings, StoredTextsGiveTheScaleItemAndFontSize) {
    struct RateCase {
        std::string value;
        std::optional<int> item;
    };
    const RateCase rates[] = {{"100", 0}, {"125", 1}, {"150", 2},           {"175", 3},
                              {"abc", 0}, {"", 0},    {"120", std::nullopt}};
    for (const auto& c : rates) {
        ConfigFile config("unused");
        // The key stands without its section heading, which is enough, as the lookup goes by the
        // key line alone.
        config.setLines({"  [GraphFontRate] " + c.value});
        EXPECT_EQ(config.readGraphFontRateItem(), c.item) << c.value;
    }

    struct SizeCase {
        std::string value;
        int size;
    };
    const SizeCase sizes[] = {{"14", 14}, {"x", 11}, {"", 11}};
    for (const auto& c : sizes) {
        ConfigFile config("unused");
        config.setLines({"  [GraphFontSize] " + c.value});
        auto size = config.readGraphFontSize();
        // Must stop the test when the key was not found, since the next lines dereference the
        // optional.
        ASSERT_TRUE(size) << c.value;
        EXPECT_EQ(size->text, c.value);
        EXPECT_EQ(size->value, c.size) << c.value;
    }

    // Without the keys the scale stays as it is and start-up keeps its "11".
    ConfigFile bare("unused");
    bare.setLines({"[Graph] "});
    // An absent rate is nullopt here, whereas the empty rate of a default file reads as item 0.
    StartupSettings startup = bare.readStartupSettings();
    EXPECT_EQ(startup.graphFontRateItem, std::nullopt);
    EXPECT_EQ(startup.graphFontSize.text, "11");
    EXPECT_EQ(startup.graphFontSize.value, 11);
}

TEST_F(ConfigFileTest, FoldersAreSetAndClearedUnderTheirOwnKeys) {
    ASSERT_TRUE(config.loadOrCreateConfig());
    ASSERT_TRUE(config.storeFolder(WorkFolder::Video, "/data/videos"));
    ASSERT_TRUE(config.storeFolder(WorkFolder::Prediction, "/data/predictions"));
    ASSERT_TRUE(config.storeFolder(WorkFolder::CameraSet, "/data/camera"));
    TConfigDir folders = config.readStartupSettings().folders;
    EXPECT_EQ(folders.videoFolder, "/data/videos");
    EXPECT_EQ(folders.predictionFolder, "/data/predictions");
    EXPECT_EQ(folders.cameraSetFolder, "/data/camera");

    ASSERT_TRUE(config.clearFolder(WorkFolder::Video));
    // Clearing keeps the key line with an empty value, so a later store still finds a line to
    // fill. The searched text includes the break before it and the whole next line, which proves
    // that the neighbour was not disturbed.
    EXPECT_NE(readBytes(path).find("\r\n  [Video     ] \r\n  [Prediction] /data/predictions\r\n"),
              std::string::npos);
    EXPECT_EQ(config.readStartupSettings().folders.videoFolder, "");
}

// The variants cover CR LF, LF and CR alone, a leading byte order mark, and a last line with no
// break after it. Each has to yield the same four lines, with the blank one kept: two breaks in a
// row are one empty line, and CR LF counts as a single break.
TEST(ConfigLineBreaks, AnyLineBreakReadsAndWritingUsesCrLf) {
    const std::string variants[] = {
        "[Observer]\r\n  [First ] A\r\n\r\n[/Observer]\r\n",
        "[Observer]\n  [First ] A\n\n[/Observer]\n",
        "[Observer]\r  [First ] A\r\r[/Observer]\r",
        "\xEF\xBB\xBF[Observer]\r\n  [First ] A\r\n\r\n[/Observer]",
        "\xEF\xBB\xBF\xEF\xBB\xBF[Observer]\n  [First ] A\n\n[/Observer]", // a mark added twice
    };
    const std::vector<std::string> expected = {"[Observer]", "  [First ] A", "", "[/Observer]"};
    for (const auto& bytes : variants) {
        // Created inside the loop, so each variant starts in its own folder and no file from the
        // previous round is left.
        TempDir dir;
        ConfigFile config(dir / "OrvConfig.txt");
        writeBytes(config.path(), bytes);
        ASSERT_TRUE(config.loadOrCreateConfig());
        EXPECT_EQ(config.lines(), expected) << bytes;
        ASSERT_TRUE(config.storeObserver({"B", "", ""}));
        // The byte order mark is not written back, and the last line gains a break even when the
        // input had none.
        EXPECT_EQ(readBytes(config.path()), crlf({"[Observer]", "  [First ] B", "", "[/Observer]"}));
    }
}

// Every writer, each of which must leave an unusable file alone.
void runEveryWriter(ConfigFile& config) {
    // These are EXPECT checks, so one failure does not keep the remaining writers from running.
    // After a failed load of an unusable file the calls still return success; a true result then
    // means no error, not that the value is on disk.
    EXPECT_TRUE(config.writeKey(configKey::first, "X"));
    EXPECT_TRUE(config.storeObserver({"A", "B", "C"}));
    EXPECT_TRUE(config.storeSite(SiteRecord{"C", "P", "N", "1", "2", "3", "4", "5", "6", "7", "WGS84"}));
    EXPECT_TRUE(config.storeEquipment({1, "T", "", "", 2, ""}));
    EXPECT_TRUE(config.storeGraphFontSize("14"));
    EXPECT_TRUE(config.storeGraphFontRate(1));
    EXPECT_TRUE(config.storeFolder(WorkFolder::Video, "/v"));
    EXPECT_TRUE(config.clearFolder(WorkFolder::Prediction));
}

TEST_F(ConfigFileTest, FolderInPlaceOfTheFileIsReportedAndLeftAlone) {
    // Has to exist before the load, which would otherwise find nothing at the path and create the
    // default file.
    fs::create_directory(path);
    Status loaded = config.loadOrCreateConfig();
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.message().find("OrvConfig.txt"), std::string::npos) << loaded.message();
    // No defaults are put in memory for something that exists but cannot be used, unlike the case
    // where the file's folder is missing.
    EXPECT_TRUE(config.lines().empty());

    runEveryWriter(config);
    EXPECT_TRUE(fs::is_directory(path));
    // Also catches a temporary file left inside the folder by one of the writers.
    EXPECT_TRUE(fs::is_empty(path));
}

TEST_F(ConfigFileTest, OversizedFileIsReportedAndLeftAlone) {
    // One byte over the limit, the smallest size that has to be refused.
    const std::string big(maxConfigFileBytes + 1, 'x');
    writeBytes(path, big);
    Status loaded = config.loadOrCreateConfig();
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.message().find("too large"), std::string::npos) << loaded.message();
    EXPECT_TRUE(config.lines().empty());

    runEveryWriter(config);
    // Compared inside EXPECT_TRUE so that a failure does not print both huge strings.
    EXPECT_TRUE(readBytes(path) == big);
}

TEST_F(ConfigFileTest, FailedWriteKeepsThePreviousFileAndTheChangeInMemory) {
    // A name so long that no temporary file can be made beside it, while the file itself exists.
    const fs::path longPath = dir / (std::string(246, 'c') + ".txt");
    const std::string original = crlf({"[Observer]", "  [First ] Ann", "[/Observer]"});
    writeBytes(longPath, original);
    ConfigFile longName(longPath);
    ASSERT_TRUE(longName.loadOrCreateConfig());

    Status written = longName.writeKey(configKey::first, "Zed");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, ErrorKind::FileWrite);
    EXPECT_EQ(readBytes(longPath), original);
    // Memory and disk differ after the failure: the object holds "Zed" while the file still has
    // "Ann". A later successful write would carry the change out.
    EXPECT_EQ(longName.readKey(configKey::first), "Zed");
    // Counts the folder's entries: just the long-named file, with no temporary one left over. The
    // fixture's own file does not count because this test never loads it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(ConfigFileTest, NewFileInAMissingFolderFailsButKeepsTheDefaultsInMemory) {
    // The "missing" folder is not created by the load, so creating the file fails there. In
    // contrast to an unusable file, later writes are tried again and report their failure, while
    // the value remains readable from memory.
    ConfigFile nowhere(dir / "missing" / "OrvConfig.txt");
    Status loaded = nowhere.loadOrCreateConfig();
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().kind, ErrorKind::FileWrite);
    EXPECT_EQ(nowhere.lines(), defaultConfigLines());

    Status written = nowhere.writeKey(configKey::first, "Ann");
    EXPECT_FALSE(written);
    EXPECT_EQ(nowhere.readKey(configKey::first), "Ann");
}

TEST_F(ConfigFileTest, FileRemovedWhileRunningIsRecreatedFromTheDefaultsBeforeAWrite) {
    loadFrom(crlf({"[Observer]", "  [First ] Ann", "[/Observer]"}));
    // This edit exists in memory only and is lost: once the file is gone, the next write starts
    // again from the defaults and applies just its own key.
    config.setLines({"[Observer]", "  [First ] edited by hand", "[/Observer]"});
    fs::remove(path);

    ASSERT_TRUE(config.writeKey(configKey::middle, "Q"));
    std::string expected = defaultFileBytes;
    // The 11 replaced characters are two spaces, the eight of "[Middle]" and the separator,
    // exactly the text searched for. The new text is one longer, with the value behind it.
    expected.replace(expected.find("  [Middle] "), 11, "  [Middle] Q");
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_EQ(config.lines().size(), 37u);
}

TEST_F(ConfigFileTest, HandEditsGoOutWithTheNextWrite) {
    ASSERT_TRUE(config.loadOrCreateConfig());
    std::vector<std::string> edited = config.lines();
    edited.insert(edited.begin(), "; observing notes");
    config.setLines(edited);
    ASSERT_TRUE(config.storeFolder(WorkFolder::CameraSet, "/cam"));
    // The note has 17 characters and its CR LF two, which makes 19. A line that belongs to no
    // section and holds no key is kept in place.
    EXPECT_EQ(readBytes(path).substr(0, 19), "; observing notes\r\n");
}

#if !defined(_WIN32) && !defined(__APPLE__)
using Environment = std::map<std::string, std::optional<std::string>>;

EnvironmentLookup lookupIn(const Environment& environment) {
    // The map is captured by copy, so the returned function stays valid after a temporary passed
    // in has gone. A name that is absent and one mapped to nullopt both count as unset, while an
    // empty string counts as set, which the empty XDG case relies on. The real environment is
    // never consulted.
    return [environment](const char* name) {
        auto it = environment.find(name);
        return it == environment.end() ? std::nullopt : it->second;
    };
}

// Every file and folder below `root`, by its path from there.
std::vector<std::string> treeOf(const fs::path& root) {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        entries.push_back(fs::relative(entry.path(), root).string());
    // Directory iteration has no defined order, so without sorting two listings of the same tree
    // could differ. Only names are compared, not file contents.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The choice alone, from the facts it is made of: an installed program never keeps its settings
// beside itself, one in a folder of its own does when it can write there.
TEST(ConfigLocation, ChoiceFollowsInstallationWritabilityAndEnvironment) {
    // These paths need not exist, because the choice is made purely from the values handed in.
    const fs::path program = "/opt/orvanta/bin";
    const std::string xdg = "/x/config";
    const std::string home = "/h/ann";
    struct Case {
        const char* what;
        bool installed;
        bool writable;
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        std::optional<fs::path> folder; // nullopt: no folder can be named
        ConfigReason reason;
    };
    // The program's folder wins only when it is not installed and can be written. Otherwise the
    // XDG folder is used if it is an absolute path; an empty or relative one is passed over for
    // .config under HOME. With neither there is no location at all. In those cases the reason is a
    // mere filler, as the loop moves on before comparing it.
    const Case cases[] = {
        {"own folder, writable", false, true, xdg, home, program, ConfigReason::OwnFolder},
        {"own folder, no environment", false, true, std::nullopt, std::nullopt, program,
         ConfigReason::OwnFolder},
        {"own folder, read-only", false, false, xdg, home, "/x/config/orvanta",
         ConfigReason::ProgramFolderReadOnly},
        {"read-only, empty XDG", false, false, "", home, "/h/ann/.config/orvanta",
         ConfigReason::ProgramFolderReadOnly},
        {"read-only, relative XDG", false, false, "rel/config", home, "/h/ann/.config/orvanta",
         ConfigReason::ProgramFolderReadOnly},
        {"read-only, no environment", false, false, std::nullopt, std::nullopt, std::nullopt, {}},
        {"installed, writable", true, true, xdg, home, "/x/config/orvanta", ConfigReason::Installed},
        {"installed, read-only", true, false, std::nullopt, home, "/h/ann/.config/orvanta",
         ConfigReason::Installed},
        {"installed, no environment", true, true, std::nullopt, std::nullopt, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        const ProgramLayout layout{program, c.installed, c.writable};
        auto location =
            chooseConfigLocation(layout, lookupIn({{"XDG_CONFIG_HOME", c.xdg}, {"HOME", c.home}}));
        // Stops on a mismatch, because both the location and the expected folder are dereferenced
        // below.
        ASSERT_EQ(location.ok(), c.folder.has_value()) << c.what;
        if (!location) {
            EXPECT_NE(location.message().find("No folder for the configuration file"), std::string::npos);
            continue;
        }
        EXPECT_EQ(location->folder, *c.folder) << c.what;
        EXPECT_EQ(location->reason, c.reason) << c.what;
        EXPECT_EQ(location->besideProgram(), c.reason == ConfigReason::OwnFolder) << c.what;
        // Only an installed program looks for a file it kept beside itself before.
        EXPECT_EQ(location->oldFolder, c.installed ? program : fs::path()) << c.what;
    }
}

// The same on real folders: a build folder, a program unpacked into a folder of its own, and an
// installed prefix, which is only looked at, never written into.
TEST(ConfigLocation, RealLayoutsGiveTheirFolders) {
    TempDir base;
    const Environment environment = {{"XDG_CONFIG_HOME", (base / "xdg").string()},
                                     {"HOME", (base / "home").string()}};
    const fs::path userFolder = base / "xdg" / "orvanta";

    const fs::path build = base / "build" / "bin";
    fs::create_directories(build);
    // The table lies beside the program in the build folder and is absent from the unpacked one,
    // yet both are expected to count as a program in its own folder.
    writeBytes(build / "CCDSpectralSensitivity.csv", "table");
    const fs::path unpacked = base / "Orvanta-2.0";
    fs::create_directories(unpacked);
    const fs::path prefix = base / "prefix";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "orvanta");
    writeBytes(prefix / "share" / "orvanta" / "CCDSpectralSensitivity.csv", "table");
    // Taken after the prefix is fully set up, so any later difference comes from the calls under
    // test.
    const std::vector<std::string> prefixBefore = treeOf(prefix);

    for (const fs::path& own : {build, unpacked}) {
        const ProgramLayout layout = inspectProgramLayout(own);
        EXPECT_FALSE(layout.installed) << own;
        EXPECT_TRUE(layout.programFolderWritable) << own;
        auto location = configLocation(own, lookupIn(environment));
        ASSERT_TRUE(location) << location.message();
        EXPECT_EQ(location->folder, own);
        EXPECT_EQ(configPath(location->folder), own / "OrvConfig.txt");
        EXPECT_TRUE(location->oldFolder.empty());
    }
    // Choosing the program's own folder must not create the user's folder as a side effect.
    EXPECT_FALSE(fs::exists(base / "xdg"));

    // A folder that cannot be written (here: one that is not there) falls back to the user's.
    auto missing = configLocation(base / "gone", lookupIn(environment));
    ASSERT_TRUE(missing) << missing.message();
    EXPECT_EQ(missing->reason, ConfigReason::ProgramFolderReadOnly);
    EXPECT_TRUE(fs::is_directory(userFolder));
    // Removed again so that the check after the installed case proves that configLocation creates
    // the folder itself.
    fs::remove_all(base / "xdg");

    const ProgramLayout installed = inspectProgramLayout(prefix / "bin");
    EXPECT_TRUE(installed.installed);
    // The test has just created this folder and can write there, yet the flag is false. For an
    // installed program it does not tell what the disk would permit.
    EXPECT_FALSE(installed.programFolderWritable);
    auto location = configLocation(prefix / "bin", lookupIn(environment));
    ASSERT_TRUE(location) << location.message();
    EXPECT_EQ(location->folder, userFolder);
    EXPECT_EQ(location->reason, ConfigReason::Installed);
    EXPECT_TRUE(fs::is_directory(userFolder));
    EXPECT_EQ(treeOf(prefix), prefixBefore);
}

// A file an earlier version left beside an installed program is copied into the user's folder
// once, with the window layout beside it, and only read.
TEST(ConfigLocation, OldFileBesideAnInstalledProgramIsCarriedOverOnce) {
    TempDir base;
    const fs::path bin = base / "usr" / "bin";
    fs::create_directories(bin);
    // The folder is left empty, which is enough for the program to count as installed.
    fs::create_directories(base / "usr" / "share" / "orvanta");
    const std::string oldConfig = crlf({"[Observer]", "  [First ] Ann", "  [Last  ] Lee", "[/Observer]"});
    writeBytes(bin / "OrvConfig.txt", oldConfig);
    writeBytes(bin / "OrvWindow.ini", "[window]\ngeometry=@ByteArray(1)\n");
    const std::vector<std::string> prefixBefore = treeOf(base / "usr");
    // Only HOME is set, so the user's folder is expected below .config.
    const Environment environment = {{"HOME", (base / "root").string()}};

    auto location = configLocation(bin, lookupIn(environment));
    ASSERT_TRUE(location) << location.message();
    const fs::path userFolder = base / "root" / ".config" / "orvanta";
    auto carried = carryOldConfig(*location);
    ASSERT_TRUE(carried) << carried.message();
    // The result has three states: an error, success with nothing to carry, and success with a
    // pair of paths. That is why both levels are checked before the double dereference below.
    ASSERT_TRUE(carried->has_value());
    EXPECT_EQ((*carried)->from, bin / "OrvConfig.txt");
    EXPECT_EQ((*carried)->to, userFolder / "OrvConfig.txt");
    EXPECT_EQ(readBytes(userFolder / "OrvConfig.txt"), oldConfig);
    EXPECT_EQ(readBytes(userFolder / "OrvWindow.ini"), "[window]\ngeometry=@ByteArray(1)\n");
    const std::string message = carriedConfigMessage(**carried);
    EXPECT_NE(message.find(quotedPath(bin / "OrvConfig.txt")), std::string::npos) << message;
    EXPECT_NE(message.find(quotedPath(userFolder / "OrvConfig.txt")), std::string::npos) << message;

    // The settings are the old ones and every write goes to the user's file.
    ConfigFile config(configPath(location->folder));
    ASSERT_TRUE(config.loadOrCreateConfig());
    EXPECT_EQ(config.readObserver().first, "Ann");
    ASSERT_TRUE(config.storeObserver({"Bea", "", "Lee"}));
    // The tree listing compares names alone, so the contents of the old file need this check of
    // their own.
    EXPECT_EQ(readBytes(bin / "OrvConfig.txt"), oldConfig);

    // Once the user has a file, the old one is not read again, even when it has changed since.
    writeBytes(bin / "OrvConfig.txt", crlf({"  [First ] Cy"}));
    auto again = carryOldConfig(*location);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->has_value());
    // "Bea" was stored in the user's file after the carry; a second copy would have replaced it
    // with "Cy".
    EXPECT_NE(readBytes(userFolder / "OrvConfig.txt").find("  [First ] Bea"), std::string::npos);
    EXPECT_EQ(treeOf(base / "usr"), prefixBefore);
}

TEST(ConfigLocation, NothingIsCarriedThatShouldNotBe) {
    TempDir base;
    const Environment environment = {{"XDG_CONFIG_HOME", (base / "xdg").string()}};
    const fs::path userFile = base / "xdg" / "orvanta" / "OrvConfig.txt";

    // A program in a folder of its own keeps using its file where it is.
    writeBytes(base / "OrvConfig.txt", crlf({"  [First ] Ann"}));
    // The file lies right in the program's folder, but a program in its own folder has no old
    // folder to look in, so there is nothing to carry.
    auto own = configLocation(base.path(), lookupIn(environment));
    ASSERT_TRUE(own);
    auto none = carryOldConfig(*own);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());

    const fs::path bin = base / "prefix" / "bin";
    fs::create_directories(bin);
    fs::create_directories(base / "prefix" / "share" / "orvanta");
    auto installed = configLocation(bin, lookupIn(environment));
    ASSERT_TRUE(installed);
    // No old file: nothing to carry, and the user's file is left to be made from the defaults.
    auto nothing = carryOldConfig(*installed);
    ASSERT_TRUE(nothing);
    EXPECT_FALSE(nothing->has_value());
    EXPECT_FALSE(fs::exists(userFile));

    // An old "file" that cannot be used (a folder, a file far too large) is reported and left
    // alone; the user's file is not written, so the program starts from its defaults.
    fs::create_directory(bin / "OrvConfig.txt");
    auto folder = carryOldConfig(*installed);
    ASSERT_FALSE(folder);
    EXPECT_NE(folder.message().find("could not be carried over"), std::string::npos) << folder.message();
    // The empty folder has to go first, as the next step writes a file under the same name.
    fs::remove(bin / "OrvConfig.txt");
    writeBytes(bin / "OrvConfig.txt", std::string(maxConfigFileBytes + 1, 'x'));
    EXPECT_FALSE(carryOldConfig(*installed));
    // Holds after both failures: neither the folder nor the oversized file left a partial copy
    // with the user.
    EXPECT_FALSE(fs::exists(userFile));
}
#endif

} // namespace
} // namespace orv
