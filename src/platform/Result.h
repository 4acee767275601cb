#pragma once

// How every call that can fail for reasons outside the program reports it: a Result holds either the
// value asked for or the Error that prevented it. Exceptions are kept for programming errors.

#include <cerrno>
#include <string>
#include <utility>
#include <variant>

namespace platform {

/// The system's message text for an error number (strerror_r), never empty.
std::string SystemErrorText(int code);

/// Why a call failed.
struct Error {
    /// The system's error number, or 0 for a failure that is not the system's (a malformed file).
    int Code = 0;
    /// The file or folder the failure concerns, where there is one.
    std::string Path;
    /// The text the programs show for it.
    std::string Text;

    /// The error for a system error number, with the system's text for it.
    static Error FromErrno(int code, const std::string& path = {}) {
        return Error{code, path, SystemErrorText(code)};
    }
    /// The error of the system call that just failed. Take it at once: any later call may change errno.
    /// errno is read before anything here allocates.
    static Error FromLastErrno(const std::string& path = {}) {
        const int code = errno;
        return FromErrno(code, path);
    }
};

/// How a failure that ends a command is shown: "path: text", or the text alone when no path goes with it.
inline std::string Describe(const Error& error) {
    return error.Path.empty() ? error.Text : error.Path + ": " + error.Text;
}

/// A value, or the Error that prevented it. A success holds no strings, so it allocates nothing.
template <class T> class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    /// The value; only for a success.
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }

    /// The error; only for a failure.
    const Error& error() const { return std::get<1>(v_); }
    /// The system's error number of a failure, 0 for a success.
    int code() const { return ok() ? 0 : error().Code; }

private:
    std::variant<T, Error> v_;
};

/// The result of a call that gives nothing back but may fail.
template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }

    const Error& error() const { return error_; }
    int code() const { return failed_ ? error_.Code : 0; }

private:
    Error error_;
    bool failed_ = false;
};

} // namespace platform
