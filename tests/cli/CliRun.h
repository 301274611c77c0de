#pragma once

// Running orvanta-cli from the tests: its exit status, output and error output, and the JSON it prints.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "support/TestSupport.h"

namespace orv::clitest {

namespace fs = std::filesystem;

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline fs::path cliPath() {
    return fs::path(ORVANTA_CLI_PATH);
}

inline std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs the program with `args`; its error output goes to a file in `scratch`. With `cwd` the
// program runs in that folder.
inline CliRun run(const fs::path& program, const std::vector<std::string>& args, const fs::path& scratch,
           const fs::path& cwd = {}) {
    std::string cmd = cwd.empty() ? std::string() : "cd " + quoted(cwd.string()) + " && ";
    cmd += quoted(program.string());
    for (const auto& a : args) {
        cmd += ' ';
        cmd += quoted(a);
    }
    fs::path errFile = scratch / "stderr.txt";
    cmd += " 2>";
    cmd += quoted(errFile.string());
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

inline QJsonObject parse(const std::string& text) {
    auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    EXPECT_TRUE(doc.isObject()) << text;
    return doc.object();
}

// The frame whose exposure holds the instant `ticks`, by the simulator's truth.
inline int frameHolding(const QJsonArray& truthFrames, double ticks) {
    int e = 0;
    for (int i = 0; i < truthFrames.size(); ++i)
        if (truthFrames[i].toObject()["exposureStart"].toDouble() <= ticks) e = i;
    return e;
}

} // namespace orv::clitest
