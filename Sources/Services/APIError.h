#pragma once
// What a backend call can answer besides its value: the backend's own error
// (any status but 200), a transport error (no answer, or no session to send
// with), or an answer that does not decode. Failures are values; nothing is
// thrown across the event loop.

#include <QString>
#include <optional>
#include <utility>
#include <variant>

// Every answer of the backend other than status 200.
struct APIError {
    int status = 0;                // the HTTP status; 0 when the answer was not HTTP
    std::optional<QString> code;   // the "error" text of the answer's JSON body

    bool operator==(const APIError &) const = default;
};

// No answer from the backend, or nothing was sent.
struct URLError {
    enum class Code {
        UserAuthenticationRequired, // no base URL or no session token: nothing was sent
        TimedOut,
        Cancelled,
        CannotConnect,
        HostNotFound,
        SecureConnectionFailed,
        Other,
    };
    Code code = Code::Other;
    QString description;

    static URLError authenticationRequired() { return {Code::UserAuthenticationRequired, {}}; }
    bool operator==(const URLError &) const = default;
};

// A status-200 answer whose body does not match the expected record.
struct DecodingError {
    QString description;
    bool operator==(const DecodingError &) const = default;
};

using APIFailure = std::variant<APIError, URLError, DecodingError>;

// The status of a failure when it is the backend's own answer.
inline std::optional<int> failureStatus(const APIFailure &failure)
{
    if (const auto *e = std::get_if<APIError>(&failure))
        return e->status;
    return std::nullopt;
}

QString describe(const APIFailure &failure);

// The value of a backend call, or why there is none.
template <typename T>
class APIResult {
public:
    APIResult(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    APIResult(APIFailure failure) : m_state(std::in_place_index<1>, std::move(failure)) {}
    APIResult(APIError error) : APIResult(APIFailure(std::move(error))) {}
    APIResult(URLError error) : APIResult(APIFailure(std::move(error))) {}
    APIResult(DecodingError error) : APIResult(APIFailure(std::move(error))) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<0>(m_state); }
    T &value() & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    const T &operator*() const & { return value(); }
    const T *operator->() const { return &value(); }

    const APIFailure &failure() const { return std::get<1>(m_state); }
    const APIError *apiError() const { return ok() ? nullptr : std::get_if<APIError>(&failure()); }
    const URLError *urlError() const { return ok() ? nullptr : std::get_if<URLError>(&failure()); }
    const DecodingError *decodingError() const { return ok() ? nullptr : std::get_if<DecodingError>(&failure()); }

    // Carries this failure over to a result of another type.
    template <typename U>
    APIResult<U> forward() const { return APIResult<U>(failure()); }

private:
    std::variant<T, APIFailure> m_state;
};

// The value of a call whose success carries nothing.
struct APIDone {
    bool operator==(const APIDone &) const = default;
};
using APIStatus = APIResult<APIDone>;
