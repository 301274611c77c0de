/*
 * Gives the tests temporary folders, environment variables that are put back at scope end, and
 * small files to read and write, including stamped SER videos. The two classes undo their effect
 * in their destructors. The file helpers throw on failure, so a test stops at the broken setup
 * step and not at a later, misleading check.
 */
#include "support/TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "video/SerWriter.h"

namespace orv::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() / ("orvanta-test-" + std::to_string(rd()));
        // A false result means the folder already exists, so a name clash leads to another draw
        // and never to sharing a folder that the destructor would then delete.
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    // With an error_code a failed removal does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

ScopedVariable::ScopedVariable(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before the variable is set, because setting it can invalidate the
    // pointer from getenv. The name is kept as a bare pointer and must outlive the object.
    if (const char* old = std::getenv(name)) old_ = old;
#if defined(_WIN32)
    _putenv_s(name, value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

ScopedVariable::~ScopedVariable() {
#if defined(_WIN32)
    // On Windows an empty value removes the variable, which restores one that was not set before.
    _putenv_s(name_, old_ ? old_->c_str() : "");
#else
    if (old_)
        ::setenv(name_, old_->c_str(), 1);
    else
        ::unsetenv(name_);
#endif
}

std::vector<std::int64_t> stampsEvery(int count, std::int64_t interval, std::int64_t first) {
    std::vector<std::int64_t> stamps;
    for (int i = 0; i < count; ++i) stamps.push_back(first + i * interval);
    return stamps;
}

void writeStampedSer(const fs::path& path, int width, int height, int depth,
                     const std::vector<std::int64_t>& stamps) {
    SerHeader h;
    h.fileId = "LUCAM-RECORDER";
    h.imageWidth = width;
    h.imageHeight = height;
    h.pixelDepthPerPlane = depth;
    h.frameCount = static_cast<std::int32_t>(stamps.size());
    h.instrument = "Test camera";
    SerWriter writer(path, h);
    std::vector<std::uint8_t> frame(writer.frameBytes());
    if (!writer.open()) throw std::runtime_error("cannot write " + path.string());
    for (auto stamp : stamps) {
        putFrameStamp(frame, stamp);
        if (!writer.appendFrame(frame)) throw std::runtime_error("cannot write " + path.string());
    }
    if (!writer.finish()) throw std::runtime_error("cannot write " + path.string());
}

void writeBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also sets the stream's fail state, so this check covers both opening and
    // writing.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path sourceFile(std::string_view relative) {
    return fs::path(ORV_SOURCE_DIR) / relative;
}

fs::path dataFile(std::string_view relative) {
    return sourceFile("tests/data") / relative;
}

} // namespace orv::test
