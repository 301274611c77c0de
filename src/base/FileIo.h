#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/Result.h"

namespace orv {

// Opens `path`, reads up to buffer.size() bytes starting at `offset`, closes it. Returns how many
// bytes were read: fewer than asked when the file ends first, and the rest of the buffer is left
// as it was. One open and one positioned read; no handle outlives the call.
Result<std::size_t> readFileAt(const std::filesystem::path& path, std::uint64_t offset,
                               std::span<std::uint8_t> buffer);

// A file opened for positioned reads for the length of one operation (a sweep over all frames),
// closed when the object goes away.
class FileReader {
public:
    explicit FileReader(std::filesystem::path path);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    Status open();
    // Up to buffer.size() bytes from `offset`; fewer when the file ends first.
    Result<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> buffer);

private:
    std::filesystem::path path_;
#if defined(__unix__) || defined(__APPLE__)
    int fd_ = -1;
#else
    std::FILE* file_ = nullptr;
#endif
};

// Size of a regular file in bytes.
Result<std::uint64_t> fileSize(const std::filesystem::path& path);

// The whole file, refused when it is larger than maxBytes.
Result<std::string> readWholeFile(const std::filesystem::path& path, std::uint64_t maxBytes);

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and renames it over
// `path`. When anything fails the previous file is untouched and the temporary file removed.
Status writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Streams a file into a temporary file beside its target and renames it over the target on
// commit(). Destroying the writer without a successful commit removes the temporary file, so the
// target is either the complete new file or the previous one.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::filesystem::path target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    Status open();
    Status write(std::string_view bytes);
    Status commit();

private:
    Status fail(const std::string& what, int err);
    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

// True when a new file can be created in `folder` (checked by creating and removing one).
bool isWritableFolder(const std::filesystem::path& folder);

// Folder of the running program's executable; `argv0` is the fallback where the platform cannot
// tell.
std::filesystem::path programFolder(const char* argv0);

// The folder a file lies in: its parent path, or the current folder "." for a bare file name.
std::filesystem::path folderOf(const std::filesystem::path& path);

// Text of a path for messages and output (UTF-8).
std::string pathText(const std::filesystem::path& path);

// The path in double quotes, for messages.
std::string quotedPath(const std::filesystem::path& path);

} // namespace orv
