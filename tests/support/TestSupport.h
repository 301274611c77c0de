#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::test {

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Sets an environment variable for the life of the object and puts the old value back. For the
// program's own lookups that cannot be handed another environment (the window's start-up).
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// `count` stamps `interval` ticks apart from `first` (a present-day default).
std::vector<std::int64_t> stampsEvery(int count, std::int64_t interval,
                                      std::int64_t first = 638452388962500000);

// A SER video of `stamps.size()` frames, each stamped with its entry, the other samples zero.
void writeStampedSer(const std::filesystem::path& path, int width, int height, int depth,
                     const std::vector<std::int64_t>& stamps);

// A file of the repository by its path from the repository's top (the source folder this test was
// built from, whatever the working folder and however the compiler was given the sources).
std::filesystem::path sourceFile(std::string_view relative);
// A file of the repository's test data (tests/data), by its path below that folder.
std::filesystem::path dataFile(std::string_view relative);

void writeBytes(const std::filesystem::path& path, std::string_view bytes);
std::string readBytes(const std::filesystem::path& path);

} // namespace orv::test
