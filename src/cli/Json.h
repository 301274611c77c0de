#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv::cli {

// A small streaming JSON writer for the tool's --json output. Keys keep the order they are
// written in; integers are written exactly; doubles with 17 significant digits.
class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view name);

    JsonWriter& value(std::int64_t v);
    JsonWriter& value(std::int32_t v) { return value(static_cast<std::int64_t>(v)); }
    JsonWriter& value(double v);
    JsonWriter& value(bool v);
    // A UTF-8 text.
    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    // Raw stored bytes, each byte taken as the Latin-1 character of that code (zero bytes stay).
    JsonWriter& bytesValue(std::string_view bytes);
    JsonWriter& null();

    const std::string& text() const { return out_; }

private:
    void separate();
    std::string out_;
    std::vector<bool> first_; // per open container: nothing written into it yet
    bool afterKey_ = false;
};

// Escapes a UTF-8 text for a JSON string (without the quotes).
std::string jsonEscapeUtf8(std::string_view text);
// Escapes stored bytes read as Latin-1 (without the quotes).
std::string jsonEscapeLatin1(std::string_view bytes);

} // namespace orv::cli
