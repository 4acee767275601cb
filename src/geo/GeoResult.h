#pragma once

// What a geography routine gives back: the value asked for, or the reason it could not be had ("unknown
// datum", "too few calibration points"). A map that cannot be placed on the earth is an expected case,
// shown per map, never an abort.

#include <string>
#include <utility>
#include <variant>

namespace geo {

/// Why a map could not be placed: a text for the status log and the list.
struct Failure {
    std::string Text;
};

template <class T> class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : v_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    /// The value; only for a success.
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }

    /// The reason; only for a failure.
    const Failure& error() const { return std::get<1>(v_); }

private:
    std::variant<T, Failure> v_;
};

} // namespace geo
