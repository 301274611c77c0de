#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

#include "support/TestSupport.h"
#include "video/SerWriter.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

fs::path cliPath() {
    return fs::path(ORVANTA_CLI_PATH);
}

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

CliRun run(const fs::path& program, const std::vector<std::string>& args, const fs::path& scratch) {
    std::string cmd = quoted(program.string());
    for (const auto& a : args) cmd += " " + quoted(a);
    fs::path errFile = scratch / "stderr.txt";
    cmd += " 2>" + quoted(errFile.string());
    CliRun r;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
    int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = test::readBytes(errFile);
    return r;
}

QJsonObject parse(const std::string& text) {
    auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    EXPECT_TRUE(doc.isObject()) << text;
    return doc.object();
}

TEST(CliInfoTest, JsonHoldsHeaderSizesAndStampsExactly) {
    TempDir dir;
    SerHeader h;
    h.fileId = "LUCAM-RECORDER";
    h.imageWidth = 8;
    h.imageHeight = 2;
    h.pixelDepthPerPlane = 16;
    h.frameCount = 3;
    h.observer = std::string("Jos\xe9\0X", 6);
    h.startTimeLocal = 638452352962500001;
    h.startTimeUtc = 638452388962500000;
    SerWriter writer(dir / "v.ser", h);
    ASSERT_TRUE(writer.open());
    std::vector<std::uint8_t> frame(writer.frameBytes());
    const TickTime stamps[] = {638452388962500000, 638452388965836670, 638452388969173339};
    for (TickTime t : stamps) {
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
    EXPECT_EQ(o["frameBytes"].toInt(), 32);
    QJsonObject header = o["serHeader"].toObject();
    EXPECT_EQ(header["fileId"].toString(), "LUCAM-RECORDER");
    EXPECT_EQ(header["observer"].toString().size(), 40);
    EXPECT_EQ(header["observer"].toString().left(6), QString::fromUtf8("Jos\xc3\xa9") + QChar(0) + "X");
    EXPECT_EQ(header["pixelDepthPerPlane"].toInt(), 16);
    // 64-bit tick counts must come out exactly (doubles would lose the last digits).
    EXPECT_NE(r.out.find("\"startTimeLocal\":638452352962500001"), std::string::npos) << r.out;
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

TEST(CliInfoTest, ExitStatusTellsUsageFromUnusableInput) {
    TempDir dir;
    test::writeBytes(dir / "short.ser", "not a video");
    struct Case {
        std::vector<std::string> args;
        int status;
    };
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
        if (c.status == 2) {
            EXPECT_TRUE(r.out.empty());
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
}

TEST(CliSimulateTest, TheSameSeedGivesTheSameFileAndInfoReadsIt) {
    TempDir dir;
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
}

} // namespace
} // namespace orv

namespace orv {
namespace {

TEST(CliConfigTest, CreatesTheDefaultFileBesideTheProgramOnce) {
    TempDir dir;
    // The configuration lives beside the program, so run a copy of the tool from a scratch folder.
    fs::copy_file(cliPath(), dir / "orvanta-cli");
    fs::permissions(dir / "orvanta-cli", fs::perms::owner_all);

    CliRun r = run(dir / "orvanta-cli", {"config", "--json"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    QJsonObject o = parse(r.out);
    EXPECT_EQ(o["path"].toString().toStdString(), (dir / "OrvConfig.txt").string());
    QJsonArray lines = o["lines"].toArray();
    ASSERT_EQ(lines.size(), 37);
    EXPECT_EQ(lines[0].toString(), "[Observer]");
    EXPECT_EQ(lines[1].toString(), "  [First ] ");
    EXPECT_EQ(lines[36].toString(), "[/Graph] ");
    const std::string created = test::readBytes(dir / "OrvConfig.txt");
    EXPECT_EQ(created.substr(0, 12), "[Observer]\r\n");

    // An existing file is read, not replaced.
    std::string edited = created;
    edited.replace(edited.find("  [First ] "), 11, "  [First ] Ann");
    test::writeBytes(dir / "OrvConfig.txt", edited);
    r = run(dir / "orvanta-cli", {"config"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  [First ] Ann\n"), std::string::npos) << r.out;
    EXPECT_EQ(test::readBytes(dir / "OrvConfig.txt"), edited);
}

} // namespace
} // namespace orv
