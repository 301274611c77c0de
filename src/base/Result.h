#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace orv {

// Why an operation failed. Most callers only show the message; a few react to the kind
// (an unsupported sample depth ends an opening silently, for instance).
enum class ErrorKind {
    FileOpen,    // the file could not be opened or read
    FileWrite,   // the file could not be written
    BadFormat,   // the contents are not usable
    Unsupported, // well-formed, but a variant the program does not handle
};

struct Error {
    ErrorKind kind = ErrorKind::BadFormat;
    std::string message;
};

// A value or the reason it could not be produced. Readers and writers return this;
// nothing is thrown across module boundaries.
template <class T> class [[nodiscard]] Result {
public:
    Result(T value) : data_(std::move(value)) {}
    Result(Error error) : data_(std::move(error)) {}

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        assert(ok());
        return std::get<0>(data_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(data_);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(data_));
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Error& error() const {
        assert(!ok());
        return std::get<1>(data_);
    }
    const std::string& message() const { return error().message; }

private:
    std::variant<T, Error> data_;
};

// Success carries nothing; failure carries the reason.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return error_; }
    const std::string& message() const { return error_.message; }

private:
    Error error_;
    bool failed_ = false;
};

inline Error makeError(ErrorKind kind, std::string message) {
    return Error{kind, std::move(message)};
}

} // namespace orv
