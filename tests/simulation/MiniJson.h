/*
 * Parses JSON text by recursive descent into a tree of values that own their children, and lets
 * tests walk that tree by key or index. The parsing functions share one position, passed by
 * reference and left just past the text they took, so the caller carries on from there. Malformed
 * text and failed lookups throw std::runtime_error, so a test stops at a missing member instead of
 * comparing a default.
 */
#pragma once

#include <charconv>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orv::test {

// A small JSON reader for checking the files the tools write. Integers keep all 64 bits.
struct Json {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    // Tells which of the fields below hold the value; the others keep their defaults.
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::int64_t integer = 0;
    bool isInteger = false;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> members;

    const Json& operator[](const std::string& key) const {
        auto it = members.find(key);
        if (kind != Kind::Object || it == members.end()) throw std::runtime_error("no member " + key);
        return it->second;
    }
    const Json& operator[](std::size_t i) const {
        if (kind != Kind::Array || i >= items.size()) throw std::runtime_error("no item");
        return items[i];
    }
    // A string, number, boolean or null has size 0, because its members map is empty.
    std::size_t size() const { return kind == Kind::Array ? items.size() : members.size(); }
    std::int64_t asInt() const {
        // After 12.5 the integer field holds 12, so the flag has to be checked before it is used.
        if (!isInteger) throw std::runtime_error("not an integer");
        return integer;
    }

    static Json parse(std::string_view s) {
        std::size_t at = 0;
        Json v = parseValue(s, at);
        skipBlanks(s, at);
        if (at != s.size()) throw std::runtime_error("text after the value");
        return v;
    }

private:
    static void skipBlanks(std::string_view s, std::size_t& at) {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\n' || s[at] == '\r' || s[at] == '\t')) ++at;
    }
    static void expect(std::string_view s, std::size_t& at, char c) {
        skipBlanks(s, at);
        if (at >= s.size() || s[at] != c) throw std::runtime_error(std::string("expected ") + c);
        ++at;
    }
    static std::string parseString(std::string_view s, std::size_t& at) {
        expect(s, at, '"');
        std::string out;
        while (at < s.size() && s[at] != '"') {
            // The backslash is dropped and the next character taken as it stands, so an escaped
            // quote does not end the string.
            if (s[at] == '\\') ++at;
            if (at < s.size()) out += s[at++];
        }
        expect(s, at, '"');
        return out;
    }
    static Json parseValue(std::string_view s, std::size_t& at) {
        skipBlanks(s, at);
        if (at >= s.size()) throw std::runtime_error("unexpected end");
        Json v;
        const char c = s[at];
        if (c == '{') {
            v.kind = Kind::Object;
            ++at;
            skipBlanks(s, at);
            // The empty object is settled here because the loop demands a key; for the same reason
            // a comma before the closing brace throws.
            if (at < s.size() && s[at] == '}') return ++at, v;
            for (;;) {
                std::string key = parseString(s, at);
                expect(s, at, ':');
                // A repeated key overwrites the earlier value.
                v.members[key] = parseValue(s, at);
                skipBlanks(s, at);
                if (at < s.size() && s[at] == ',') {
                    ++at;
                    continue;
                }
                expect(s, at, '}');
                return v;
            }
        }
        if (c == '[') {
            v.kind = Kind::Array;
            ++at;
            skipBlanks(s, at);
            if (at < s.size() && s[at] == ']') return ++at, v;
            for (;;) {
                v.items.push_back(parseValue(s, at));
                skipBlanks(s, at);
                if (at < s.size() && s[at] == ',') {
                    ++at;
                    continue;
                }
                expect(s, at, ']');
                return v;
            }
        }
        if (c == '"') {
            v.kind = Kind::String;
            v.text = parseString(s, at);
            return v;
        }
        // Only the opening letters are compared; letters left over, as in nullx, make the caller's
        // next check throw.
        for (std::string_view word : {"true", "false", "null"}) {
            if (s.substr(at, word.size()) == word) {
                at += word.size();
                v.kind = word == "null" ? Kind::Null : Kind::Bool;
                v.boolean = word == "true";
                return v;
            }
        }
        v.kind = Kind::Number;
        const char* begin = s.data() + at;
        const char* end = s.data() + s.size();
        auto real = std::from_chars(begin, end, v.number);
        if (real.ec != std::errc()) throw std::runtime_error("bad number");
        auto whole = std::from_chars(begin, end, v.integer);
        // Whole only if both parses stop at the same character: 12.5 stops after 4 and after 2, so
        // it is no integer, nor is 1e3. A whole number beyond 64 bits fails the second parse and
        // remains a double.
        v.isInteger = whole.ec == std::errc() && whole.ptr == real.ptr;
        at += static_cast<std::size_t>(real.ptr - begin);
        return v;
    }
};

} // namespace orv::test
