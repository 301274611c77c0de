/*
 * Builds JSON text by appending to one string, with calls that can be chained. Commas come from
 * separate(), which uses a flag for each open container and another for a key awaiting its value.
 * Callers must balance begin and end calls and write a key before each value in an object.
 */
#include "cli/Json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace orv::cli {

namespace {

void escapeAscii(std::string& out, unsigned char c) {
    switch (c) {
    case '"':
        out += "\\\"";
        return;
    case '\\':
        out += "\\\\";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    default:
        break;
    }
    if (c < 0x20) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
        return;
    }
    out += static_cast<char>(c);
}

} // namespace

std::string jsonEscapeUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        // Bytes from 0x80 up pass unchanged, so the input must already be UTF-8.
        if (c >= 0x80)
            out += static_cast<char>(c);
        else
            escapeAscii(out, c);
    }
    return out;
}

std::string jsonEscapeLatin1(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c >= 0x80) {
            // Latin-1 codes equal Unicode code points, so two UTF-8 bytes suffice: 0xE9 becomes
            // 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            escapeAscii(out, c);
        }
    }
    return out;
}

void JsonWriter::separate() {
    // The key has already placed any comma, so its value adds none.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) out_ += ',';
        first_.back() = false;
    }
}

JsonWriter& JsonWriter::beginObject() {
    separate();
    out_ += '{';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    out_ += '}';
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    separate();
    out_ += '[';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    out_ += ']';
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    separate();
    out_ += '"';
    out_ += jsonEscapeUtf8(name);
    out_ += "\":";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::int64_t v) {
    separate();
    out_ += std::to_string(v);
    return *this;
}

JsonWriter& JsonWriter::value(double v) {
    // JSON has no NaN or infinity. Tested before separate(), because null() calls it itself.
    if (!std::isfinite(v)) return null();
    separate();
    char buf[40];
    // 17 significant digits let a double be read back exactly. to_chars writes no terminator,
    // hence the append up to res.ptr.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 17);
    out_.append(buf, res.ptr);
    return *this;
}

JsonWriter& JsonWriter::value(bool v) {
    separate();
    out_ += v ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
    separate();
    out_ += '"';
    out_ += jsonEscapeUtf8(text);
    out_ += '"';
    return *this;
}

JsonWriter& JsonWriter::bytesValue(std::string_view bytes) {
    separate();
    out_ += '"';
    out_ += jsonEscapeLatin1(bytes);
    out_ += '"';
    return *this;
}

JsonWriter& JsonWriter::null() {
    separate();
    out_ += "null";
    return *this;
}

} // namespace orv::cli
