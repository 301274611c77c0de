#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace orv {

// Little-endian field access on byte buffers. Every binary record of the program goes through
// these, so the file layout never depends on the host's byte order or on struct padding.

inline std::uint64_t loadLeU64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
inline std::uint32_t loadLeU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
inline std::int32_t loadLeI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(loadLeU32(p));
}
inline std::int64_t loadLeI64(const std::uint8_t* p) {
    return static_cast<std::int64_t>(loadLeU64(p));
}
inline double loadLeF64(const std::uint8_t* p) {
    return std::bit_cast<double>(loadLeU64(p));
}

inline void storeLeU64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void storeLeU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void storeLeI32(std::uint8_t* p, std::int32_t v) {
    storeLeU32(p, static_cast<std::uint32_t>(v));
}
inline void storeLeI64(std::uint8_t* p, std::int64_t v) {
    storeLeU64(p, static_cast<std::uint64_t>(v));
}
inline void storeLeF64(std::uint8_t* p, double v) {
    storeLeU64(p, std::bit_cast<std::uint64_t>(v));
}

// Sequential reader/writer over a fixed buffer; the record codecs use them so that the order of
// the calls mirrors the order of the fields in the file.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::int32_t i32() { return loadLeI32(take(4)); }
    std::int64_t i64() { return loadLeI64(take(8)); }
    double f64() { return loadLeF64(take(8)); }
    std::uint8_t u8() { return *take(1); }
    void raw(std::uint8_t* out, std::size_t n) { std::memcpy(out, take(n), n); }
    std::size_t position() const { return pos_; }

private:
    const std::uint8_t* take(std::size_t n) {
        const std::uint8_t* p = bytes_.data() + pos_;
        pos_ += n;
        return p;
    }
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

class ByteWriter {
public:
    explicit ByteWriter(std::span<std::uint8_t> bytes) : bytes_(bytes) {}
    void i32(std::int32_t v) { storeLeI32(take(4), v); }
    void i64(std::int64_t v) { storeLeI64(take(8), v); }
    void f64(double v) { storeLeF64(take(8), v); }
    void u8(std::uint8_t v) { *take(1) = v; }
    void raw(const std::uint8_t* in, std::size_t n) { std::memcpy(take(n), in, n); }
    std::size_t position() const { return pos_; }

private:
    std::uint8_t* take(std::size_t n) {
        std::uint8_t* p = bytes_.data() + pos_;
        pos_ += n;
        return p;
    }
    std::span<std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

} // namespace orv
