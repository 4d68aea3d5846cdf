#pragma once

#include <string>
#include <utility>
#include <variant>

namespace devadire {

// A failure from the operating system or from input that could not be used.
// `code` is an errno value where one applies, else 0.
struct Error
{
    int code = 0;
    std::string message;

    static Error fromErrno(const std::string& what, int errnum);
    static Error withMessage(std::string text) { return Error{0, std::move(text)}; }
};

// Either a value or an Error. Modelled on the usual ErrorOr pattern, kept minimal.
template <typename T> class [[nodiscard]] ErrorOr
{
public:
    ErrorOr(T value)
        : m_data(std::move(value))
    { }
    ErrorOr(Error error)
        : m_data(std::move(error))
    { }

    bool isError() const { return std::holds_alternative<Error>(m_data); }
    explicit operator bool() const { return !isError(); }
    const Error& error() const { return std::get<Error>(m_data); }
    T& value() { return std::get<T>(m_data); }
    const T& value() const { return std::get<T>(m_data); }
    T releaseValue() { return std::move(std::get<T>(m_data)); }

private:
    std::variant<T, Error> m_data;
};

template <> class [[nodiscard]] ErrorOr<void>
{
public:
    ErrorOr() = default;
    ErrorOr(Error error)
        : m_error(std::move(error))
        , m_failed(true)
    { }

    bool isError() const { return m_failed; }
    explicit operator bool() const { return !m_failed; }
    const Error& error() const { return m_error; }

private:
    Error m_error;
    bool m_failed = false;
};

} // namespace devadire
