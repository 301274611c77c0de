/*
 * Converts a measurement result between its in-memory structures and the fixed byte layout of a
 * result file, and checks a file before its contents are used. One field list drives both encoding
 * and decoding of the header, so the two directions keep the same layout. Saving streams the
 * header and then the records in chunks through an atomic writer, and the target is replaced only
 * by the final commit. Loading takes two steps: the header is read and checked against the file's
 * size first, then the caller provides room for its record count and has the records decoded into
 * it.
 */
#include "reports/ResultFile.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "base/ByteOrder.h"
#include "base/FileIo.h"

namespace orv {

namespace {

// Counted from the start of the event bytes, not of the file. With the event stored at 104, the
// value sits at file offset 1504.
constexpr std::size_t timeStateOffset = 1400;
// Records are read and written this many at a time.
constexpr std::size_t recordChunk = 256;

// The order of calls is the file layout, because both Io types simply advance through the bytes.
// The two runs of zeros are padding: after reservedWord ends at 1624, 8 bytes bring the intervals
// to 1632, and after reservedByte at 1656, 7 bytes bring eventFrameTime to 1664. Adding, resizing
// or moving a field here shifts everything behind it and makes existing files unreadable.
template <class Io, class H> void headerFields(Io& io, H& h) {
    io.i32(h.recordCount);
    io.raw(h.videoName);
    io.raw(h.selectedEvent);
    io.raw(h.graphSnapshot);
    io.i32(h.eventFrame);
    io.i32(h.runStart);
    io.i32(h.runCentre);
    io.i32(h.runEnd);
    io.i32(h.runCount);
    io.i32(h.reservedWord);
    io.zeros(8);
    io.f64(h.rawIntervalMs);
    io.f64(h.fittedIntervalMs);
    io.f64(h.correctedIntervalMs);
    io.u8(h.reservedByte);
    io.zeros(7);
    io.i64(h.eventFrameTime);
}

// Has the same member names as HeaderReader so that headerFields compiles against either. It takes
// values, which lets the header be const when encoding.
struct HeaderWriter {
    ByteWriter w;
    void i32(std::int32_t v) { w.i32(v); }
    void i64(std::int64_t v) { w.i64(v); }
    void f64(double v) { w.f64(v); }
    void u8(std::uint8_t v) { w.u8(v); }
    template <std::size_t N> void raw(const std::array<std::uint8_t, N>& a) { w.raw(a.data(), N); }
    void zeros(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) w.u8(0);
    }
};

// Takes references, so the same calls that write a field fill it here.
struct HeaderReader {
    ByteReader r;
    void i32(std::int32_t& v) { v = r.i32(); }
    void i64(std::int64_t& v) { v = r.i64(); }
    void f64(double& v) { v = r.f64(); }
    void u8(std::uint8_t& v) { v = r.u8(); }
    template <std::size_t N> void raw(std::array<std::uint8_t, N>& a) { r.raw(a.data(), N); }
    // Steps over padding without looking at it. Whatever those bytes held is not kept, and
    // encoding the header again writes zeros there.
    void zeros(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) (void)r.u8();
    }
};

// Used for content that contradicts the format. Failures of the file system are passed on as they
// came, so callers can tell the two apart.
Error badFile(const std::filesystem::path& path, const std::string& why) {
    return makeError(ErrorKind::BadFormat, quotedPath(path) + " is not a usable measurement result file: " + why);
}

bool isSeparator(char c) {
#ifdef _WIN32
    if (c == ':') return true;
#endif
    return c == '/' || c == '\\';
}

} // namespace

ResultHeaderBytes encodeResultHeader(const ResultFileHeader& header) {
    ResultHeaderBytes out{};
    HeaderWriter io{ByteWriter(out)};
    headerFields(io, header);
    return out;
}

// Only unpacks, with no check of any value; readResultHeader does the checking.
ResultFileHeader decodeResultHeader(std::span<const std::uint8_t, resultHeaderBytes> bytes) {
    ResultFileHeader header;
    HeaderReader io{ByteReader(bytes)};
    headerFields(io, header);
    return header;
}

// Filling with spaces first means a short name needs no separate padding step: 12 bytes of name
// leave 88 spaces behind them.
ResultVideoName resultVideoNameField(std::string_view name) {
    ResultVideoName field;
    field.fill(' ');
    std::copy_n(name.begin(), std::min(name.size(), field.size()), field.begin());
    return field;
}

std::string resultVideoNameText(const ResultVideoName& field) {
    std::string text(field.begin(), field.end());
    text.erase(text.find_last_not_of(' ') + 1); // npos + 1 == 0: all spaces give ""
    return text;
}

Result<std::string> plainVideoName(std::string_view stored) {
    if (stored.find('\0') != std::string_view::npos)
        return makeError(ErrorKind::BadFormat, "the video name holds a zero byte");
    // Ends just past the last separator, or stays 0 when there is none. "clips/night/a.avi" gives
    // 12 and so "a.avi", while a name that ends in a separator leaves nothing and is refused
    // below.
    std::size_t start = 0;
    for (std::size_t i = 0; i < stored.size(); ++i)
        if (isSeparator(stored[i])) start = i + 1;
    std::string name(stored.substr(start));
    if (name.empty() || name == "." || name == "..")
        return makeError(ErrorKind::BadFormat, "the file names no video");
    return name;
}

std::string defaultResultName(const std::filesystem::path& videoPath) {
    return pathText(videoPath.stem()) + ".ovx";
}

bool isResultFileName(const std::filesystem::path& path) {
    std::string ext = pathText(path.extension());
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold for non-ASCII bytes.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".ovx";
}

// Returns the number as stored, which need not be a TimeState; readResultHeader does the range
// check.
std::int32_t storedTimeState(const PredictionEventBytes& event) {
    return loadLeI32(event.data() + timeStateOffset);
}

// The header is written as given, so its recordCount must equal records.size(); otherwise the size
// test in readResultHeader rejects the file. Every early return leaves before commit.
Status writeResultFile(const std::filesystem::path& path, const ResultFileHeader& header,
                       std::span<const FrameRecord> records) {
    AtomicFileWriter writer(path);
    if (auto s = writer.open(); !s) return s;
    const ResultHeaderBytes head = encodeResultHeader(header);
    if (auto s = writer.write({reinterpret_cast<const char*>(head.data()), head.size()}); !s) return s;
    std::vector<std::uint8_t> chunk(recordChunk * frameRecordBytes);
    for (std::size_t first = 0; first < records.size(); first += recordChunk) {
        // The last chunk may be short: 600 records go out as 256, 256 and 88. Only the filled part
        // of the buffer is written, since its tail still holds records of the chunk before.
        const std::size_t n = std::min(recordChunk, records.size() - first);
        for (std::size_t i = 0; i < n; ++i)
            encodeFrameRecord(records[first + i],
                              std::span<std::uint8_t, frameRecordBytes>(chunk.data() + i * frameRecordBytes,
                                                                        frameRecordBytes));
        if (auto s = writer.write({reinterpret_cast<const char*>(chunk.data()), n * frameRecordBytes}); !s)
            return s;
    }
    return writer.commit();
}

Result<ResultFileHeader> readResultHeader(const std::filesystem::path& path) {
    auto size = fileSize(path);
    if (!size) return size.error();
    if (*size < resultHeaderBytes)
        return badFile(path, "it is " + std::to_string(*size) + " bytes long, shorter than the " +
                                 std::to_string(resultHeaderBytes) + "-byte header");
    ResultHeaderBytes bytes{};
    auto got = readFileAt(path, 0, bytes);
    if (!got) return got.error();
    if (*got != bytes.size()) return badFile(path, "its header could not be read whole");
    ResultFileHeader header = decodeResultHeader(bytes);

    // Widened to 64 bits so the size below cannot overflow. The test for n < 1 has to come before
    // the conversion to unsigned, where a negative count would turn into a huge one.
    const std::int64_t n = header.recordCount;
    if (n < 1) return badFile(path, "its header gives " + std::to_string(n) + " frames");
    const std::uint64_t expected = resultHeaderBytes + std::uint64_t(n) * frameRecordBytes;
    // An exact match catches both truncated files and trailing data. 100 frames must give 1672 +
    // 224000 = 225672 bytes.
    if (*size != expected)
        return badFile(path, "its header gives " + std::to_string(n) + " frames, which take " +
                                 std::to_string(expected) + " bytes, but the file has " + std::to_string(*size));
    // These three are used as frame indexes, hence 0 .. n - 1. runCentre and runCount are handed
    // on as stored.
    const auto inside = [n](std::int32_t f) { return f >= 0 && f < n; };
    if (!inside(header.runStart) || !inside(header.runEnd) || header.runStart > header.runEnd ||
        !inside(header.eventFrame))
        return badFile(path, "its run (frames " + std::to_string(header.runStart) + " to " +
                                 std::to_string(header.runEnd) + ", event frame " +
                                 std::to_string(header.eventFrame) + ") does not lie within its " +
                                 std::to_string(n) + " frames");
    const std::int32_t timeState = storedTimeState(header.selectedEvent);
    // Accepts the whole range between the two enumerators, so a TimeState added outside it needs
    // this test widened.
    if (timeState < static_cast<std::int32_t>(TimeState::StampsOnly) ||
        timeState > static_cast<std::int32_t>(TimeState::Corrected))
        return badFile(path, "its time state " + std::to_string(timeState) + " is not one the program writes");
    return header;
}

// Expects a header that readResultHeader accepted. Elements of the span past recordCount are left
// alone, and after an error the chunks already decoded stay in it.
Status readResultRecords(const std::filesystem::path& path, const ResultFileHeader& header,
                         std::span<FrameRecord> records) {
    // A negative count becomes 0 here instead of wrapping to an enormous size_t.
    const auto n = static_cast<std::size_t>(std::max(header.recordCount, 0));
    if (records.size() < n)
        return makeError(ErrorKind::BadFormat, "The result file holds more frames than there is room for.");
    FileReader reader(path);
    if (auto s = reader.open(); !s) return s;
    std::vector<std::uint8_t> chunk(recordChunk * frameRecordBytes);
    for (std::size_t first = 0; first < n; first += recordChunk) {
        const std::size_t count = std::min(recordChunk, n - first);
        const std::span<std::uint8_t> want(chunk.data(), count * frameRecordBytes);
        // Each chunk is located from its first record, so the second starts at 1672 + 256 x 2240 =
        // 575112.
        auto got = reader.readAt(resultHeaderBytes + std::uint64_t(first) * frameRecordBytes, want);
        if (!got) return got.error();
        // The size was checked when the header was read, but the file is opened anew here and may
        // have become shorter since.
        if (*got != want.size()) return badFile(path, "it ends before its last frame");
        for (std::size_t i = 0; i < count; ++i)
            records[first + i] = decodeFrameRecord(
                std::span<const std::uint8_t, frameRecordBytes>(chunk.data() + i * frameRecordBytes, frameRecordBytes));
    }
    return {};
}

} // namespace orv
