#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace platform::registry {

// What went wrong in a registry call. No registry call throws; each returns one of these.
enum class Error {
    None,
    NotFound,     // the key or value is missing, or the key was deleted after it was opened
    WrongType,    // the value exists with another type than the one asked for
    InvalidName,  // an empty part in a key path, or the hive root where a subkey is needed
    Damaged,      // a text that is no hive (ParseHive); no registry call answers it (HiveFile)
    Io,           // the registry folder or a hive file could not be read or written
};

// The outcome of a call that gives nothing back: success, or an error with a message for the
// log that names the key, the value or the file concerned.
class Status {
  public:
    Status() = default;

    Status(Error code, std::string message) : m_code(code), m_message(std::move(message)) {}

    bool Ok() const { return m_code == Error::None; }

    explicit operator bool() const { return Ok(); }

    Error Code() const { return m_code; }

    const std::string& Message() const { return m_message; }

  private:
    Error m_code = Error::None;
    std::string m_message;
};

// A value or the Status saying why there is none. Value() may only be called when Ok().
template <typename T>
class Result {
  public:
    Result(T value) : m_value(std::move(value)) {}

    Result(Status status) : m_status(std::move(status)) { assert(!m_status.Ok()); }

    bool Ok() const { return m_value.has_value(); }

    explicit operator bool() const { return Ok(); }

    const T& Value() const& {
        assert(Ok());
        return *m_value;
    }

    T& Value() & {
        assert(Ok());
        return *m_value;
    }

    T&& Value() && {
        assert(Ok());
        return std::move(*m_value);
    }

    T ValueOr(T fallback) const& { return m_value ? *m_value : std::move(fallback); }

    // Success when a value is held.
    const Status& GetStatus() const { return m_status; }

    Error Code() const { return m_status.Code(); }

  private:
    std::optional<T> m_value;
    Status m_status;
};

}  // namespace platform::registry
