/*
 * Reads files at given offsets and replaces them whole, reporting every failure as an error value
 * that names the path. The one-shot readers go through FileReader, and readWholeFile first asks
 * fileSize how much to allocate. Writing follows a fixed order: open a temporary file, write to
 * it, then commit, which flushes, closes and renames. A failure on that path ends in fail(), which
 * drops the temporary file and leaves the writer refusing further work.
 */
#include "base/FileIo.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
// The header picks fd_ or file_ with the same platform test, so the two conditions must change
// together.
#define ORV_POSIX_IO 1
#endif

namespace orv {

namespace fs = std::filesystem;

fs::path folderOf(const fs::path& path) {
    fs::path folder = path.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

std::string pathText(const fs::path& path) {
    // u8string() may hold char8_t rather than char, so the bytes are copied across one by one.
    auto u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

std::string quotedPath(const fs::path& path) {
    std::string text = "\"";
    text += pathText(path);
    text += '"';
    return text;
}

namespace {

Error openError(const fs::path& path, int err) {
    return makeError(ErrorKind::FileOpen,
                     "Cannot open \"" + pathText(path) + "\": " + std::generic_category().message(err));
}

// The counter keeps two names from this process apart even when the clock gives the same stamp.
// For "a.dat" the result looks like "a.dat.tmp512-0".
std::string temporaryNameFor(const fs::path& path) {
    static std::atomic<unsigned> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    return pathText(path.filename()) + ".tmp" +
           std::to_string(static_cast<unsigned long long>(stamp) % 1000000007ULL) + "-" +
           std::to_string(counter.fetch_add(1));
}

} // namespace

FileReader::FileReader(fs::path path) : path_(std::move(path)) {}

#ifdef ORV_POSIX_IO

FileReader::~FileReader() {
    if (fd_ >= 0) ::close(fd_);
}

Status FileReader::open() {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return openError(path_, errno);
    return {};
}

// Needs a successful open() first. pread leaves the file position alone, so calls do not depend on
// each other's order.
Result<std::size_t> FileReader::readAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
    std::size_t total = 0;
    while (total < buffer.size()) {
        // One call may deliver less than asked, so the next starts after what has arrived: with
        // 100 of 300 bytes read, it asks for 200 at offset + 100.
        ssize_t n =
            ::pread(fd_, buffer.data() + total, buffer.size() - total, static_cast<off_t>(offset + total));
        if (n < 0) {
            // A signal interrupted the call before any data came; that is no failure, so the same
            // read is repeated.
            if (errno == EINTR) continue;
            return makeError(ErrorKind::FileOpen, "Cannot read \"" + pathText(path_) +
                                                      "\": " + std::generic_category().message(errno));
        }
        // Zero bytes means end of file, and the short total tells the caller.
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
    }
    return total;
}

#else

FileReader::~FileReader() {
    if (file_) std::fclose(file_);
}

Status FileReader::open() {
    file_ = std::fopen(pathText(path_).c_str(), "rb");
    if (!file_) return openError(path_, errno);
    return {};
}

Result<std::size_t> FileReader::readAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return std::size_t{0};
    return std::fread(buffer.data(), 1, buffer.size(), file_);
}

#endif

Result<std::size_t> readFileAt(const fs::path& path, std::uint64_t offset, std::span<std::uint8_t> buffer) {
    FileReader reader(path);
    if (auto s = reader.open(); !s) return s.error();
    return reader.readAt(offset, buffer);
}

Result<std::uint64_t> fileSize(const fs::path& path) {
    std::error_code ec;
    auto status = fs::status(path, ec);
    if (ec) return openError(path, ec.value());
    // Folders and devices are refused here, before a size is asked for.
    if (!fs::is_regular_file(status))
        return makeError(ErrorKind::FileOpen, quotedPath(path) + " is not a file");
    auto size = fs::file_size(path, ec);
    if (ec) return openError(path, ec.value());
    return static_cast<std::uint64_t>(size);
}

Result<std::string> readWholeFile(const fs::path& path, std::uint64_t maxBytes) {
    auto size = fileSize(path);
    if (!size) return size.error();
    // The limit is checked before the string is allocated, so an oversized file costs no memory.
    if (*size > maxBytes)
        return makeError(ErrorKind::BadFormat,
                         quotedPath(path) + " is too large (" + std::to_string(*size) + " bytes)");
    std::string bytes(static_cast<std::size_t>(*size), '\0');
    auto got = readFileAt(path, 0, std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    if (!got) return got.error();
    // The file may have shrunk since its size was taken; cutting to the bytes read keeps padding
    // zeros out of the result.
    bytes.resize(*got);
    return bytes;
}

AtomicFileWriter::AtomicFileWriter(fs::path target) : target_(std::move(target)) {}

AtomicFileWriter::~AtomicFileWriter() {
    if (file_) std::fclose(file_);
    if (!temp_.empty()) {
        std::error_code ignored;
        fs::remove(temp_, ignored);
    }
}

// Takes the error number as an argument because the clean-up below can overwrite errno. The file
// is closed before it is removed, since Windows does not delete a file that is open this way. An
// err of 0 leaves out the system's text.
Status AtomicFileWriter::fail(const std::string& what, int err) {
    failed_ = true;
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temp_.empty()) {
        std::error_code ignored;
        fs::remove(temp_, ignored);
        temp_.clear();
    }
    std::string detail = err ? " (" + std::generic_category().message(err) + ")" : std::string();
    return makeError(ErrorKind::FileWrite, "Cannot write \"" + pathText(target_) + "\": " + what + detail);
}

Status AtomicFileWriter::open() {
    // Being in the target's own folder keeps both names on one file system, which the rename in
    // commit() needs.
    temp_ = folderOf(target_) / temporaryNameFor(target_);
#ifdef ORV_POSIX_IO
    // O_EXCL makes the call fail if the name is already taken, instead of writing into another
    // file.
    int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        int err = errno;
        // Nothing was created here, so the name is forgotten before fail() could delete a file
        // that belongs to someone else.
        temp_.clear();
        return fail("cannot create a temporary file", err);
    }
    file_ = ::fdopen(fd, "wb");
    // Here the file does exist, so temp_ stays set and fail() removes it.
    if (!file_) {
        int err = errno;
        ::close(fd);
        return fail("cannot create a temporary file", err);
    }
#else
    file_ = std::fopen(pathText(temp_).c_str(), "wb");
    if (!file_) {
        temp_.clear();
        return fail("cannot create a temporary file", errno);
    }
#endif
    return {};
}

Status AtomicFileWriter::write(std::string_view bytes) {
    if (!file_ || failed_)
        return makeError(ErrorKind::FileWrite, "Cannot write \"" + pathText(target_) + "\"");
    // An empty view may carry a null pointer, which is kept away from fwrite.
    if (bytes.empty()) return {};
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) return fail("write failed", errno);
    return {};
}

Status AtomicFileWriter::commit() {
    if (!file_ || failed_)
        return makeError(ErrorKind::FileWrite, "Cannot write \"" + pathText(target_) + "\"");
    // fflush hands the buffered bytes to the system and fsync then sends them to the disk; the
    // other way round, buffered bytes would miss the sync.
    if (std::fflush(file_) != 0) return fail("write failed", errno);
#ifdef ORV_POSIX_IO
    if (::fsync(::fileno(file_)) != 0) return fail("flush failed", errno);
#endif
    int closed = std::fclose(file_);
    // fclose releases the stream even when it fails, so the pointer is cleared before the check
    // and fail() cannot close it twice.
    file_ = nullptr;
    if (closed != 0) return fail("close failed", errno);
    std::error_code ec;
    fs::rename(temp_, target_, ec);
    if (ec) return fail("cannot replace the file", ec.value());
    // The temporary name is gone after the rename, so the destructor has nothing left to remove.
    temp_.clear();
    return {};
}

Status writeFileAtomically(const fs::path& path, std::string_view bytes) {
    AtomicFileWriter writer(path);
    if (auto s = writer.open(); !s) return s;
    if (auto s = writer.write(bytes); !s) return s;
    return writer.commit();
}

bool isWritableFolder(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return false;
    fs::path probe = folder / temporaryNameFor(fs::path(".orvanta-write-probe"));
#ifdef ORV_POSIX_IO
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ::close(fd);
#else
    {
        // The inner block closes the stream before the probe is removed.
        std::ofstream out(probe, std::ios::binary);
        if (!out) return false;
    }
#endif
    fs::remove(probe, ec);
    return true;
}

fs::path programFolder(const char* argv0) {
    std::error_code ec;
#if defined(__linux__)
    // The link names the running executable itself, however it was started.
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && !self.empty()) return self.parent_path();
#endif
    if (argv0 && *argv0) {
        // A relative argv0 is resolved against the current folder: "bin/tool" started in /opt
        // gives /opt/bin.
        fs::path p = fs::absolute(fs::path(argv0), ec);
        if (!ec) return p.parent_path();
    }
    return fs::current_path(ec);
}

} // namespace orv
