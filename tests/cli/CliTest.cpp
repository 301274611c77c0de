/*
 * Runs the command-line tool as a separate process and checks what a user sees of it: exit status,
 * standard output, error output and the files it leaves. A test makes a scratch folder, puts a
 * recording or text file in it (often through the tool's own simulate command), runs a command on
 * it and reads the JSON or text that comes back. Simulated recordings bring a .truth.json file
 * beside them, and the tests use it as the yardstick for times and event frames. Calls sharing a
 * scratch folder overwrite one stderr.txt, which is read back before run returns, so they must
 * follow one another.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

#include "reports/ResultFile.h"
#include "cli/CliRun.h"
#include "support/TestSupport.h"
#include "video/SerWriter.h"

namespace orv {
using namespace clitest;
}

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Writes a three-frame SER file in this process, so every header field and stamp is known
// beforehand, then compares what info prints with those values. The tick counts are compared as
// text as well as through the parsed JSON, because a double near 6.4e17 can only step by 128
// ticks.
TEST(CliInfoTest, JsonHoldsHeaderSizesAndStampsExactly) {
    TempDir dir;
    SerHeader h;
    h.fileId = "LUCAM-RECORDER";
    h.imageWidth = 8;
    h.imageHeight = 2;
    h.pixelDepthPerPlane = 16;
    h.frameCount = 3;
    // The explicit length 6 is needed because the name holds a zero byte: J, o, s, 0xE9, 0 and X.
    // Built from the literal alone, the string would end after four bytes and the test would no
    // longer cover text that continues behind a zero.
    h.observer = std::string("Jos\xe9\0X", 6);
    // This value is one tick off a full hour before startTimeUtc: the two differ by 35,999,999,999
    // ticks of 100 ns. The odd final digit matters, since a trip through a double would round it
    // away and the text search below would fail.
    h.startTimeLocal = 638452352962500001;
    h.startTimeUtc = 638452388962500000;
    SerWriter writer(dir / "v.ser", h);
    ASSERT_TRUE(writer.open());
    std::vector<std::uint8_t> frame(writer.frameBytes());
    // The last stamp lies 6,673,339 ticks after the first, which is 0.6673339 s. Added to
    // 12:34:56.25 it gives the 56.9173339 seconds expected at the end of the test.
    const TickTime stamps[] = {638452388962500000, 638452388965836670, 638452388969173339};
    for (TickTime t : stamps) {
        // The stamp is written into the pixel bytes of the frame before it is appended, so one
        // buffer serves for the three frames and differs between them just by its stamp.
        putFrameStamp(frame, t);
        ASSERT_TRUE(writer.appendFrame(frame));
    }
    ASSERT_TRUE(writer.finish());

    CliRun r = run(cliPath(), {"info", (dir / "v.ser").string(), "--json"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    QJsonObject o = parse(r.out);
    EXPECT_EQ(o["videoKind"].toString(), "SER");
    EXPECT_EQ(o["width"].toInt(), 8);
    EXPECT_EQ(o["bitDepth"].toInt(), 16);
    EXPECT_EQ(o["frameCount"].toInt(), 3);
    // 8 x 2 pixels at 16 bits take two bytes each, so 8 * 2 * 2 = 32.
    EXPECT_EQ(o["frameBytes"].toInt(), 32);
    QJsonObject header = o["serHeader"].toObject();
    EXPECT_EQ(header["fileId"].toString(), "LUCAM-RECORDER");
    // The whole 40-character field is reported, not the six characters that were set, so a reader
    // of the JSON has to expect the padding. The byte 0xE9 must arrive as the letter é in UTF-8,
    // and the zero byte has to survive as a character between it and the X.
    EXPECT_EQ(header["observer"].toString().size(), 40);
    EXPECT_EQ(header["observer"].toString().left(6), QString::fromUtf8("Jos\xc3\xa9") + QChar(0) + "X");
    EXPECT_EQ(header["pixelDepthPerPlane"].toInt(), 16);
    // 64-bit tick counts must come out exactly (doubles would lose the last digits).
    EXPECT_NE(r.out.find("\"startTimeLocal\":638452352962500001"), std::string::npos) << r.out;
    // The comma in the searched text pins the end of the number. Without it a longer number
    // beginning with the same digits would match too.
    EXPECT_NE(r.out.find("\"firstStamp\":{\"ticks\":638452388962500000,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"lastStamp\":{\"ticks\":638452388969173339,"), std::string::npos) << r.out;
    QJsonObject last = o["lastStamp"].toObject();
    EXPECT_EQ(last["year"].toInt(), 2024);
    EXPECT_EQ(last["month"].toInt(), 3);
    EXPECT_EQ(last["day"].toInt(), 5);
    EXPECT_EQ(last["hour"].toInt(), 12);
    EXPECT_EQ(last["minute"].toInt(), 34);
    EXPECT_DOUBLE_EQ(last["seconds"].toDouble(), 56.9173339);
}

// Separates the two kinds of failure a script has to tell apart: status 1 when the command line
// itself is wrong, status 2 when the command line is fine but the file named cannot be used.
TEST(CliInfoTest, ExitStatusTellsUsageFromUnusableInput) {
    TempDir dir;
    test::writeBytes(dir / "short.ser", "not a video");
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // The row with --bogus names a file this test does not create, and still expects 1: the
    // unknown option decides before the file matters. The last row adds --json to show that asking
    // for JSON does not change how a file that is not there is reported.
    const Case cases[] = {
        {{}, 1},
        {{"info"}, 1},
        {{"info", "a.ser", "--bogus"}, 1},
        {{"frobnicate"}, 1},
        {{"info", (dir / "short.ser").string()}, 2},
        {{"info", (dir / "absent.ser").string(), "--json"}, 2},
    };
    for (const Case& c : cases) {
        CliRun r = run(cliPath(), c.args, dir.path());
        EXPECT_EQ(r.status, c.status) << (c.args.empty() ? "" : c.args[0]) << ": " << r.err;
        // For unusable input the error must be exactly one line, counted by its newline, and
        // standard output must stay empty, so that a program reading the output does not take half
        // a result for an answer.
        if (c.status == 2) {
            EXPECT_TRUE(r.out.empty());
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
}

// Checks that the seed alone decides the simulator's noise: two runs with seed 7 must agree byte
// for byte, and seed 8 must differ although the rest of its arguments is the same. It then checks
// the star options by reading back the truth file.
TEST(CliSimulateTest, TheSameSeedGivesTheSameFileAndInfoReadsIt) {
    TempDir dir;
    // Builds the arguments from a file name and a seed, with the rest held constant. Any
    // difference between the files compared below therefore comes from the seed, as the name does
    // not end up in the bytes of a and b.
    auto args = [&](const std::string& name, const std::string& seed) {
        return std::vector<std::string>{"simulate", (dir / name).string(),
                                        "--frames", "5",
                                        "--width",  "64",
                                        "--height", "48",
                                        "--seed",   seed,
                                        "--star",   "30,20,90,2"};
    };
    ASSERT_EQ(run(cliPath(), args("a.ser", "7"), dir.path()).status, 0);
    ASSERT_EQ(run(cliPath(), args("b.ser", "7"), dir.path()).status, 0);
    ASSERT_EQ(run(cliPath(), args("c.ser", "8"), dir.path()).status, 0);
    EXPECT_EQ(test::readBytes(dir / "a.ser"), test::readBytes(dir / "b.ser"));
    EXPECT_NE(test::readBytes(dir / "a.ser"), test::readBytes(dir / "c.ser"));

    CliRun info = run(cliPath(), {"info", (dir / "a.ser").string(), "--json"}, dir.path());
    ASSERT_EQ(info.status, 0) << info.err;
    QJsonObject o = parse(info.out);
    EXPECT_EQ(o["frameCount"].toInt(), 5);
    EXPECT_EQ(o["width"].toInt(), 64);

    // A star disk and a colour reach the truth; a colour that gives no temperature is refused.
    std::vector<std::string> disk = args("d.ser", "7");
    // The extra options are appended to the common list, so the star given there stays and gains a
    // diameter and a colour. A colour of 1.4 must come out as 3950 K in the truth.
    disk.insert(disk.end(), {"--star-diameter", "1.2", "--star-colour", "1.4"});
    ASSERT_EQ(run(cliPath(), disk, dir.path()).status, 0);
    // The truth file takes the recording's name with .truth.json in place of the extension: d.ser
    // gives d.truth.json. The chosen parameters stand under parameters, then occultation.
    const QJsonObject occultation =
        QJsonDocument::fromJson(QByteArray::fromStdString(test::readBytes(dir / "d.truth.json")))
            .object()["parameters"]
            .toObject()["occultation"]
            .toObject();
    EXPECT_EQ(occultation["starDiameterMas"].toDouble(), 1.2);
    EXPECT_EQ(occultation["starKelvin"].toDouble(), 3950);
    std::vector<std::string> blue = args("e.ser", "7");
    // A colour of -0.8 is a well-formed number, yet it must end as a usage error (1), not as a
    // recording with some substitute temperature.
    blue.insert(blue.end(), {"--star-colour", "-0.8"});
    EXPECT_EQ(run(cliPath(), blue, dir.path()).status, 1);
}

} // namespace
} // namespace orv

namespace orv {
namespace {

// Runs the tool twice from one folder. The first run has to create the configuration, the second
// has to find the edited file and leave its bytes alone.
TEST(CliConfigTest, CreatesTheDefaultFileBesideTheProgramOnce) {
    TempDir dir;
    // The configuration lives beside the program, so run a copy of the tool from a scratch folder.
    fs::copy_file(cliPath(), dir / "orvanta-cli");
    // Gives the owner read, write and execute rights on the copy, whatever rights the copied
    // program had, so the shell can start it.
    fs::permissions(dir / "orvanta-cli", fs::perms::owner_all);

    CliRun r = run(dir / "orvanta-cli", {"config", "--json"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    QJsonObject o = parse(r.out);
    EXPECT_EQ(o["path"].toString().toStdString(), (dir / "OrvConfig.txt").string());
    QJsonArray lines = o["lines"].toArray();
    // The count is asserted before the lines are indexed, because index 36 below is the last of
    // the 37. The trailing spaces in the expected lines belong to the format and must not be
    // trimmed.
    ASSERT_EQ(lines.size(), 37);
    EXPECT_EQ(lines[0].toString(), "[Observer]");
    EXPECT_EQ(lines[1].toString(), "  [First ] ");
    EXPECT_EQ(lines[36].toString(), "[/Graph] ");
    const std::string created = test::readBytes(dir / "OrvConfig.txt");
    // Twelve characters are the ten of "[Observer]" and the carriage return and line feed, so this
    // also fixes the file's line ending. The tool's text output uses a bare line feed instead, as
    // the search after the second run shows.
    EXPECT_EQ(created.substr(0, 12), "[Observer]\r\n");

    // An existing file is read, not replaced.
    std::string edited = created;
    // The 11 characters replaced are the two spaces, the eight of "[First ]" and the space after
    // it. The line ending stays where it was, behind the new name. If the key were not in the
    // file, replace would throw for a position beyond the end.
    edited.replace(edited.find("  [First ] "), 11, "  [First ] Ann");
    test::writeBytes(dir / "OrvConfig.txt", edited);
    r = run(dir / "orvanta-cli", {"config"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  [First ] Ann\n"), std::string::npos) << r.out;
    // The comparison covers the whole file, so a rewrite that merely kept the name but changed
    // spacing or line endings elsewhere would fail too.
    EXPECT_EQ(test::readBytes(dir / "OrvConfig.txt"), edited);
}

// config --set types into the identification window's boxes and keeps them with its store buttons;
// what the window would quietly turn into 0 or a broken line is refused before anything is written.
TEST(CliConfigTest, SetKeepsWhatTheWindowWouldAndRefusesTheRest) {
    TempDir dir;
    fs::copy_file(cliPath(), dir / "orvanta-cli");
    const fs::path cli = dir / "orvanta-cli";
    const fs::path file = dir / "OrvConfig.txt";

    // Three settings in one call, two of them in a loose form: the datum in lower case must be
    // stored as Tokyo, and a latitude of two parts, "-0 30", must become degrees -00, minutes 30
    // and seconds 0.0.
    CliRun set = run(cli, {"config", "--set", "site.datum=tokyo", "site.latitude=-0 30", "observer.middle=Q"},
                     dir.path());
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_NE(set.out.find("  [Geodetic  ] Tokyo\n"), std::string::npos) << set.out;
    // Less than a degree south keeps its side.
    EXPECT_NE(set.out.find("  [LatDeg    ] -00\n"), std::string::npos) << set.out;
    // The latitude was given without seconds; the part left out is stored as 0.0 rather than as an
    // empty box.
    EXPECT_NE(set.out.find("  [LatSec    ] 0.0\n"), std::string::npos) << set.out;
    // The datum is never shown again by the window; keeping the site again must not lose it.
    ASSERT_EQ(run(cli, {"config", "--set", "site.city=Bray", "observer.middle="}, dir.path()).status, 0);
    // This copy of the file is the reference for the refusals below. It must be taken after the
    // last accepted change, since each refused call is expected to leave exactly these bytes.
    const std::string kept = test::readBytes(file);
    EXPECT_NE(kept.find("  [Geodetic  ] Tokyo\r\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("  [City      ] Bray\r\n"), std::string::npos) << kept;
    // An empty value is accepted and clears the setting: the key's line stays in the file with
    // nothing after its trailing space.
    EXPECT_NE(kept.find("  [Middle] \r\n"), std::string::npos) << kept;
    const QJsonObject shown = parse(run(cli, {"config", "--json"}, dir.path()).out)["settings"].toObject();
    EXPECT_EQ(shown.size(), 16);
    EXPECT_EQ(shown["site.city"].toString(), "Bray");
    // JSON joins the three stored boxes into one text, in the order degrees, minutes, seconds. The
    // sign shows on the zero degrees, as a plain number 0 could not carry it.
    EXPECT_EQ(shown["site.latitude"].toString(), "-00 30 0.0");

    // Two rows deserve care. The one with observer.first=Ann and longitude 181 holds a good
    // setting before a bad one, and neither may be stored. The last one hides a line break in a
    // name, which would add a LongDeg line of its own to the file if it were written as given.
    const std::vector<std::vector<std::string>> refused = {
        {"config", "--set"},
        {"config", "observer.first=Ann"},
        {"config", "--set", "observer.nick=Ann"},
        {"config", "--set", "observer.first"},
        {"config", "--set", "observer.first=Ann", "site.longitude=181"},
        {"config", "--set", "site.latitude=48 60 0"},
        {"config", "--set", "site.latitude=48 -5 0"},
        {"config", "--set", "site.longitude=east"},
        {"config", "--set", "site.datum=Mars"},
        {"config", "--set", "equipment.aperture=big"},
        {"config", "--set", "observer.last=Lee\n  [LongDeg   ] +100"},
    };
    for (const auto& args : refused) {
        CliRun r = run(cli, args, dir.path());
        EXPECT_EQ(r.status, 1) << args.back();
        EXPECT_FALSE(r.err.empty()) << args.back();
        // The file is compared after each refused call, not once at the end, so a failure names
        // the arguments that changed it.
        EXPECT_EQ(test::readBytes(file), kept) << args.back();
    }

    // A configuration that cannot be read is left alone.
    fs::remove(file);
    // A folder under the configuration's name is something that exists but cannot be read as a
    // file. The real file has to be removed first, because a folder cannot be created over it. The
    // result is status 2, as the command line itself is in order.
    fs::create_directory(file);
    CliRun unusable = run(cli, {"config", "--set", "observer.first=Ann"}, dir.path());
    EXPECT_EQ(unusable.status, 2);
    EXPECT_EQ(std::count(unusable.err.begin(), unusable.err.end(), '\n'), 1) << unusable.err;
    EXPECT_NE(unusable.err.find("configuration file"), std::string::npos) << unusable.err;
}

// Installed under a prefix (its data in ../share/orvanta), the tool keeps its settings in the
// user's folder whoever runs it, carries a file an earlier version left beside it over once and
// says so, and never writes under the prefix.
TEST(CliConfigTest, AnInstalledToolKeepsItsSettingsInTheUsersFolder) {
    TempDir dir;
    // Builds a small installed layout: the program in bin and its table in share/orvanta beside
    // it. The presence of that data folder is what makes this copy count as installed, unlike the
    // copies in the tests above, which keep their file beside themselves.
    const fs::path prefix = dir / "prefix";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "orvanta");
    fs::copy_file(cliPath(), prefix / "bin" / "orvanta-cli");
    fs::copy_file(cliPath().parent_path() / "CCDSpectralSensitivity.csv",
                  prefix / "share" / "orvanta" / "CCDSpectralSensitivity.csv");
    const fs::path old = prefix / "bin" / "OrvConfig.txt";
    // A shortened old configuration with just the observer part. It is enough to follow one name
    // into the user's file and to show later that the source was not altered.
    const std::string oldBytes = "[Observer]\r\n  [First ] Ann\r\n  [Last  ] Lee\r\n[/Observer]\r\n";
    test::writeBytes(old, oldBytes);
    // Lists the paths under the prefix. The order in which a folder is walked is not specified, so
    // the list is sorted; otherwise two listings of the same tree could compare unequal.
    auto tree = [&] {
        std::vector<std::string> entries;
        for (const auto& e : fs::recursive_directory_iterator(prefix)) entries.push_back(e.path().string());
        std::sort(entries.begin(), entries.end());
        return entries;
    };
    const auto before = tree();
    // The tool run with the user's folder of one user or another.
    auto asUser = [&](const std::string& user, std::vector<std::string> args) {
        // env reads leading NAME=VALUE words as settings and starts the first word that is not
        // one, so these three must stand in front of the command's own arguments. The empty
        // XDG_CONFIG_HOME overrides a value from the tester's session, which would otherwise send
        // the settings somewhere other than HOME/.config. The vector is taken by value, so the
        // insertion does not touch the caller's list.
        args.insert(args.begin(), {"HOME=" + (dir / user).string(), "XDG_CONFIG_HOME=",
                                   (prefix / "bin" / "orvanta-cli").string()});
        return run("/usr/bin/env", args, dir.path());
    };
    const fs::path annFile = dir / "ann" / ".config" / "orvanta" / "OrvConfig.txt";

    CliRun first = asUser("ann", {"config", "--json"});
    ASSERT_EQ(first.status, 0) << first.err;
    QJsonObject o = parse(first.out);
    EXPECT_EQ(o["path"].toString().toStdString(), annFile.string());
    EXPECT_EQ(o["place"].toString(), "user");
    EXPECT_NE(o["reason"].toString().indexOf("installed"), -1);
    EXPECT_EQ(o["carriedFrom"].toString().toStdString(), old.string());
    EXPECT_EQ(o["settings"].toObject()["observer.first"].toString(), "Ann");
    // The message that settings were carried over goes to the error output of a run that succeeds,
    // which keeps standard output valid JSON.
    EXPECT_NE(first.err.find("were carried into"), std::string::npos) << first.err;

    CliRun set = asUser("ann", {"config", "--set", "observer.first=Bea"});
    ASSERT_EQ(set.status, 0) << set.err;
    // The text output of --set begins with the path of the file as a line of its own, hence one
    // character more than the path for the line feed.
    EXPECT_EQ(set.out.substr(0, annFile.string().size() + 1), annFile.string() + "\n") << set.out;
    EXPECT_NE(set.out.find("kept in the user's folder: the program is installed"), std::string::npos) << set.out;
    // An empty error output on the second run shows that the carrying over is announced just once
    // for this user.
    EXPECT_TRUE(set.err.empty()) << set.err;
    EXPECT_NE(test::readBytes(annFile).find("  [First ] Bea\r\n"), std::string::npos);

    // Another user starts from the old file too, in a folder of their own.
    CliRun other = asUser("bob", {"config", "--set", "observer.last=Kim"});
    ASSERT_EQ(other.status, 0) << other.err;
    const std::string bob = test::readBytes(dir / "bob" / ".config" / "orvanta" / "OrvConfig.txt");
    // Bob's first name must be the Ann of the old file, not the Bea that the other user has
    // meanwhile stored. That proves the copy is taken from beside the program and not from another
    // user's folder.
    EXPECT_NE(bob.find("  [First ] Ann\r\n"), std::string::npos) << bob;
    EXPECT_NE(bob.find("  [Last  ] Kim\r\n"), std::string::npos) << bob;

    EXPECT_EQ(test::readBytes(old), oldBytes);
    // The listing compares paths alone, so it catches files added or removed under the prefix; the
    // bytes of the old file are compared separately just above.
    EXPECT_EQ(tree(), before);
}

} // namespace
} // namespace orv

namespace orv {
namespace {

// The same recording is read twice, first without a settings file and then with one named on the
// command line. What changes between the two outputs is what the settings contribute: the message,
// the camera's values and whether the stamps mark the end of an exposure.
TEST(CliInfoTest, CameraSettingsFileInfoAndMessagesWithAndWithoutASettingsFile) {
    TempDir dir;
    test::writeStampedSer(dir / "v.ser", 32, 16, 8, test::stampsEvery(11, 400'000));
    // The name other.txt does not follow the video's name, so the first run does not find it and
    // reports the absence. The timing test further down uses v.CameraSettings.txt, which belongs
    // to v.ser by name.
    test::writeBytes(dir / "other.txt",
                     "[ASI290MM]\r\nGain=250\r\nExposure=33.333ms\r\n"
                     "SharpCapVersion=4.0.9000.0\r\nStartCapture=2024-03-05T01:02:03.5\r\n");

    CliRun without = run(cliPath(), {"info", (dir / "v.ser").string(), "--json"}, dir.path());
    ASSERT_EQ(without.status, 0) << without.err;
    QJsonObject o = parse(without.out);
    EXPECT_EQ(o["messages"].toArray(), QJsonArray{"Camera setting file is not found"});
    EXPECT_FALSE(o["stampsMarkEnd"].toBool());
    // Eleven stamps 400,000 ticks apart, at 10,000 ticks to the millisecond, give 40 ms and so
    // 1000 / 40 = 25 frames per second.
    EXPECT_DOUBLE_EQ(o["openIntervalMs"].toDouble(), 40.0);
    EXPECT_DOUBLE_EQ(o["openFrameRate"].toDouble(), 25.0);
    EXPECT_EQ(o["fileInfo"].toObject()["left"].toArray().size(), 13);
    EXPECT_EQ(o["fileInfo"].toObject()["right"].toArray().size(), 26);
    // The parentheses around the array are needed: the preprocessor splits macro arguments at
    // commas inside braces, and EXPECT_EQ would be handed too many. Without settings the version
    // reads as four zeros, not as an empty array.
    EXPECT_EQ(o["cameraSettings"].toObject()["captureVersion"].toArray(), (QJsonArray{0, 0, 0, 0}));

    CliRun with = run(
        cliPath(), {"info", (dir / "v.ser").string(), "--settings", (dir / "other.txt").string(), "--json"},
        dir.path());
    ASSERT_EQ(with.status, 0) << with.err;
    o = parse(with.out);
    EXPECT_TRUE(o["messages"].toArray().isEmpty());
    EXPECT_TRUE(o["stampsMarkEnd"].toBool());
    QJsonObject camera = o["cameraSettings"].toObject();
    EXPECT_EQ(camera["cameraModel"].toString(), "ASI290MM");
    EXPECT_EQ(camera["gain"].toInt(), 250);
    EXPECT_DOUBLE_EQ(camera["exposureMs"].toDouble(), 33.333);
    // The version 4.0.9000.0 arrives as four numbers. In this run the stamps are taken as the end
    // of the exposure, which the stampsMarkEnd flag above and the sentence in row 18 below must
    // both say.
    EXPECT_EQ(camera["captureVersion"].toArray(), (QJsonArray{4, 0, 9000, 0}));
    QJsonObject start = camera["startCapture"].toObject();
    EXPECT_EQ(start["hour"].toInt(), 1);
    EXPECT_DOUBLE_EQ(start["seconds"].toDouble(), 3.5);
    QJsonArray right = o["fileInfo"].toObject()["right"].toArray();
    EXPECT_EQ(right[0].toString(), "ASI290MM");
    EXPECT_EQ(right[18].toString(), "This version stamps exposure END time to flame image.");
    // The window's text writes the start without leading zeros and with seven decimals, down to
    // one tick of 100 ns, so 01:02:03.5 turns into 1:2:3.5000000.
    EXPECT_EQ(right[19].toString(), "Start Time= 2024.3.5.1:2:3.5000000");
}

// A recording with a known gap shows how timing separates a frame's position in the file from its
// place in time. After the gap the two differ by three, and the fitted line has to run through
// both parts.
TEST(CliTimingTest, ReportsEveryFrameTheDropsAndTheFittedLine) {
    TempDir dir;
    auto stamps = test::stampsEvery(203, 400'000);
    // Of 203 evenly spaced stamps, numbers 100 to 102 are removed, leaving 200 frames. Frame 100
    // of the file is then the exposure of slot 103, and each later frame sits three slots beyond
    // its index.
    stamps.erase(stamps.begin() + 100, stamps.begin() + 103);
    test::writeStampedSer(dir / "v.ser", 32, 16, 8, stamps);
    test::writeBytes(dir / "v.CameraSettings.txt", "[Cam]\n");

    CliRun r = run(cliPath(), {"timing", (dir / "v.ser").string(), "--json"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    QJsonObject o = parse(r.out);
    QJsonArray frames = o["frames"].toArray();
    ASSERT_EQ(frames.size(), 200);
    QJsonObject dropped = frames[100].toObject();
    EXPECT_EQ(dropped["dropFlag"].toInt(), 1);
    // The flagged exposure is real: it keeps its place (slot 103) and its time on the line.
    EXPECT_EQ(dropped["sequenceNumber"].toInt(), 103);
    EXPECT_EQ(dropped["stampFault"].toInt(), 0);
    // Both values are read as 64-bit integers. Read as doubles, two times up to some hundred ticks
    // apart could look equal.
    EXPECT_EQ(dropped["sequenceTime"].toInteger(), dropped["stampTime"].toInteger());
    // From slot 99 to slot 103 there are four intervals: 4 * 400,000 = 1,600,000 ticks. The three
    // exposures of the memo below are these four less the one that was kept.
    EXPECT_EQ(dropped["stampInterval"].toInt(), 1'600'000);
    EXPECT_EQ(frames[101].toObject()["sequenceNumber"].toInt(), 104);
    // Tick counts exactly, and frame 150 (taken in slot 153) on the fitted line.
    EXPECT_NE(r.out.find("{\"frameIndex\":150,\"stampTime\":638452389023700000,\"stampInterval\":400000,"
                         "\"dropFlag\":0,\"stampFault\":0,\"sequenceNumber\":153,\"sequenceTime\":638452389023700000}"),
              std::string::npos);
    EXPECT_DOUBLE_EQ(o["fittedIntervalMs"].toDouble(), 40.0);
    EXPECT_EQ(o["memo"].toArray(), (QJsonArray{"At No.100 Frame drop is found!", "3 exposures are missing in all"}));
    QJsonObject ranges = o["fitRanges"].toObject();
    EXPECT_EQ(ranges["UpDown16"].toObject()["min"].toInt(), -100);
    EXPECT_EQ(ranges["UpDown16"].toObject()["position"].toInt(), -20);
    EXPECT_EQ(ranges["UpDown17"].toObject()["max"].toInt(), 100);
    EXPECT_EQ(ranges["UpDown17"].toObject()["position"].toInt(), 20);

    // The same command without --json must tell the same story in words: the one flagged frame by
    // its index, and the fitted interval of 40 ms with four decimals.
    CliRun human = run(cliPath(), {"timing", (dir / "v.ser").string()}, dir.path());
    ASSERT_EQ(human.status, 0) << human.err;
    EXPECT_NE(human.out.find("1 frame flagged: 100"), std::string::npos) << human.out;
    EXPECT_NE(human.out.find("40.0000 ms fitted"), std::string::npos) << human.out;
}

} // namespace
} // namespace orv

#include "photometry/SyntheticFrames.h"

namespace orv {
namespace {

// Frames of a slowly drifting field: the target (first star) fades out between frames 15 and 24
// when `occult` is set; the base star keeps shining.
std::vector<test::Samples> driftingField(int frames, bool occult) {
    // Returns one image per frame with both stars moved by the same drift, so the target stays
    // exactly 50 columns left of and 30 rows above the base star. The tests below rest on that
    // constant offset.
    std::vector<test::Samples> out;
    for (int n = 0; n < frames; ++n) {
        // A quarter of a pixel per frame across and half of that down: at frame 20 the target has
        // moved from 60,50 to 65,52.5.
        const double drift = 0.25 * n;
        // The conditional applies to the whole condition before it, so the peak is 0 just when
        // occult is set and n lies from 15 to 24; otherwise it is 120. The upper bound is
        // exclusive, which makes the gap ten frames long.
        const double targetPeak = occult && n >= 15 && n < 25 ? 0 : 120;
        out.push_back(test::renderFrame(
            160, 120, 8, 20,
            {{60 + drift, 50 + drift / 2, targetPeak, 2.3}, {110 + drift, 80 + drift / 2, 180, 2.3}}));
    }
    return out;
}

// Looks an object up by its own index field rather than by its position in the array. In the
// measurements below index 1 is the target and index 2 the base star. When no entry carries the
// index an empty object comes back, whose numbers read as 0, so the position checks of a caller
// fail instead of passing by accident.
QJsonObject objectOn(const QJsonObject& frame, int index) {
    for (const auto& o : frame["objects"].toArray())
        if (o.toObject()["index"].toInt() == index) return o.toObject();
    return {};
}

// The clicks are deliberately about a pixel beside the stars, and the run starts at frame 2, so
// the tool has to find the star near the click and then stay with it while it drifts across the
// image.
TEST(CliMeasureTest, ObjectsFollowADriftingStarThroughTheRun) {
    TempDir dir;
    test::writeSerFrames(dir / "drift.ser", 160, 120, 8, driftingField(40, false));
    CliRun r = run(cliPath(),
                   {"measure", (dir / "drift.ser").string(), "--object", "61,49", "--object", "111,81",
                    "--individual", "--from", "2", "--to", "39", "--json"},
                   dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    QJsonObject o = parse(r.out);
    EXPECT_EQ(o["runStart"].toInt(), 2);
    EXPECT_EQ(o["runEnd"].toInt(), 39);
    // Both ends of the run count: 39 - 2 + 1 = 38 frames.
    EXPECT_EQ(o["runCount"].toInt(), 38);
    EXPECT_EQ(o["eventFrame"].toInt(), 20); // nearest(20.5)
    QJsonArray objects = o["objects"].toArray();
    // The list has ten places, however few objects are given. Here the first two are defined and
    // the third is not, so code that walks the list must look at the defined flag.
    ASSERT_EQ(objects.size(), 10);
    EXPECT_TRUE(objects[1].toObject()["defined"].toBool());
    EXPECT_FALSE(objects[2].toObject()["defined"].toBool());
    // Target minus base star in whole pixels: 60 - 110 = -50. The sign tells that the target lies
    // to the left of the base star.
    EXPECT_EQ(objects[0].toObject()["offsetFromBaseX"].toInt(), -50);

    QJsonArray frames = o["frames"].toArray();
    ASSERT_EQ(frames.size(), 38);
    // Every frame of the run is measured, the one it starts on too.
    for (int i = 0; i < frames.size(); ++i) {
        QJsonObject f = frames[i].toObject();
        const int n = f["frameIndex"].toInt();
        EXPECT_EQ(f["measured"].toInt(), 1);
        const QJsonObject target = objectOn(f, 1);
        // The expected position follows the frame's own index, not the loop counter, because the
        // run starts at 2. Positions are whole pixels while the star moves by quarters, so a
        // deviation of up to one pixel is allowed.
        EXPECT_NEAR(target["x"].toInt(), 60 + 0.25 * n, 1.0) << "frame " << n;
        EXPECT_NEAR(target["y"].toInt(), 50 + 0.125 * n, 1.0) << "frame " << n;
        EXPECT_GT(target["netSignal"].toDouble(), 500) << "frame " << n;
        EXPECT_EQ(target["apertureRadius"].toInt(), 3);
        EXPECT_TRUE(target.contains("psfAmplitude"));
        EXPECT_TRUE(target.contains("innerRadiusShown"));
    }
}

// When the target vanishes there is no light to centre on, so the aperture has to be placed from
// the base star. The test follows both stars through the recording and compares their distance
// before, during and after the gap.
TEST(CliMeasureTest, DuringAnOccultationTheTargetKeepsItsOffsetFromTheBaseStar) {
    TempDir dir;
    test::writeSerFrames(dir / "occ.ser", 160, 120, 8, driftingField(40, true));
    CliRun r = run(cliPath(),
                   {"measure", (dir / "occ.ser").string(), "--object", "60,50", "--object", "110,80",
                    "--tolerance", "2", "--json"},
                   dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    QJsonArray frames = parse(r.out)["frames"].toArray();
    ASSERT_EQ(frames.size(), 40);
    for (int i = 1; i < frames.size(); ++i) {
        const QJsonObject f = frames[i].toObject();
        const QJsonObject target = objectOn(f, 1), base = objectOn(f, 2);
        const int n = f["frameIndex"].toInt();
        EXPECT_NEAR(base["x"].toInt(), 110 + 0.25 * n, 1.0) << "frame " << n;
        // The difference of the two positions removes the drift, so the same two numbers, -50 and
        // -30, can be expected in each frame checked.
        const int offsetX = target["x"].toInt() - base["x"].toInt();
        const int offsetY = target["y"].toInt() - base["y"].toInt();
        if (n >= 15 && n < 25) {
            // Nothing to track: the aperture sits exactly at the base star's offset.
            EXPECT_EQ(offsetX, -50) << "frame " << n;
            EXPECT_EQ(offsetY, -30) << "frame " << n;
            // With the star gone the net signal has to fall under 60, against more than 500 while
            // it shines. Together the two limits show that the aperture measures empty sky and has
            // not jumped to another light.
            EXPECT_LT(target["netSignal"].toDouble(), 60) << "frame " << n;
        } else {
            // A visible target may step by less than the tolerance from that offset.
            EXPECT_NEAR(offsetX, -50, 1) << "frame " << n;
            EXPECT_NEAR(offsetY, -30, 1) << "frame " << n;
            EXPECT_GT(target["netSignal"].toDouble(), 500) << "frame " << n;
        }
    }
}

TEST(CliMeasureTest, OptionsAreCheckedBeforeAnythingIsOpened) {
    TempDir dir;
    test::writeSerFrames(dir / "v.ser", 160, 120, 8, driftingField(3, false));
    const std::string v = (dir / "v.ser").string();
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // The recording has three frames, numbered 0 to 2, so --to 3 points just past its end. The
    // last row has faultless options and a file that does not exist, which is the one case here
    // that yields 2.
    const Case cases[] = {
        {{"measure", v}, 1},
        {{"measure", v, "--object", "60"}, 1},
        {{"measure", v, "--object", "60,50", "--mode", "sideways"}, 1},
        {{"measure", v, "--object", "60,50", "--to", "3"}, 1},
        {{"measure", (dir / "none.ser").string(), "--object", "60,50"}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(cliPath(), c.args, dir.path()).status, c.status) << c.args.back();
}

} // namespace
} // namespace orv

#include <QImage>

#include <cmath>

namespace orv {
namespace {

// Checks the graph files by loading them as images, and then uses the JSON to see which frames the
// chosen event puts into the ranges.
TEST(CliGraphTest, GraphsArePngFilesOfTheAskedSizeAndAClickSetsTheRanges) {
    TempDir dir;
    test::writeSerFrames(dir / "occ.ser", 160, 120, 8, driftingField(40, true));
    test::writeBytes(dir / "occ.CameraSettings.txt", "[Cam]\r\n");
    CliRun r = run(cliPath(),
                   {"measure", (dir / "occ.ser").string(), "--object", "60,50", "--object", "110,80",
                    "--event-frame", "15", "--graph", (dir / "lc.png").string(), "--graph-size", "500,220",
                    "--json"},
                   dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    // Loading the file through QImage proves more than its existence: a file that cannot be
    // decoded gives a null image, and the two sizes must be the 500 by 220 asked for.
    QImage graph(QString::fromStdString((dir / "lc.png").string()));
    ASSERT_FALSE(graph.isNull());
    EXPECT_EQ(graph.width(), 500);
    EXPECT_EQ(graph.height(), 220);
    QJsonObject o = parse(r.out);
    EXPECT_EQ(o["eventFrame"].toInt(), 15);
    QJsonArray frames = o["frames"].toArray();
    const QJsonObject chosen = frames[15].toObject();
    EXPECT_EQ(chosen["frameIndex"].toInt(), 15);
    // Choosing frame 15 makes it the first frame of the fit range, so 14 is outside. The range
    // before the event ends eleven frames earlier, at 4, which leaves the frames from 5 to 14 out
    // of both ranges.
    EXPECT_EQ(chosen["inFitRange"].toInt(), 1);
    EXPECT_EQ(frames[14].toObject()["inFitRange"].toInt(), 0);
    EXPECT_EQ(frames[4].toObject()["inPreRange"].toInt(), 1); // 15 - 11
    EXPECT_EQ(frames[5].toObject()["inPreRange"].toInt(), 0);

    CliRun t = run(cliPath(), {"timing", (dir / "occ.ser").string(), "--graph", (dir / "ts.png").string()},
                   dir.path());
    ASSERT_EQ(t.status, 0) << t.err;
    QImage stamps(QString::fromStdString((dir / "ts.png").string()));
    EXPECT_FALSE(stamps.isNull());
    // No size was asked for here, so the test just wants a picture of sensible width rather than a
    // fixed default.
    EXPECT_GT(stamps.width(), 100);

    CliRun bad = run(cliPath(),
                     {"measure", (dir / "occ.ser").string(), "--object", "60,50", "--from", "5", "--event-frame", "3"},
                     dir.path());
    EXPECT_EQ(bad.status, 1); // a frame before the run has no point on the graph
}

} // namespace
} // namespace orv

namespace orv {
namespace {

// Checks the LED correction against the simulator's own knowledge of the times: the corrected end
// of each unflagged exposure must agree with the truth to within a millisecond.
TEST(CliLedTest, AutomaticCorrectionPutsTheFramesOnUtc) {
    TempDir dir;
    ASSERT_EQ(run(cliPath(),
                  {"simulate", (dir / "led.ser").string(), "--width", "200", "--height", "150", "--frames",
                   "400", "--star", "80.3,70.2,120,2.2", "--seed", "3"},
                  dir.path())
                  .status,
              0);
    // The simulator sets its LED at width - 12 and height / 2 - 4. For 200 x 150 that is 188,71,
    // and the area given to the command must be centred there.
    const int ledX = 200 - 12, ledY = 150 / 2 - 4;
    CliRun r =
        run(cliPath(),
            {"led", (dir / "led.ser").string(), "--area", std::to_string(ledX) + "," + std::to_string(ledY),
             "--auto", "--json", "--graph", (dir / "led.png").string()},
            dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    QJsonObject o = parse(r.out);
    // State 2 is the corrected one; info shows the same number as the word Corrected in its text
    // output for a saved run.
    EXPECT_EQ(o["TimeState"].toInt(), 2);
    EXPECT_GE(o["lines"].toArray().size(), 2);
    EXPECT_EQ(o["timingModel"].toObject()["wholeFrames"].toInt(), 30);
    EXPECT_FALSE(QImage(QString::fromStdString((dir / "led.png").string())).isNull());

    QJsonObject truth =
        QJsonDocument::fromJson(QByteArray::fromStdString(test::readBytes(dir / "led.truth.json"))).object();
    QJsonArray truthFrames = truth["frames"].toArray();
    QJsonArray frames = o["frames"].toArray();
    // The two lists are paired by position in the loop below, so equal length is a precondition
    // and not just another check.
    ASSERT_EQ(frames.size(), truthFrames.size());
    double worst = 0;
    for (int i = 0; i < frames.size(); ++i) {
        const QJsonObject f = frames[i].toObject();
        // Flagged frames are left out of the comparison, so the worst error speaks for the frames
        // the tool takes as regular.
        if (f["dropFlag"].toInt()) continue;
        // Ticks are 100 ns long, so dividing by 1e4 gives milliseconds. As doubles these times can
        // be off by about 64 ticks, or 0.0064 ms, which does not matter against a limit of 1 ms.
        const double errorMs =
            (f["exposureEndTime"].toDouble() - truthFrames[i].toObject()["exposureEnd"].toDouble()) / 1e4;
        worst = std::max(worst, std::fabs(errorMs));
    }
    EXPECT_LT(worst, 1.0) << "largest error of a corrected exposure end, ms";

    // The same calls without a flash that can be timed: the LED area off the LED.
    CliRun dark =
        run(cliPath(), {"led", (dir / "led.ser").string(), "--area", "20,20", "--auto"}, dir.path());
    // The options are in order, but the light in this area has no flash to time, so the result is
    // status 2 and not a usage error.
    EXPECT_EQ(dark.status, 2);
}

} // namespace
} // namespace orv

#include "base/Version.h"

namespace orv {
namespace {

// Collects the frames marked as flash edges in the order the JSON lists them. The callers take the
// first and last entry as the earliest and latest edge, so that order matters. An empty list comes
// back when no edge was found.
std::vector<int> flashEdgeFrames(const QJsonObject& led) {
    std::vector<int> edges;
    for (const auto& f : led["frames"].toArray())
        if (f.toObject()["ledFlash"].toInt()) edges.push_back(f.toObject()["frameIndex"].toInt());
    return edges;
}

TEST(CliLedTest, FlashEdgesAtBothEndsOfAMinuteAreChosenOnTheGraph) {
    // A minute at 29.97 fps: with the whole recording in view the graph's frames lie a fraction of
    // a pixel apart and the ends fall outside it. The first whole second comes 50 ms in, so the
    // first flash edge is frame 1.
    TempDir dir;
    const std::string video = (dir / "minute.ser").string();
    ASSERT_EQ(run(cliPath(),
                  {"simulate", video, "--width", "64", "--height", "48", "--frames", "1800", "--star",
                   "20.3,30.2,120,2.2", "--start", "2024-03-05 12:34:50.95"},
                  dir.path())
                  .status,
              0);
    const std::string area = "52,20"; // where the simulator puts the LED: width - 12, height / 2 - 4
    CliRun read = run(cliPath(), {"led", video, "--area", area, "--json"}, dir.path());
    ASSERT_EQ(read.status, 0) << read.err;
    const std::vector<int> edges = flashEdgeFrames(parse(read.out));
    // The size has to be asserted before front and back are used, since calling them on an empty
    // vector is undefined. A minute holds about sixty whole seconds, so fifty leaves room for some
    // that are not recognised.
    ASSERT_GE(edges.size(), 50u);
    const int first = edges.front(), last = edges.back();
    EXPECT_LE(first, 2);
    // The last whole second comes 60.05 s after the start, in frame 1799 at 29.97 frames per
    // second, and the one before it in frame 1769. Either satisfies the limit of 1760.
    EXPECT_GE(last, 1760);

    // Each --flash is followed by its own --seconds range. The first edge looks 0 to 5 seconds
    // forward and the last one 5 seconds back to 0, because no flashes exist beyond either end of
    // the recording. Both ends of a range count, which makes six flashes.
    CliRun both = run(cliPath(),
                      {"led", video, "--area", area, "--flash", std::to_string(first), "--seconds", "0,5",
                       "--flash", std::to_string(last), "--seconds", "-5,0", "--json"},
                      dir.path());
    ASSERT_EQ(both.status, 0) << both.err;
    QJsonArray lines = parse(both.out)["lines"].toArray();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].toObject()["frameIndex"].toInt(), first);
    EXPECT_EQ(lines[1].toObject()["frameIndex"].toInt(), last);
    for (const auto& l : lines) { // the capture clock runs 42.7 ms ahead
        EXPECT_NEAR(l.toObject()["correctionMs"].toDouble(), -42.7, 5.0);
        EXPECT_GT(l.toObject()["offsetSeMs"].toDouble(), 0) << "six flashes give the offset a standard error";
    }
    // The error of the fitted interval must be present as a number; isDouble is false both for
    // null and for a key that is not there.
    EXPECT_TRUE(parse(both.out)["fittedIntervalSeMs"].isDouble());

    // A frame that is no flash edge is refused with the edges around it.
    int plain = first + 1;
    while (std::count(edges.begin(), edges.end(), plain)) ++plain;
    // The frame was moved on from the first edge until it matched none in the list, so the refusal
    // can only be about its not being an edge. The first edge lies close by, which gives the
    // message something to name.
    CliRun refused =
        run(cliPath(), {"led", video, "--area", area, "--flash", std::to_string(plain), "--seconds", "0,5"},
            dir.path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("nearest flash edges are frames"), std::string::npos) << refused.err;
}

TEST(CliLedTest, TheTargetGivenMovesTheLedAreaOntoTheLed) {
    // The demo's layout, smaller: the LED where the simulator puts it by default and the target
    // four rows below it, far from where the opening places object 1 by itself.
    TempDir dir;
    // In a 240 x 180 frame the LED stands at 228,86 by the simulator's rule, while the star is at
    // row 90. With half sizes of 8 an area centred on row 90 covers rows 82 to 98 and so includes
    // the LED.
    const std::string video = (dir / "demo.ser").string();
    ASSERT_EQ(run(cliPath(),
                  {"simulate", video, "--width", "240", "--height", "180", "--frames", "240", "--star",
                   "160.4,90.3,120,2.2"},
                  dir.path())
                  .status,
              0);

    // Without --object the area follows the tool's own first placing and misses the LED. The error
    // must give the centre and the half sizes used and suggest the option that helps. The row of
    // the centre is left open in the check, since it depends on that placing.
    CliRun missed = run(cliPath(), {"led", video, "--auto"}, dir.path());
    EXPECT_EQ(missed.status, 2);
    EXPECT_NE(missed.err.find("not corrected"), std::string::npos) << missed.err;
    EXPECT_NE(missed.err.find("centred at 228,"), std::string::npos) << missed.err;
    EXPECT_NE(missed.err.find("half sizes 8,8"), std::string::npos) << missed.err;
    EXPECT_NE(missed.err.find("--object X,Y"), std::string::npos) << missed.err;

    CliRun timed = run(cliPath(), {"led", video, "--object", "160,90", "--auto", "--json"}, dir.path());
    ASSERT_EQ(timed.status, 0) << timed.err;
    QJsonObject o = parse(timed.out);
    EXPECT_EQ(o["TimeState"].toInt(), 2);
    EXPECT_GE(o["lines"].toArray().size(), 2);
    EXPECT_EQ(o["ledArea"].toObject()["x"].toInt(), 228);
    // The row of the LED area is taken from the target at 90, with one pixel allowed for centring
    // on the star, while the column stays at 228.
    EXPECT_NEAR(o["ledArea"].toObject()["y"].toInt(), 90, 1);
}

TEST(CliObjectTest, APositionOutsideTheFrameIsAUsageError) {
    TempDir dir;
    test::writeSerFrames(dir / "v.ser", 160, 120, 8, driftingField(3, false));
    const std::string v = (dir / "v.ser").string();
    // Valid positions run from 0 to 159 across and 0 to 119 down, so 160 and 120 are the first
    // values outside. In the second row the first object is fine and the second is not, and the
    // whole command must still be refused without output.
    const std::vector<std::string> cases[] = {
        {"measure", v, "--object", "9999,9999"},
        {"measure", v, "--object", "60,50", "--object", "160,50"}, // x = width
        {"measure", v, "--object", "60,-1"},
        {"led", v, "--object", "60,120"}, // y = height
    };
    for (const auto& args : cases) {
        CliRun r = run(cliPath(), args, dir.path());
        EXPECT_EQ(r.status, 1) << args[0] << " " << args.back();
        EXPECT_NE(r.err.find("is outside the 160 x 120 frame"), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

// The version the build read from the version constant, which the package carries too and both
// programs must print.
std::string projectVersion() {
    return ORVANTA_PROJECT_VERSION;
}

TEST(CliDamagedTest, AFitsMemberCutShortIsReportedAndLeftUnmeasured) {
    TempDir dir;
    // The name alone chooses the format, and a bare member name means the current folder.
    ASSERT_EQ(run(cliPath(),
                  {"simulate", "f.fits", "--width", "64", "--height", "48", "--frames", "6", "--star",
                   "20.3,20.2,150,1.8", "--no-led"},
                  dir.path(), dir.path())
                  .status,
              0);
    // Members are numbered from 1 and frames from 0, so the sixth member is frame 5 and, in the
    // rest of this test, f_00003.fits is frame 2.
    ASSERT_TRUE(fs::exists(dir / "f_00006.fits"));
    // The set is opened through its first member and reported as one recording of six frames. The
    // folder is passed twice, first as the place for the error output and then as the working
    // folder in which the bare name is looked up.
    CliRun info = run(cliPath(), {"info", "f_00001.fits", "--json"}, dir.path(), dir.path());
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(parse(info.out)["videoKind"].toString(), "FITS");
    EXPECT_EQ(parse(info.out)["frameCount"].toInt(), 6);

    // The third member cut short: the run leaves frame 2 unmeasured and says so.
    // The image begins at the block after the END card.
    const std::string member = test::readBytes(dir / "f_00001.fits");
    // A FITS header consists of cards of 80 bytes, so the search for the END card moves in steps
    // of 80 and cannot be misled by the same letters inside a card's text.
    std::size_t end = 0;
    while (end < member.size() && member.compare(end, 4, "END ") != 0) end += 80;
    // Header blocks are 2880 bytes long and the image starts with the block after the one holding
    // END. An END card at 800 gives (0 + 1) * 2880 = 2880; one at 2880, the first card of the
    // second block, gives 5760.
    const std::uintmax_t header = (end / 2880 + 1) * 2880;
    ASSERT_GE(member.size(), header + 64 * 48);
    // Keeps the header whole and 523 bytes of the image, where 64 x 48 pixels need at least 3072.
    // The member can still be recognised and its size read, but its picture cannot be completed.
    fs::resize_file(dir / "f_00003.fits", header + 523);
    CliRun measured = run(cliPath(), {"measure", "f_00001.fits", "--object", "20,20", "--json"}, dir.path(), dir.path());
    ASSERT_EQ(measured.status, 0) << measured.err;
    QJsonObject m = parse(measured.out);
    const QJsonArray frames = m["frames"].toArray();
    ASSERT_EQ(frames.size(), 6);
    // One bad frame does not end the run: the status stays 0, frame 2 is marked unmeasured and the
    // frames after it are measured again. The message names it with the same number, counted from
    // 0.
    for (int i = 1; i < 6; ++i) EXPECT_EQ(frames[i].toObject()["measured"].toInt(), i == 2 ? 0 : 1) << i;
    const QJsonArray messages = m["messages"].toArray();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().toString().startsWith("1 frame could not be loaded and is left unmeasured: 2."))
        << messages.last().toString().toStdString();

    // The LED reading needs every frame and names the one it could not load.
    CliRun led = run(cliPath(), {"led", "f_00001.fits"}, dir.path(), dir.path());
    // Unlike measure, which leaves a gap, led gives up with status 2 when a frame cannot be
    // loaded.
    EXPECT_EQ(led.status, 2);
    EXPECT_NE(led.err.find("The LED cannot be read: frame 2 could not be loaded."), std::string::npos) << led.err;

    // The first member cut short: the target cannot be clicked on the frame shown, and the tool
    // says why instead of reading pixels that were never loaded.
    fs::resize_file(dir / "f_00001.fits", header + 523);
    // The refusal must be the same with and without --json. The member is named by its full path
    // here, because these runs are not given a working folder.
    for (const bool json : {true, false}) {
        std::vector<std::string> args = {"measure", (dir / "f_00001.fits").string(), "--object", "20,20"};
        if (json) args.push_back("--json");
        CliRun refused = run(cliPath(), args, dir.path());
        EXPECT_EQ(refused.status, 2) << refused.err;
        EXPECT_NE(refused.err.find("frame 0 could not be loaded, so no star can be placed on it"), std::string::npos)
            << refused.err;
        EXPECT_NE(refused.err.find("f_00001.fits\" is cut short: it holds 523 bytes of image data"), std::string::npos)
            << refused.err;
    }
}

TEST(CliSimulateTest, TheNameChoosesTheFormat) {
    TempDir dir;
    const std::vector<std::string> small = {"--width", "32", "--height", "24", "--frames", "40", "--no-led"};
    // A null format means that no --format is passed. The first two names have an ending that says
    // nothing or none at all; the other two have an ending that contradicts the format asked for.
    // These four must end as usage errors.
    const struct {
        const char* name;
        const char* format; // --format given, or nothing
        int status;
    } cases[] = {{"a.dat", nullptr, 1}, {"b", nullptr, 1}, {"c.ser", "fits", 1}, {"d.avi", "ser", 1}};
    for (const auto& c : cases) {
        std::vector<std::string> args = {"simulate", (dir / c.name).string()};
        if (c.format) args.insert(args.end(), {"--format", c.format});
        args.insert(args.end(), small.begin(), small.end());
        CliRun r = run(cliPath(), args, dir.path());
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        // A refusal must come before the output file is created, or a wrong name would leave an
        // empty or partial recording behind.
        EXPECT_FALSE(fs::exists(dir / c.name)) << c.name;
    }

    // An AVI at the default 29.97 frames per second states that rate; a FITS name writes the set.
    std::vector<std::string> avi = {"simulate", (dir / "y.avi").string()};
    avi.insert(avi.end(), small.begin(), small.end());
    ASSERT_EQ(run(cliPath(), avi, dir.path()).status, 0);
    CliRun info = run(cliPath(), {"info", (dir / "y.avi").string(), "--json"}, dir.path());
    ASSERT_EQ(info.status, 0) << info.err;
    QJsonObject o = parse(info.out);
    EXPECT_EQ(o["videoKind"].toString(), "AVI");
    // The narrow tolerance tells 29.97 from 30000/1001, which is about 0.00003 larger. The file
    // has to state the rate that was asked for.
    EXPECT_NEAR(o["media"].toObject()["frameRate"].toDouble(), 29.97, 1e-9);
    EXPECT_EQ(o["frameCount"].toInt(), 40);

    // The ending is recognised in capitals too. The given name serves as the stem: forty numbered
    // members appear with a small .fits ending, and no file called x.FITS is made.
    std::vector<std::string> fits = {"simulate", (dir / "x.FITS").string()};
    fits.insert(fits.end(), small.begin(), small.end());
    ASSERT_EQ(run(cliPath(), fits, dir.path()).status, 0);
    EXPECT_TRUE(fs::exists(dir / "x_00040.fits"));
    EXPECT_FALSE(fs::exists(dir / "x.FITS"));
}

TEST(CliReduceTest, MessagesSayWhatWentWrongAndWhatToDo) {
    // The target far below the LED's row: the LED area that follows it holds no flash.
    TempDir dir;
    const std::string video = (dir / "v.ser").string();
    ASSERT_EQ(run(cliPath(),
                  {"simulate", video, "--width", "240", "--height", "180", "--frames", "240", "--star",
                   "160.4,30.3,120,2.2"},
                  dir.path())
                  .status,
              0);
    // The LED is at row 86 and the target at row 30, so the area that follows the target covers
    // rows 22 to 38 and sees no flash. This is the reverse of the test above, where the target's
    // row was close enough.
    CliRun led = run(cliPath(), {"reduce", video, "--object", "160,30", "--led-auto", "--event-frame", "100"},
                     dir.path());
    EXPECT_EQ(led.status, 2);
    EXPECT_NE(led.err.find("not corrected"), std::string::npos) << led.err;
    EXPECT_NE(led.err.find("read in the LED area centred at 228,30 (half sizes 8,8)"), std::string::npos) << led.err;
    EXPECT_NE(led.err.find("--object X,Y"), std::string::npos) << led.err;

    CliRun prediction = run(cliPath(),
                            {"reduce", video, "--object", "160,30", "--prediction", (dir / "nope.xml").string(),
                             "--event-frame", "100"},
                            dir.path());
    EXPECT_EQ(prediction.status, 2);
    // A prediction file that cannot be opened has to be named in the error. The check after it
    // makes sure that it is not described as a file that was read and found empty, which would
    // send the user looking in the wrong place.
    EXPECT_NE(prediction.err.find("nope.xml"), std::string::npos) << prediction.err;
    EXPECT_EQ(prediction.err.find("holds no event"), std::string::npos) << prediction.err;
}

TEST(CliVersionTest, TheToolPrintsTheProjectVersion) {
    TempDir dir;
    ASSERT_FALSE(projectVersion().empty());
    // Two sources of the version are compared here, the constant compiled into the code and the
    // value the build passes in, before the program's own output is held against the latter. The
    // output must be that one line and nothing more.
    EXPECT_EQ(orvantaVersion, projectVersion());
    CliRun r = run(cliPath(), {"--version"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "orvanta-cli " + projectVersion() + "\n");
}

// The command list gives every command one line, and each command it names answers --help with
// its own usage.
TEST(CliHelpTest, TheListGivesEveryCommandOneLineAndEachExplainsItself) {
    TempDir dir;
    CliRun help = run(cliPath(), {"--help"}, dir.path());
    ASSERT_EQ(help.status, 0) << help.err;
    const std::string heading = "commands:\n";
    const auto from = help.out.find(heading);
    ASSERT_NE(from, std::string::npos) << help.out;
    const auto start = from + heading.size();
    // The list runs from the heading to the first blank line. Should no blank line follow, the
    // length becomes very large and substr cuts it at the end of the text, so the section is then
    // simply the rest.
    const std::string section = help.out.substr(start, help.out.find("\n\n", start) - start);
    std::vector<std::string> lines;
    // Splits the section at line feeds. For "ab\ncd" the lines end at 2 and 5, and the position
    // after the second, 6, is past the size and stops the loop. The last line needs no line feed
    // of its own, because a failed search is replaced by the size.
    for (std::size_t at = 0; at <= section.size();) {
        const auto end = std::min(section.find('\n', at), section.size());
        lines.push_back(section.substr(at, end - at));
        at = end + 1;
    }
    const std::vector<std::string> commands = {"info",   "timing",  "measure", "led",     "reduce",
                                               "config", "predict", "model",   "simulate"};
    // One line for each command, no more and no fewer. It has to be an assertion that stops the
    // test, since the loop below uses one index for both lists, and their order has to agree as
    // well.
    ASSERT_EQ(lines.size(), commands.size()) << section;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        // rfind with position 0 can match at the start alone, so this is a test for a prefix. The
        // space behind the name keeps a longer command that begins with the same letters from
        // passing.
        EXPECT_EQ(lines[i].rfind("  " + commands[i] + " ", 0), 0u) << lines[i];
        EXPECT_LE(lines[i].size(), 80u) << lines[i];
        CliRun own = run(cliPath(), {commands[i], "--help"}, dir.path());
        EXPECT_EQ(own.status, 0) << commands[i] << ": " << own.err;
        EXPECT_EQ(own.out.rfind("usage: orvanta-cli " + commands[i] + " ", 0), 0u) << own.out;
    }
}

// A result file where a video is wanted is refused and pointed to the command that takes it.
TEST(CliUsageTest, AResultFileIsNoVideo) {
    TempDir dir;
    // The file is as long as a result file's header but holds nothing except zero bytes, so the
    // advice to use reduce --load must not depend on usable contents.
    test::writeBytes(dir / "run.ovx", std::string(resultHeaderBytes, '\0'));
    const std::vector<std::vector<std::string>> commands = {
        {"timing"}, {"led"}, {"measure", "--object", "1,1"}, {"reduce", "--object", "1,1", "--event-frame", "1"}};
    // The loop takes a copy of each list because the file name is inserted into it, directly
    // behind the command word and before its options.
    for (std::vector<std::string> words : commands) {
        words.insert(words.begin() + 1, (dir / "run.ovx").string());
        CliRun r = run(cliPath(), words, dir.path());
        EXPECT_EQ(r.status, 1) << words[0];
        EXPECT_NE(r.err.find("reduce --load"), std::string::npos) << words[0] << ": " << r.err;
    }
}

TEST(CliVersionTest, TheDesktopProgramAnswersVersionAndHelpWithoutADisplay) {
    const fs::path desktop = cliPath().parent_path() / "orvanta";
    // The desktop program is a build of its own and may not be there, in which case the test is
    // reported as skipped rather than failed.
    if (!fs::exists(desktop)) GTEST_SKIP() << "orvanta is not built";
    TempDir dir;
    // A window on this platform without a display would abort the program.
    auto runBare = [&](const std::string& option) {
        // env removes both display variables and forces Qt's X11 platform, which cannot start
        // without a display. The two options are therefore answered correctly only if they are
        // dealt with before the window system is needed.
        return run(
            "env",
            {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb", desktop.string(), option},
            dir.path());
    };
    CliRun version = runBare("--version");
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, "orvanta " + projectVersion() + "\n");
    CliRun help = runBare("--help");
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out.rfind("usage: orvanta [VIDEO [SETTINGS] | FILE.ovx | LIGHTCURVE.csv]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos);
}

TEST(CliPredictTest, ListsTheEventsAndShowsTheBoxesOfTheLineSelected) {
    const fs::path sample = test::dataFile("predictions/three-events.xml");
    TempDir dir;
    // The selection counts from 0, so 2 is the third and last event of the sample. The same entry
    // is read below from the list, from the events and from the boxes, which must agree on
    // asteroid 482, Petrina.
    CliRun r = run(cliPath(), {"predict", sample.string(), "--select", "2", "--json"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    QJsonObject o = parse(r.out);
    ASSERT_EQ(o["listLines"].toArray().size(), 3);
    EXPECT_EQ(o["listLines"].toArray()[2].toString(), "2023 Aug 16 8.7h UT , (482) Petrina occults TYC 559-01642-1");
    EXPECT_EQ(o["events"].toArray()[2].toObject()["asteroidNumber"].toInt(), 482);
    QJsonObject boxes = o["boxes"].toObject();
    EXPECT_EQ(boxes.size(), 27); // Edit1 .. Edit26 and Edit45
    EXPECT_EQ(boxes["Edit45"].toObject()["text"].toString(), "Petrina");
    // The texts are those of the boxes, including their padding: the hour has a leading blank,
    // which must not be trimmed.
    EXPECT_EQ(boxes["Edit2"].toObject()["text"].toString(), " 8.7");
    EXPECT_EQ(boxes["Edit9"].toObject()["text"].toString(), "A9");
    EXPECT_EQ(boxes["Edit20"].toObject()["colour"].toArray(), (QJsonArray{255, 255, 255}));

    CliRun human = run(cliPath(), {"predict", sample.string()}, dir.path());
    ASSERT_EQ(human.status, 0) << human.err;
    EXPECT_EQ(human.out.substr(0, human.out.find('\n')), "2024 Jan 4 23.0h UT , (22268) 1981 EJ26 occults UCAC4 575-037911");

    // With three events the valid choices are 0 to 2. The number just past the end, a negative one
    // and a word must each be a usage error.
    for (const char* bad : {"3", "-1", "x"})
        EXPECT_EQ(run(cliPath(), {"predict", sample.string(), "--select", bad}, dir.path()).status, 1) << bad;
    // A readable file without events is no failure: the status is 0, the output is empty and a
    // note goes to the error output. A file that does not exist gives 2.
    test::writeBytes(dir / "none.xml", "<Occultations>\r\n</Occultations>\r\n");
    CliRun none = run(cliPath(), {"predict", (dir / "none.xml").string()}, dir.path());
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("no event was read"), std::string::npos) << none.err;
    EXPECT_EQ(run(cliPath(), {"predict", (dir / "missing.xml").string()}, dir.path()).status, 2);
}

TEST(CliModelTest, PrintsTheTablesAndRefusesBadInputs) {
    TempDir dir;
    // The colour -1 stands for an unknown colour here. It must be accepted as the option's value
    // although it begins with a dash, and lead to 5778 K with the flag for the default set.
    CliRun r = run(cliPath(), {"model", "--distance-km", "2.2e8", "--velocity", "6500", "--bv", "-1", "--json",
                               "--chart", (dir / "chart.png").string()},
                   dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    QJsonObject o = parse(r.out);
    EXPECT_EQ(o["starTemperature"].toInt(), 5778); // a missing colour takes a solar-type star
    EXPECT_TRUE(o["defaultColourUsed"].toBool());
    EXPECT_EQ(o["weights"].toArray().size(), 81);
    EXPECT_EQ(o["model"].toArray().size(), 1001);
    // The pattern has 1051 points, so index 525 is the middle one, with 525 on either side. That
    // is where the geometric edge lies, and the value there can be checked against the known
    // quarter.
    EXPECT_EQ(o["pattern"].toArray().size(), 1051);
    // At the geometric edge a straight edge lets a quarter of the light through.
    EXPECT_NEAR(o["pattern"].toArray()[525].toArray()[1].toDouble(), 0.25, 1e-12);
    EXPECT_TRUE(o["stripProfile"].isObject());
    EXPECT_TRUE(fs::exists(dir / "chart.png"));
    // The first call leaves out --distance-km and is a usage error. The second is complete but
    // names a sensitivity table that does not exist, so its status is 2.
    EXPECT_EQ(run(cliPath(), {"model", "--velocity", "5", "--bv", "1"}, dir.path()).status, 1);
    EXPECT_EQ(run(cliPath(), {"model", "--distance-km", "2.2e8", "--velocity", "6500", "--bv", "0.5", "--sensitivity",
                              (dir / "missing.csv").string()},
                  dir.path())
                  .status,
              2);
}

} // namespace
} // namespace orv

namespace orv {
namespace {

// The same simulated recording written as a SER file, a numbered FITS set and an AVI file reads
// alike through every command: the same frames, the same measured light, and LED-corrected
// times on UTC.
TEST(CliFormatsTest, TheSameRecordingReadsAlikeAsSerFitsAndAvi) {
    TempDir dir;
    // Of the 300 exposures asked for, number 150 is dropped, so each form holds 299 frames. The
    // fixed seed makes the noise the same in the three recordings, without which the measured
    // light could not be compared exactly.
    const std::vector<std::string> recording = {"--width", "160", "--height", "120", "--frames", "300",
                                                "--star", "60.3,50.2,120,2.2", "--drop-frames", "150",
                                                "--seed", "5"};
    // The name written and the name opened are kept apart because a FITS set is asked for as
    // v.fits but opened through its first member, v_00001.fits.
    struct Form {
        const char* format;
        const char* out;
        const char* video; // the file to open
        const char* kind;
    };
    const Form forms[] = {{"ser", "v.ser", "v.ser", "SER"},
                          {"fits", "v.fits", "v_00001.fits", "FITS"},
                          {"avi", "v.avi", "v.avi", "AVI"}};
    // Filled in the order of the forms, so entry 0 is the SER file to which the other two are
    // compared after the loop. A failed assertion inside the loop leaves the test, which is why
    // both vectors can be expected to hold three entries.
    std::vector<QJsonArray> measured, corrected;
    for (const Form& form : forms) {
        SCOPED_TRACE(form.format);
        std::vector<std::string> args = {"simulate", (dir / form.out).string(), "--format", form.format};
        args.insert(args.end(), recording.begin(), recording.end());
        CliRun made = run(cliPath(), args, dir.path());
        ASSERT_EQ(made.status, 0) << made.err;
        const std::string video = (dir / form.video).string();

        CliRun info = run(cliPath(), {"info", video, "--json"}, dir.path());
        ASSERT_EQ(info.status, 0) << info.err;
        QJsonObject i = parse(info.out);
        EXPECT_EQ(i["videoKind"].toString(), form.kind);
        EXPECT_EQ(i["frameCount"].toInt(), 299);
        EXPECT_EQ(i["width"].toInt(), 160);
        EXPECT_EQ(i["height"].toInt(), 120);
        EXPECT_EQ(i["bitDepth"].toInt(), 8);
        // The 299 frames have 298 intervals between them, but with the dropped one they span 299
        // exposures. The mean interval is therefore 33.367 * 299 / 298, about 33.48 ms.
        EXPECT_NEAR(i["openIntervalMs"].toDouble(), 1000 / 29.97 * 299 / 298, 0.5);

        CliRun timing = run(cliPath(), {"timing", video, "--json"}, dir.path());
        ASSERT_EQ(timing.status, 0) << timing.err;
        QJsonArray timed = parse(timing.out)["frames"].toArray();
        ASSERT_EQ(timed.size(), 299);
        EXPECT_EQ(timed[150].toObject()["dropFlag"].toInt(), 1);
        // The frame after the gap stands at index 150 of the file and belongs to slot 151, as one
        // exposure before it was lost.
        EXPECT_EQ(timed[150].toObject()["sequenceNumber"].toInt(), 151);

        CliRun measure = run(cliPath(), {"measure", video, "--object", "60,50", "--from", "0", "--to", "298", "--json"},
                             dir.path());
        ASSERT_EQ(measure.status, 0) << measure.err;
        measured.push_back(parse(measure.out)["frames"].toArray());

        // The area is the simulator's place for the LED in this frame size: 160 - 12 = 148 and 120
        // / 2 - 4 = 56.
        CliRun led = run(cliPath(), {"led", video, "--area", "148,56", "--auto", "--json"}, dir.path());
        ASSERT_EQ(led.status, 0) << led.err;
        QJsonObject l = parse(led.out);
        EXPECT_EQ(l["TimeState"].toInt(), 2);
        corrected.push_back(l["frames"].toArray());
    }
    // The LED corrects every form alike: the AVI carries the SER's stamps, the FITS headers the
    // same clock's exposure ends.
    ASSERT_EQ(corrected.size(), 3u);
    for (std::size_t m = 1; m < corrected.size(); ++m) {
        ASSERT_EQ(corrected[m].size(), corrected[0].size());
        double worst = 0;
        for (int k = 0; k < corrected[0].size(); ++k)
            worst = std::max(worst, std::fabs(corrected[m][k].toObject()["exposureEndTime"].toDouble() -
                                              corrected[0][k].toObject()["exposureEndTime"].toDouble()) /
                                        1e4);
        // The AVI, at index 2, has to give practically the same times as the SER file, while the
        // FITS set may differ by up to 0.2 ms.
        EXPECT_LT(worst, m == 2 ? 1e-9 : 0.2) << forms[m].format << ": largest difference from SER, ms";
    }
    // The pixels are the same in every form, so is the light measured.
    ASSERT_EQ(measured.size(), 3u);
    // The signals are compared for exact equality, not within a tolerance. That works because the
    // same pixel values pass through the same calculation, and it would fail if one of the formats
    // changed even a single pixel in an aperture.
    for (std::size_t m = 1; m < measured.size(); ++m) {
        ASSERT_EQ(measured[m].size(), measured[0].size());
        for (int k = 0; k < measured[0].size(); ++k)
            EXPECT_EQ(objectOn(measured[m][k].toObject(), 1)["netSignal"].toDouble(),
                      objectOn(measured[0][k].toObject(), 1)["netSignal"].toDouble())
                << forms[m].format << " frame " << k;
    }
}

TEST(CliFormatsTest, AnExactlyTimedFitsSetNeedsNoLedCorrection) {
    TempDir dir;
    ASSERT_EQ(run(cliPath(),
                  {"simulate", (dir / "x.fits").string(), "--format", "fits", "--fits-date-ob2", "--width", "40",
                   "--height", "30", "--frames", "20", "--no-led", "--star", "20,15,100,2", "--clock-offset", "0",
                   "--jitter", "0"},
                  dir.path())
                  .status,
              0);
    // The command is given neither an area nor --auto, and the recording has no LED at all, yet
    // the times must count as corrected. The simulated clock offset and jitter are set to 0, so
    // the headers can be held directly against the truth.
    CliRun led = run(cliPath(), {"led", (dir / "x_00001.fits").string(), "--json"}, dir.path());
    ASSERT_EQ(led.status, 0) << led.err;
    QJsonObject l = parse(led.out);
    EXPECT_EQ(l["TimeState"].toInt(), 2);
    QJsonArray frames = l["frames"].toArray();
    QJsonArray truth = QJsonDocument::fromJson(QByteArray::fromStdString(test::readBytes(dir / "x.truth.json")))
                           .object()["frames"]
                           .toArray();
    ASSERT_EQ(frames.size(), 20);
    for (int k = 0; k < frames.size(); ++k) {
        // The headers hold the exposures to the 100 ns tick, rounded where the truth is cut.
        EXPECT_NEAR(frames[k].toObject()["exposureEndTime"].toDouble(),
                    truth[k].toObject()["exposureEnd"].toDouble(), 1.0);
        EXPECT_NEAR(frames[k].toObject()["exposureStartTime"].toDouble(),
                    truth[k].toObject()["exposureStart"].toDouble(), 1.0);
    }

    // A member name that does not follow the numbering is not opened, and says why.
    std::filesystem::copy_file(dir / "x_00001.fits", dir / "single.fits");
    CliRun refused = run(cliPath(), {"info", (dir / "single.fits").string()}, dir.path());
    EXPECT_EQ(refused.status, 2);
    // The copy is a good FITS file; just its name, without a number, stands in the way. The
    // message must therefore speak of the numbered set.
    EXPECT_NE(refused.err.find("numbered FITS set"), std::string::npos) << refused.err;
}

} // namespace
} // namespace orv

namespace orv {
namespace {

// The frame of the file whose exposure holds the instant `ticks`.
TEST(CliReduceTest, TimesBothEventsOfASimulatedOccultationAndListsThem) {
    // Takes a simulated occultation through the whole reduction, from the LED correction to the
    // fit of both events, and compares the fitted times with the true ones. A second run then
    // repeats the first event with a prediction in place of the default geometry.
    TempDir dir;
    ASSERT_EQ(run(cliPath(),
                  {"simulate", (dir / "occ.ser").string(), "--width", "200", "--height", "150", "--frames", "400",
                   "--star", "80.3,70.2,150,2.2", "--seed", "7"},
                  dir.path())
                  .status,
              0);
    const QJsonObject truth =
        QJsonDocument::fromJson(QByteArray::fromStdString(test::readBytes(dir / "occ.truth.json"))).object();
    const QJsonArray truthFrames = truth["frames"].toArray();
    const double d = truth["disappearance"].toObject()["ticks"].toDouble();
    const double r = truth["reappearance"].toObject()["ticks"].toDouble();
    // The frame is the last one whose exposure begins at or before the event. In practice this
    // stands for the user's click on the graph, so the fit starts from the right frame and has to
    // find the time within it.
    const int dFrame = frameHolding(truthFrames, d), rFrame = frameHolding(truthFrames, r);

    // The options are worked through in order: each --event-frame chooses and fits an event, and
    // the --add behind it puts that event into the results list. This is why --add appears twice.
    CliRun reduced = run(cliPath(),
                         {"reduce", (dir / "occ.ser").string(), "--object", "80,70", "--led-auto", "--event-frame",
                          std::to_string(dFrame), "--add", "--event-frame", std::to_string(rFrame), "--add",
                          "--graph", (dir / "fit.png").string(), "--json"},
                         dir.path());
    ASSERT_EQ(reduced.status, 0) << reduced.err;
    const QJsonObject o = parse(reduced.out);
    EXPECT_TRUE(o["defaultModelGeometry"].toBool());
    const QJsonArray events = o["events"].toArray();
    ASSERT_EQ(events.size(), 2);
    const double truths[] = {d, r};
    for (int k = 0; k < 2; ++k) {
        const QJsonObject e = events[k].toObject();
        SCOPED_TRACE(k);
        EXPECT_EQ(e["kind"].toString(), k == 0 ? "D" : "R");
        ASSERT_TRUE(e["fitted"].toBool());
        // A positive value means that the fit came out late. The allowance below grows with the
        // error the tool itself states, so that figure is under test as well as the time.
        const double offMs = (e["eventTime"].toDouble() - truths[k]) / 1e4;
        // The fit's own error, and about a millisecond of LED correction.
        EXPECT_LT(std::fabs(offMs), 3 * e["errorMs"].toDouble() + 1.0) << "fitted minus true, ms";
        EXPECT_EQ(e["rows"].toArray().size(), 2);
        EXPECT_EQ(e["rows"].toArray()[0].toArray().size(), 14);
        EXPECT_EQ(e["levels"].toObject()["preCount"].toInt(), 20);
        EXPECT_EQ(e["fitRanges"].toObject()["fitEnd"].toInt(), 20);
        EXPECT_EQ(e["model"].toObject()["temperature"].toInt(), 5778);
        // The point star of the model is the simulator's: the edge fits.
        const QJsonObject test = e["modelFit"].toObject();
        EXPECT_GE(test["dof"].toInt(), 6);
        EXPECT_GT(test["probability"].toDouble(), 0.01);
        EXPECT_TRUE(test["fits"].toBool());
        // chi-square within 2000 shifts of the best, the best the smallest of them.
        const QJsonArray chi2 = e["chi2ByShift"].toArray();
        ASSERT_GT(chi2.size(), 2000);
        const int best = e["bestShift"].toInt();
        // The starting values make a gap show up: if the best shift were not among the pairs, its
        // value would stay 0 and differ from the smallest chi-square found. Each pair holds the
        // shift first and the chi-square second.
        double bestValue = 0, least = 1e300;
        for (const auto& pair : chi2) {
            const QJsonArray p = pair.toArray();
            if (p[0].toInt() == best) bestValue = p[1].toDouble();
            least = std::min(least, p[1].toDouble());
        }
        EXPECT_EQ(bestValue, least);
    }
    const QJsonArray list = o["resultsList"].toArray();
    ASSERT_EQ(list.size(), 2);
    // The names count each kind for itself, so the reappearance is R1 although it is the second
    // entry.
    EXPECT_EQ(list[0].toArray()[0].toString(), "D1");
    EXPECT_EQ(list[1].toArray()[0].toString(), "R1");
    EXPECT_EQ(o["frames"].toArray().size(), 400);
    EXPECT_FALSE(QImage(QString::fromStdString((dir / "fit.png").string())).isNull());

    // With a prediction the identified event's distance and velocity build the model.
    const fs::path prediction = test::dataFile("predictions/three-events.xml");
    // This run asks for no LED correction and adds nothing to the list. It is about the geometry
    // alone: with event 1 of the sample chosen, the flag for the default geometry must go out and
    // the fit must still succeed.
    CliRun identified = run(cliPath(),
                            {"reduce", (dir / "occ.ser").string(), "--object", "80,70", "--prediction",
                             prediction.string(), "--event", "1", "--event-frame", std::to_string(dFrame),
                             "--json"},
                            dir.path());
    ASSERT_EQ(identified.status, 0) << identified.err;
    const QJsonObject i = parse(identified.out);
    EXPECT_FALSE(i["defaultModelGeometry"].toBool());
    const QJsonObject model = i["events"].toArray()[0].toObject()["model"].toObject();
    EXPECT_GT(model["distance"].toDouble(), 0);
    EXPECT_NE(model["distance"].toDouble(), 3e8);
    EXPECT_TRUE(i["events"].toArray()[0].toObject()["fitted"].toBool());

    // Usage errors are refused before anything is opened.
    EXPECT_EQ(run(cliPath(), {"reduce", (dir / "occ.ser").string(), "--object", "80,70"}, dir.path()).status, 1);
    EXPECT_EQ(run(cliPath(),
                  {"reduce", (dir / "occ.ser").string(), "--object", "80,70", "--event-frame", "100", "--auto-fit",
                   "sideways"},
                  dir.path())
                  .status,
              1);
}

// The draws of the error bars, the model test and the false alarm run on any number of threads
// with the same figures: every field of reduce --json is the same on one thread and on three, on
// the demo (made as scripts/run-demo makes it) and on the edge of a 1.2 mas star, which the point
// model does not fit, so the draws' truths take every colour and the disks the edge allows.
TEST(CliReduceTest, OneThreadAndThreeGiveTheSameResults) {
    TempDir dir;
    const std::string demo = (dir / "demo.ser").string();
    // Apart from the dropped frames this recording is made with the simulator's defaults. One drop
    // is a single frame and the other a range written with a dash, so both notations are in use.
    ASSERT_EQ(run(cliPath(), {"simulate", demo, "--drop-frames", "233", "--drop-frames", "412-414"}, dir.path()).status,
              0);
    const std::vector<std::string> demoReduce = {
        "reduce",        demo,      "--object", "320,240", "--object", "420,200", "--led-auto", "--prediction",
        test::sourceFile("share/demo.prediction.xml").string(), "--event-frame", "274", "--add", "--event-frame",
        "323",           "--add",   "--json"};
    const std::string disk = (dir / "disk.ser").string();
    ASSERT_EQ(run(cliPath(),
                  {"simulate", disk, "--width", "160", "--height", "120", "--frames", "300", "--fps", "25", "--star",
                   "60.3,50.2,150,2.2", "--distance", "1.5e8", "--velocity", "5", "--star-diameter", "1.2", "--seed",
                   "3"},
                  dir.path())
                  .status,
              0);
    const QJsonObject truth =
        QJsonDocument::fromJson(QByteArray::fromStdString(test::readBytes(dir / "disk.truth.json"))).object();
    const int dFrame = frameHolding(truth["frames"].toArray(), truth["disappearance"].toObject()["ticks"].toDouble());
    const std::vector<std::string> diskReduce = {"reduce", disk, "--object", "60,50", "--led-auto", "--event-frame",
                                                 std::to_string(dFrame), "--json"};
    // The loop runs over the addresses of the two lists, which lets the body recognise the disk
    // case further down by comparing pointers instead of contents.
    for (const auto* words : {&demoReduce, &diskReduce}) {
        // Appends the thread count to a copy of the arguments, so the two runs differ in nothing
        // else.
        const auto on = [&](const char* threads) {
            std::vector<std::string> args = *words;
            args.insert(args.end(), {"--threads", threads});
            return run(cliPath(), args, dir.path());
        };
        const CliRun one = on("1"), three = on("3");
        ASSERT_EQ(one.status, 0) << one.err;
        ASSERT_EQ(three.status, 0) << three.err;
        // The complete output is compared as text, so a difference in the last printed digit of
        // one field is enough to fail.
        EXPECT_EQ(one.out, three.out);
        const QJsonArray events = parse(one.out)["events"].toArray();
        ASSERT_FALSE(events.isEmpty());
        for (const auto& e : events) {
            // The counts show that the draws really took place. Without them two runs that had
            // skipped the simulation would agree as well and prove nothing.
            EXPECT_EQ(e.toObject()["simulatedErrorMs"].toObject()["draws"].toInt(), 1000);
            EXPECT_EQ(e.toObject()["modelFit"].toObject()["draws"].toInt(), 500);
            EXPECT_EQ(e.toObject()["falsePositiveDraws"].toInt(), 1000);
        }
        if (words == &diskReduce) {
            const QJsonObject bars = events[0].toObject()["simulatedErrorMs"].toObject();
            // The disk of 1.2 mas must be rejected by the point model. That makes the error bars
            // consider stars of more than one size and colour, here five colours and diameters
            // above 0.5 mas.
            EXPECT_FALSE(events[0].toObject()["modelFit"].toObject()["fits"].toBool());
            EXPECT_GT(bars["largestDiameterMas"].toDouble(), 0.5);
            EXPECT_EQ(bars["colours"].toInt(), 5);
        }
    }
    // Zero, a negative number, a word and a count that is far too large must be refused as usage
    // errors.
    for (const char* bad : {"0", "-1", "two", "100000"})
        EXPECT_EQ(run(cliPath(), {"reduce", disk, "--object", "60,50", "--event-frame", "100", "--threads", bad},
                      dir.path())
                      .status,
                  1)
            << bad;
}

} // namespace
} // namespace orv

namespace orv {
namespace {

// A run saved by reduce is taken up again by reduce --load without measuring: the same fits, the
// same list; info reads the file; a damaged file is refused with one line.
TEST(CliResultFileTest, ReduceSavesTheRunAndLoadTakesItUpAgain) {
    TempDir dir;
    ASSERT_EQ(run(cliPath(),
                  {"simulate", (dir / "occ.ser").string(), "--width", "64", "--height", "48", "--frames", "90",
                   "--star", "16,24,150,1.5", "--star", "32,34,200,1.5", "--disappear", "+1.2", "--reappear",
                   "+1.9", "--seed", "7"},
                  dir.path())
                  .status,
              0);
    const QJsonObject truth =
        QJsonDocument::fromJson(QByteArray::fromStdString(test::readBytes(dir / "occ.truth.json"))).object();
    const int dFrame = frameHolding(truth["frames"].toArray(), truth["disappearance"].toObject()["ticks"].toDouble());
    const std::string ovx = (dir / "run.ovx").string();

    // measure makes no LED correction, so there is nothing to save yet.
    CliRun early = run(cliPath(), {"measure", (dir / "occ.ser").string(), "--object", "16,24", "--save", ovx},
                       dir.path());
    EXPECT_EQ(early.status, 2);
    // The text is compared to the last character, including its unusual brackets and the blank
    // before the line feed. Nothing may be written in this case, which the next check confirms.
    EXPECT_EQ(early.err, "orvanta-cli: This function required [LED Time correction[ and [light measurement] \n");
    EXPECT_FALSE(fs::exists(ovx));

    // --save stands before --event-frame here, yet the file is expected below to contain dFrame as
    // its event frame. The saving therefore has to take place after the event has been handled,
    // not when the option is met.
    CliRun measured = run(cliPath(),
                          {"reduce", (dir / "occ.ser").string(), "--object", "16,24", "--object", "32,34",
                           "--led-auto", "--save", ovx, "--event-frame", std::to_string(dFrame), "--add", "--json"},
                          dir.path());
    ASSERT_EQ(measured.status, 0) << measured.err;
    // No objects and no LED options are given: the measurements and corrected times have to come
    // from the file. The event is chosen and added again so that the fit is repeated on them.
    CliRun loaded =
        run(cliPath(), {"reduce", "--load", ovx, "--event-frame", std::to_string(dFrame), "--add", "--json"}, dir.path());
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    const QJsonObject m = parse(measured.out), l = parse(loaded.out);
    EXPECT_EQ(l["frames"], m["frames"]);
    EXPECT_EQ(l["resultsList"], m["resultsList"]);
    const QJsonObject me = m["events"].toArray()[0].toObject(), le = l["events"].toArray()[0].toObject();
    // This must hold before the comparisons below mean anything, since two runs without a fit
    // would also have equal, empty event times.
    ASSERT_TRUE(me["fitted"].toBool());
    EXPECT_EQ(le["eventTime"], me["eventTime"]);
    EXPECT_EQ(le["levels"], me["levels"]);
    EXPECT_EQ(le["controls"], me["controls"]);

    CliRun info = run(cliPath(), {"info", ovx, "--json"}, dir.path());
    ASSERT_EQ(info.status, 0) << info.err;
    const QJsonObject i = parse(info.out);
    EXPECT_EQ(i["recordCount"].toInt(), 90);
    EXPECT_EQ(i["videoName"].toString(), "occ.ser");
    EXPECT_EQ(i["runStart"].toInt(), 0);
    EXPECT_EQ(i["runEnd"].toInt(), 89);
    EXPECT_EQ(i["eventFrame"].toInt(), dFrame);
    EXPECT_EQ(i["TimeState"].toInt(), 2);
    // The time stored for the event frame must be the reference time from which the fit counted,
    // without a difference, so the file can hold the full value.
    EXPECT_EQ(i["eventFrameTime"].toDouble(), me["referenceTime"].toDouble());
    const QJsonArray records = i["records"].toArray();
    ASSERT_EQ(records.size(), 90);
    const QJsonArray frames = m["frames"].toArray();
    // One record belongs to one frame, in the same order. The light and the middle of the exposure
    // are compared as they stand in the JSON, so nothing may be rounded on the way into the file
    // and back.
    for (int k = 0; k < 90; ++k) {
        EXPECT_EQ(records[k].toObject()["netSignal"], frames[k].toObject()["netSignal"]) << k;
        EXPECT_EQ(records[k].toObject()["exposureMidTime"], frames[k].toObject()["exposureMidTime"]) << k;
    }
    CliRun text = run(cliPath(), {"info", ovx}, dir.path());
    EXPECT_NE(text.out.find("videoName: occ.ser\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("TimeState: Corrected\n"), std::string::npos) << text.out;

    // Saved again after loading (without a new event click) the file comes out the same.
    const std::string again = (dir / "again.ovx").string(), third = (dir / "third.ovx").string();
    // The comparison is made between the second and the third file. The first was saved with an
    // event chosen, and loading it without one may change what the next file says about the event.
    ASSERT_EQ(run(cliPath(), {"reduce", "--load", ovx, "--save", again}, dir.path()).status, 0);
    ASSERT_EQ(run(cliPath(), {"reduce", "--load", again, "--save", third}, dir.path()).status, 0);
    EXPECT_EQ(test::readBytes(third), test::readBytes(again));

    // A damaged file: one line on stderr, status 2, the file left as it is.
    const std::string whole = test::readBytes(ovx);
    // Cutting the last 1000 bytes leaves the beginning intact, so the damage has to be noticed
    // from the length. Both commands that read such a file are tried.
    test::writeBytes(dir / "cut.ovx", whole.substr(0, whole.size() - 1000));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"reduce", "--load", (dir / "cut.ovx").string(), "--json"},
          std::vector<std::string>{"info", (dir / "cut.ovx").string(), "--json"}}) {
        CliRun refused = run(cliPath(), args, dir.path());
        EXPECT_EQ(refused.status, 2) << args[0];
        EXPECT_TRUE(refused.out.empty()) << args[0];
        EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
        EXPECT_NE(refused.err.find("not a usable measurement result file"), std::string::npos) << refused.err;
    }
    EXPECT_EQ(test::readBytes(dir / "cut.ovx").size(), whole.size() - 1000);
    // Measuring options do not go with --load.
    EXPECT_EQ(run(cliPath(), {"reduce", "--load", ovx, "--object", "16,24"}, dir.path()).status, 1);
}

// The frame lines of a light curve for the timing programs: everything after its column line.
std::string timingFrameLines(const std::string& csv) {
    // The match begins at the line break before the column line. The second search starts two
    // characters later, behind that break; otherwise it would find the same break again and return
    // the column line with the frames. Without a column line the result is empty, so a caller
    // comparing two results should first make sure that one is not.
    const std::size_t header = csv.find("\r\nFrameNum,timeInfo,");
    if (header == std::string::npos) return {};
    return csv.substr(csv.find("\r\n", header + 2) + 2);
}

TEST(CliLightCurveTest, MeasureAndReduceWriteTheLightCurveWithTheTimesTheyHave) {
    TempDir dir;
    ASSERT_EQ(run(cliPath(),
                  {"simulate", (dir / "occ.ser").string(), "--width", "64", "--height", "48", "--frames", "90",
                   "--star", "16,24,150,1.5", "--star", "32,34,200,1.5", "--seed", "7"},
                  dir.path())
                  .status,
              0);
    const std::string video = (dir / "occ.ser").string();
    const auto has = [](const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    };

    // measure makes no LED correction: the stamps' own times, said so.
    CliRun measured = run(cliPath(), {"measure", video, "--object", "16,24", "--export-lightcurve",
                                      (dir / "stamps.csv").string()},
                          dir.path());
    ASSERT_EQ(measured.status, 0) << measured.err;
    const std::string stamps = test::readBytes(dir / "stamps.csv");
    EXPECT_TRUE(has(stamps, "\r\n# Time base: the video's own time stamps; no LED correction was made")) << stamps;
    // The run measures the frame it starts on, so the curve begins there.
    EXPECT_TRUE(has(stamps, "\r\nFrameNum,timeInfo,signal-target\r\n0,[")) << stamps;

    // reduce corrects the times first; no event is needed to write the curve.
    CliRun reduced = run(cliPath(),
                         {"reduce", video, "--object", "16,24", "--object", "32,34", "--led-auto", "--save",
                          (dir / "run.ovx").string(), "--export-lightcurve", (dir / "utc.csv").string()},
                         dir.path());
    ASSERT_EQ(reduced.status, 0) << reduced.err;
    const std::string utc = test::readBytes(dir / "utc.csv");
    EXPECT_TRUE(has(utc, "\r\n# Time base: UTC, LED-corrected (")) << utc;
    EXPECT_TRUE(has(utc, "); timeBaseMs ")) << utc;
    // The second object is the base star and adds a column of its own. The line before says that
    // the times are UTC and gives the size of their uncertainty, which the loaded run below
    // cannot.
    EXPECT_TRUE(has(utc, "\r\nFrameNum,timeInfo,signal-target,signal-base\r\n")) << utc;
    EXPECT_NE(timingFrameLines(utc), timingFrameLines(stamps));

    // The same run loaded from its file gives the same frames; the lines behind the correction
    // are not kept in the file, so its uncertainty is said to be unknown.
    CliRun loaded = run(cliPath(), {"reduce", "--load", (dir / "run.ovx").string(), "--export-lightcurve",
                                    (dir / "loaded.csv").string()},
                        dir.path());
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    const std::string again = test::readBytes(dir / "loaded.csv");
    // Guards the comparison that follows: two files without a column line would both give an empty
    // text and count as equal.
    EXPECT_FALSE(timingFrameLines(utc).empty());
    EXPECT_EQ(timingFrameLines(again), timingFrameLines(utc));
    EXPECT_TRUE(has(again, "timeBaseMs not known")) << again;

    // A file that cannot be written: one line on stderr, status 2.
    CliRun refused = run(cliPath(), {"measure", video, "--object", "16,24", "--export-lightcurve",
                                     (dir / "no-such-folder" / "x.csv").string()},
                         dir.path());
    // The folder does not exist and the tool is not expected to make it. The measurement itself
    // succeeds, so the failure to write the curve is what turns the status into 2.
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.err.starts_with("orvanta-cli: The light curve could not be saved.")) << refused.err;
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
}

} // namespace
} // namespace orv

namespace orv {
namespace {

// A copy of the tool in a folder of its own, with the table it reads beside it: the configuration
// it keeps beside itself is then this test's alone.
fs::path isolatedCli(const TempDir& dir) {
    // copy_file throws when its target exists, so this can be called once for each scratch folder.
    // The table is copied along because the program looks for it beside itself, and without a
    // share folder this copy keeps its configuration in the same place.
    const fs::path bin = dir / "bin";
    fs::create_directory(bin);
    for (const char* name : {"orvanta-cli", "CCDSpectralSensitivity.csv"})
        fs::copy_file(cliPath().parent_path() / name, bin / name);
    return bin / "orvanta-cli";
}

// The demo's event (its prediction is shipped with the program) on a small simulated recording.
struct SimulatedEvent {
    fs::path video;
    fs::path prediction;
    // Both numbers count frames from 0, as --event-frame does, and come from the simulator's truth
    // rather than from a measurement.
    int dFrame = 0;
    int rFrame = 0;
};

// Uses EXPECT and not ASSERT, because an ASSERT macro returns without a value and so cannot be
// used in a function that returns one. A failed simulation is therefore recorded here while the
// function carries on.
SimulatedEvent simulateDemoEvent(const TempDir& dir) {
    SimulatedEvent e;
    e.video = dir / "occ.ser";
    e.prediction = test::sourceFile("share/demo.prediction.xml");
    EXPECT_EQ(run(cliPath(),
                  {"simulate", e.video.string(), "--width", "200", "--height", "150", "--frames", "400", "--star",
                   "80.3,70.2,150,2.2", "--seed", "7"},
                  dir.path())
                  .status,
              0);
    const QJsonObject truth =
        QJsonDocument::fromJson(QByteArray::fromStdString(test::readBytes(dir / "occ.truth.json"))).object();
    const QJsonArray frames = truth["frames"].toArray();
    e.dFrame = frameHolding(frames, truth["disappearance"].toObject()["ticks"].toDouble());
    e.rFrame = frameHolding(frames, truth["reappearance"].toObject()["ticks"].toDouble());
    return e;
}

// Both events timed and added, then the reports made into `folder`.
CliRun reduceWithReports(const fs::path& cli, const TempDir& dir, const SimulatedEvent& e, const fs::path& folder,
                         const std::vector<std::string>& more = {}) {
    // The date is fixed through --today so that the reports do not change from day to day and can
    // be compared as text. Whatever is in more goes behind the common options.
    std::vector<std::string> args = {"reduce", e.video.string(), "--object", "80,70", "--led-auto", "--prediction",
                                     e.prediction.string(), "--event-frame", std::to_string(e.dFrame), "--add",
                                     "--event-frame", std::to_string(e.rFrame), "--add", "--report-dir",
                                     folder.string(), "--today", "2026-12-13", "--json"};
    args.insert(args.end(), more.begin(), more.end());
    return run(cli, args, dir.path());
}

// Splits at carriage return and line feed together, so a lone line feed stays inside its line and
// shows up in a comparison. "a\r\nb" gives two lines, and a line break at the very end adds no
// empty one, since the loop stops when the position reaches the size.
std::vector<std::string> textLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t end = std::min(text.find("\r\n", pos), text.size());
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// The whole line has to match, including leading and trailing blanks, which a search within the
// text would not notice.
bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// reduce --report-dir makes the five files of the report tab's buttons, with the choices given.
TEST(CliReportTest, ReduceWritesTheFiveReportFilesWithTheChoicesMade) {
    TempDir dir;
    const SimulatedEvent e = simulateDemoEvent(dir);
    const fs::path out = dir / "reports";
    // No observer is set up in this configuration.
    CliRun reduced = reduceWithReports(isolatedCli(dir), dir, e, out,
                                       {"--report-item", "time-keep=b NTP", "--report-item",
                                        "stability=2 Slight flickering", "--note", "2=c* Ring", "--remarks",
                                        "dew | fog & <wind>"});
    ASSERT_EQ(reduced.status, 0) << reduced.err;
    const QJsonObject o = parse(reduced.out);
    const QJsonObject report = o["report"].toObject();
    EXPECT_EQ(report["date"].toString(), "2026-12-13");
    EXPECT_EQ(report["lists"].toObject()["time-keep"].toString(), "b NTP");
    // The code is the first letter of the item chosen, so "b NTP" gives b. The same letter must
    // end the ID line of the XML report, as checked below.
    EXPECT_EQ(report["fields"].toObject()["timeKeepCode"].toString(), "b");
    EXPECT_EQ(report["fields"].toObject()["asteroidNameText"].toString(), "Demotrix");
    // The JSON returns the remark as it was typed. The changes needed for OCCULT's format are made
    // when the XML is written, so the two are checked separately.
    EXPECT_EQ(report["remarks"].toString(), "dew | fog & <wind>");
    const QJsonArray grid = report["grid"].toArray();
    ASSERT_EQ(grid.size(), 2);
    EXPECT_EQ(grid[0].toArray()[0].toString(), "D1");
    // The note 2=c* Ring belongs to the second row of the list, counted from 1, which is index 1
    // of the grid. The letter c is its code; the e-mail text leaves that letter out, as a later
    // check shows.
    EXPECT_EQ(grid[1].toArray()[6].toString(), "c* Ring");
    EXPECT_EQ(o["frames"].toArray()[0].toObject()["netSignals"].toArray().size(), 10);

    // The reports are made all the same, and the tool says what they lack, on stderr and in the JSON.
    const QJsonArray warnings = report["warnings"].toArray();
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_NE(warnings[0].toString().indexOf("no observer name"), -1);
    EXPECT_NE(warnings[1].toString().indexOf("no longitude, latitude and altitude of the site"), -1);
    // The error output must consist of these two warnings and nothing else, in the order in which
    // the JSON lists them.
    EXPECT_EQ(reduced.err, "orvanta-cli: warning: " + warnings[0].toString().toStdString() +
                               "\norvanta-cli: warning: " + warnings[1].toString().toStdString() + "\n");

    const QJsonArray files = report["files"].toArray();
    ASSERT_EQ(files.size(), 5);
    for (const auto& name : files) {
        const std::string text = test::readBytes(out / name.toString().toStdString());
        ASSERT_FALSE(text.empty()) << name.toString().toStdString();
        EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF") << "no byte-order mark";
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
        // Equal numbers of carriage returns and line feeds, together with the ending tested above,
        // show that the lines end in both characters throughout.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'));
    }
    // Without an observer the name's observer part is only the "_" in front of it.
    EXPECT_EQ(files[2].toString().toStdString(), "(99942)_20240305_123450__.dat");

    const std::string xml = test::readBytes(out / "report.xml");
    // The reader is run to the end of the document, because an XML error appears only when the
    // reader gets to it. Afterwards hasError tells whether the report is well formed.
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    while (!reader.atEnd()) reader.readNext();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    // The remark lost its "|", which became "/", as that character separates the fields here, and
    // its markup characters were escaped. The 2 in front is the code of the stability item chosen.
    EXPECT_NE(xml.find("<Conditions>2| |||dew / fog &amp; &lt;wind&gt;</Conditions>\r\n"), std::string::npos) << xml;
    EXPECT_NE(xml.find("|a|b</ID>\r\n"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<LastEdited>2026|12|13</LastEdited>"), std::string::npos);
    const std::string mail = test::readBytes(out / "email.txt");
    EXPECT_NE(mail.find("\r\n[Event time]  D: 12h34m"), std::string::npos) << mail;
    EXPECT_NE(mail.find("\r\n              R: 12h34m"), std::string::npos) << mail;
    EXPECT_NE(mail.find(" * Ring\r\n"), std::string::npos) << "the note without its code letter";
    const std::string csv = test::readBytes(out / "lightcurve.csv");
    // The first line holds the number of frames, 400, twice. Ten characters include the line
    // ending.
    EXPECT_EQ(csv.substr(0, 10), "400  400\r\n");
    // Without --report-dir the report options are a usage error.
    EXPECT_EQ(run(cliPath(), {"reduce", e.video.string(), "--object", "80,70", "--event-frame", "100",
                              "--remarks", "x"},
                  dir.path())
                  .status,
              1);
}

// The observer, site and equipment kept in the configuration reach every report made on the
// command line, whether the file was written by the window or through config --set; the markup
// characters typed into them are escaped and the "|" that separates OCCULT's fields is not let in.
TEST(CliReportTest, TheConfiguredObserverSiteAndEquipmentReachTheReports) {
    TempDir dir;
    const SimulatedEvent e = simulateDemoEvent(dir);
    const fs::path cli = isolatedCli(dir);
    const fs::path configFile = cli.parent_path() / "OrvConfig.txt";

    // The file as the window's store buttons leave it.
    ASSERT_EQ(run(cli, {"config"}, dir.path()).status, 0);
    std::string config = test::readBytes(configFile);
    // Each key is paired with the text that the window would have stored. The family name holds a
    // "|" and the city holds "&" and angle brackets, the characters that each report has to treat
    // in its own way.
    const std::pair<const char*, const char*> stored[] = {
        {"[First ] ", "Ann"},          {"[Middle] ", "Q"},         {"[Last  ] ", "Lee|Smith"},
        {"[City      ] ", "Bray & <Greystones>"}, {"[Prefecture] ", "Wicklow"}, {"[Country   ] ", "IE"},
        {"[LongDeg   ] ", "-009"},     {"[LongMin   ] ", "59"},    {"[LongSec   ] ", "7.5"},
        {"[LatDeg    ] ", "+48"},      {"[LatMin    ] ", "24"},    {"[LatSec    ] ", "1.2"},
        {"[Altitude  ] ", "478"},      {"[Geodetic  ] ", "WGS84"}, {"[TeleID  ] ", "2"},
        {"[Tube    ] ", "Newtonian"},  {"[Aperture] ", "28"},      {"[FNumber ] ", "4.5"},
        {"[GPSID   ] ", "3"},          {"[GPSModel] ", "QHY174GPS"},
    };
    for (const auto& [key, value] : stored) {
        // The line searched for ends directly after the key's blank, so it matches just while the
        // setting is empty. A misspelt key, or one that already has a value, stops the test here
        // instead of being skipped.
        const std::string line = std::string("  ") + key + "\r\n";
        ASSERT_NE(config.find(line), std::string::npos) << key;
        config.replace(config.find(line), line.size(), std::string("  ") + key + value + "\r\n");
    }
    test::writeBytes(configFile, config);

    const fs::path byWindow = dir / "by-window";
    CliRun reduced = reduceWithReports(cli, dir, e, byWindow, {"--save", (dir / "run.ovx").string()});
    ASSERT_EQ(reduced.status, 0) << reduced.err;
    // An empty error output is the counterpart of the test above: with observer and site known
    // there is nothing left to warn about.
    EXPECT_EQ(reduced.err, "");
    const QJsonObject report = parse(reduced.out)["report"].toObject();
    EXPECT_TRUE(report["warnings"].toArray().isEmpty());

    // The line in full as OCCULT's format wants it: the "|" in the name has become "/", the city
    // is escaped, and the seconds of longitude and latitude are padded to 07.5 and 01.2.
    const std::string id =
        "        <ID>1|Ann Q Lee/Smith||0|Bray &amp; &lt;Greystones&gt;, Wicklow|IE|-009 59 07.5|+48 24 01.2|478| "
        "|28|2|a|a</ID>";
    const std::string xml = test::readBytes(byWindow / "report.xml");
    const auto xmlLines = textLines(xml);
    EXPECT_TRUE(hasLine(xmlLines, id)) << xml;
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    while (!reader.atEnd()) reader.readNext();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    // As many fields as in OCCULT's own report.
    const std::string genuine = test::readBytes(test::dataFile("reports/observation-report-2.15.xml"));
    // Counts the separators between the opening and closing ID tags. Both tags have to be in the
    // text, as the positions found are used without a check. The sample report sets the number of
    // fields that a reader of this format expects.
    const auto idFields = [](std::string_view text) {
        const auto at = text.find("<ID>");
        return std::count(text.begin() + at, text.begin() + text.find("</ID>", at), '|');
    };
    EXPECT_EQ(idFields(id), idFields(genuine));

    const std::string mail = test::readBytes(byWindow / "email.txt");
    const auto mailLines = textLines(mail);
    // The entries must share one type for the braced list to work, so the string id is passed as a
    // C string among the literals. The mail is plain text: it keeps the "|" and the angle brackets
    // in its own lines, while the ID line appears in its XML form.
    for (const std::string line :
         {"[Observer  ]  1: Ann Q Lee|Smith  2: ", "[Location  ]  Bray & <Greystones>, Wicklow, IE",
          "[Longitude ]  009o59'07.5\"  W", "[Latitude  ]   48o24'01.2\"  N", "[Altitude  ]  478m",
          "[Datum     ]  WGS84", "[Telescope ]  Aperture: 28cm   Type: Newtonian   F=4.5",
          "[Time keep ]  a GPS  ;  Model: QHY174GPS", id.c_str(),
          "(99942)_20240305_123450_Ann_Q Lee_Smith.dat"})
        EXPECT_TRUE(hasLine(mailLines, line)) << line << "\n" << mail;
    // In the file name the "|" becomes "_", as it also serves as the separator between the parts.
    // The blank between the middle and family names is kept.
    EXPECT_EQ(report["files"].toArray()[2].toString().toStdString(), "(99942)_20240305_123450_Ann_Q Lee_Smith.dat");
    const auto dat = textLines(test::readBytes(byWindow / "(99942)_20240305_123450_Ann_Q Lee_Smith.dat"));
    ASSERT_GE(dat.size(), 3u);
    // This file uses colons between its fields, so the "|" in the name may stay, and the seconds
    // are written without padding: 7.5, not 07.5.
    EXPECT_EQ(dat[2], "Observer: -009:59:7.5: +48:24:1.2: 478: Ann Q Lee|Smith");

    // A run taken up again reports the same observer: the loading opens the identification window,
    // whose Apply takes the boxes.
    CliRun loaded = run(cli,
                        {"reduce", "--load", (dir / "run.ovx").string(), "--event-frame", std::to_string(e.dFrame),
                         "--add", "--event-frame", std::to_string(e.rFrame), "--add", "--report-dir",
                         (dir / "loaded").string()},
                        dir.path());
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    EXPECT_TRUE(hasLine(textLines(test::readBytes(dir / "loaded" / "report.xml")), id));

    // The same settings through the command line, some of them in other forms, give the same reports.
    fs::remove(configFile);
    CliRun set = run(cli,
                     {"config", "--set", "observer.first=Ann", "observer.middle=Q", "observer.last=Lee|Smith",
                      "site.city=Bray & <Greystones>", "site.state=Wicklow", "site.country=IE",
                      "site.longitude=-9.985417", "site.latitude=48 24 1.25", "site.altitude=478",
                      "equipment.type=newtonian", "equipment.aperture=28", "equipment.fnumber=4.5",
                      "equipment.gps=QHY174GPS", "--json"},
                     dir.path());
    ASSERT_EQ(set.status, 0) << set.err;
    const QJsonObject settings = parse(set.out)["settings"].toObject();
    EXPECT_EQ(settings["observer.last"].toString(), "Lee|Smith");
    // The decimal degrees are turned into three parts: 0.985417 * 60 = 59.125 minutes, and 0.125 *
    // 60 = 7.5 seconds. The sign stays with the degrees. The latitude was given as 1.25 seconds
    // and is kept with one decimal, as 1.2.
    EXPECT_EQ(settings["site.longitude"].toString(), "-009 59 7.5");
    EXPECT_EQ(settings["site.latitude"].toString(), "+48 24 1.2");
    EXPECT_EQ(settings["equipment.type"].toString(), "Newtonian");
    // The datum was not among the settings given, so WGS84 must come from the newly created
    // configuration.
    EXPECT_EQ(settings["site.datum"].toString(), "WGS84");
    const fs::path bySet = dir / "by-set";
    CliRun again = reduceWithReports(cli, dir, e, bySet);
    ASSERT_EQ(again.status, 0) << again.err;
    // Equal bytes in both reports show that the two ways of entering the settings end in the same
    // stored values, including those typed in another form.
    for (const char* name : {"report.xml", "email.txt"})
        EXPECT_EQ(test::readBytes(bySet / name), test::readBytes(byWindow / name)) << name;
}

// At a whole frame rate the flash onsets are timed one by one; where every second begins between
// two exposures the command says so and exits 2, the times left as the stamps give them.
TEST(CliTest, LedAutoTimesAWholeFrameRateAndRefusesWhatCannotBeTimed) {
    TempDir dir;
    const std::string whole = (dir / "whole.ser").string();
    ASSERT_EQ(run(cliPath(),
                  {"simulate", whole, "--width", "160", "--height", "120", "--frames", "500", "--fps", "25",
                   "--star", "80.4,60.3,120,2.2", "--no-event"},
                  dir.path())
                  .status,
              0);
    CliRun led = run(cliPath(), {"led", whole, "--area", "148,56", "--auto", "--json"}, dir.path());
    ASSERT_EQ(led.status, 0) << led.err;
    QJsonObject o = parse(led.out);
    EXPECT_EQ(o["TimeState"].toInt(), 2);
    // The method is reported so that the test can tell that the onsets were timed singly. At
    // exactly 25 frames per second each second begins at the same point of an exposure.
    EXPECT_EQ(o["automatic"].toObject()["method"].toString(), "onsets");
    // The stated uncertainty has to be a real figure, above 0, and small enough to be useful. The
    // error actually made, measured on frame 250 in the middle of the recording, is held to the
    // same limit of half a millisecond.
    EXPECT_GT(o["timeBaseMs"].toDouble(), 0);
    EXPECT_LT(o["timeBaseMs"].toDouble(), 0.5);
    QJsonObject truth =
        QJsonDocument::fromJson(QByteArray::fromStdString(test::readBytes(dir / "whole.truth.json"))).object();
    const QJsonObject t = truth["frames"].toArray()[250].toObject();
    const QJsonObject f = o["frames"].toArray()[250].toObject();
    // The truth gives the start and end of an exposure, so its middle is formed here as their mean
    // before the difference is turned from ticks into milliseconds.
    const double midErrorMs =
        (f["exposureMidTime"].toDouble() - (t["exposureStart"].toDouble() + t["exposureEnd"].toDouble()) / 2) / 1e4;
    EXPECT_LT(std::fabs(midErrorMs), 0.5);

    // 20 ms exposures every 40 ms, each second beginning in the rest between two.
    const std::string gap = (dir / "gap.ser").string();
    // The first exposure starts at 50.13 s. Number 21 then runs from 50.97 to 50.99 and number 22
    // starts at 51.01, so the second begins 10 ms after one exposure and 10 ms before the next. As
    // 25 intervals make exactly one second, this repeats throughout the recording.
    ASSERT_EQ(run(cliPath(),
                  {"simulate", gap, "--width", "160", "--height", "120", "--frames", "500", "--fps", "25",
                   "--exposure", "20", "--start", "2024-03-05 12:34:50.13", "--star", "80.4,60.3,120,2.2",
                   "--no-event"},
                  dir.path())
                  .status,
              0);
    CliRun refused = run(cliPath(), {"led", gap, "--area", "148,56", "--auto"}, dir.path());
    EXPECT_EQ(refused.status, 2);
    // Two things must be said: that the times were left uncorrected, and the reason, that the
    // seconds begin between exposures. The reason matters because choosing another LED area would
    // not help here.
    EXPECT_NE(refused.err.find("not corrected"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("between two exposures"), std::string::npos) << refused.err;
}

} // namespace
} // namespace orv
