/*
 * Carries either a value or an error out of a call that can fail. A failure is returned as
 * unexpected(...), whose own type selects the error constructor even where T and E are the same,
 * as in Result<std::string>.
 */
#pragma once
// A small expected-like result: a value or an error.
#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace engine {

template <class E>
struct Unexpected {
    E error;
};

template <class E>
Unexpected<std::decay_t<E>> unexpected(E&& error) {
    return {std::forward<E>(error)};
}

template <class T, class E = std::string>
class Result {
public:
    Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
    // Converts the error to E, so a string literal, held by Unexpected as a const char*, becomes a
    // std::string.
    template <class G>
    Result(Unexpected<G> error) : data_(std::in_place_index<1>, E(std::move(error.error))) {}

    bool has_value() const { return data_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    // Test the result first: std::get throws std::bad_variant_access when the other alternative is
    // held.
    T& value() & { return std::get<0>(data_); }
    const T& value() const& { return std::get<0>(data_); }
    T&& value() && { return std::get<0>(std::move(data_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const E& error() const { return std::get<1>(data_); }

    template <class U>
    T value_or(U&& fallback) const& {
        return has_value() ? value() : T(std::forward<U>(fallback));
    }

private:
    std::variant<T, E> data_;
};

// A variant cannot hold void, so a flag marks success. Here error() on a success returns a default
// E instead of throwing.
template <class E>
class Result<void, E> {
public:
    Result() = default;
    template <class G>
    Result(Unexpected<G> error) : error_(E(std::move(error.error))), ok_(false) {}

    bool has_value() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const E& error() const { return error_; }

private:
    E error_{};
    bool ok_ = true;
};

}  // namespace engine
