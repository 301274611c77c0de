#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace orv::fuzz {

// A promise of the readers that the input broke: stop, so the input is kept as a finding.
inline void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "orvanta fuzz: %s\n", what);
    std::abort();
}

// A folder of the fuzzer's own for the files it hands to readers that take a path. It lies in
// memory (/dev/shm) where the system has it, so that thousands of small writes a second stay
// cheap, and it goes away when the fuzzer ends normally.
class ScratchFolder {
public:
    static const std::filesystem::path& path() {
        static ScratchFolder folder;
        return folder.path_;
    }

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    ScratchFolder() {
        std::error_code ec;
        std::filesystem::path base = "/dev/shm";
        if (!std::filesystem::is_directory(base, ec)) base = std::filesystem::temp_directory_path();
        std::string pattern = (base / "orvanta-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("orvanta fuzz: cannot create a scratch folder");
            std::abort();
        }
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

    std::filesystem::path path_;
};

// Writes the fuzzer's input as the file `name` in the scratch folder and returns its path. A
// failed write stops the run: fuzzing readers with files that are not what the input says would
// test nothing.
inline std::filesystem::path writeScratchFile(const std::string& name, const std::uint8_t* data,
                                              std::size_t size) {
    const std::filesystem::path path = ScratchFolder::path() / name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const bool written = file && (size == 0 || std::fwrite(data, 1, size, file) == size);
    if (!file || std::fclose(file) != 0 || !written) {
        std::perror(("orvanta fuzz: cannot write " + path.string()).c_str());
        std::abort();
    }
    return path;
}

} // namespace orv::fuzz
