#pragma once
// The Google Calendar connector's only way to the backend: one flag and four
// asynchronous operations. The backend holds the user's Google grant; the
// live value runs the operations through the backend client and turns the
// backend's Google-specific answers into GoogleCalendarFailure. Any other
// value of the record can stand in for the live one.

#include "APPKit/Domain/DateInterval.h"
#include "Sources/Services/APIError.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

struct GoogleConnectionStatus {
    bool configured = false;          // the backend offers the connection
    bool connected = false;           // the user's account is connected
    std::optional<QString> email;     // the connected account, when named

    bool operator==(const GoogleConnectionStatus &) const = default;
};

// The backend's Google conditions; the connector chooses the words.
enum class GoogleCalendarFailure { authenticationRequired, notConfigured, notConnected, revoked };

// Why an operation failed: one of the conditions above, or the client's own
// failure passed on unchanged.
struct GoogleCalendarError {
    std::variant<GoogleCalendarFailure, APIFailure> reason;

    std::optional<GoogleCalendarFailure> failure() const;
    bool operator==(const GoogleCalendarError &) const = default;
};

// Status 401 (whatever the code) is authenticationRequired; then the codes
// "google_not_configured", "google_not_connected", "google_token_revoked",
// compared exactly. Everything else passes through.
GoogleCalendarError translateGoogleFailure(const APIFailure &failure);

template <typename T>
class GoogleCalendarResult {
public:
    GoogleCalendarResult(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    GoogleCalendarResult(GoogleCalendarError error) : m_state(std::in_place_index<1>, std::move(error)) {}
    GoogleCalendarResult(GoogleCalendarFailure failure) : GoogleCalendarResult(GoogleCalendarError{failure}) {}
    // A failure of the backend client, translated.
    GoogleCalendarResult(const APIFailure &failure) : GoogleCalendarResult(translateGoogleFailure(failure)) {}

    bool ok() const { return m_state.index() == 0; }
    const T &value() const { return std::get<0>(m_state); }
    const GoogleCalendarError &error() const { return std::get<1>(m_state); }
    // The Google condition of a failed call; none on success or for other errors.
    std::optional<GoogleCalendarFailure> failure() const { return ok() ? std::nullopt : error().failure(); }

private:
    std::variant<T, GoogleCalendarError> m_state;
};

// Success without a value. (Not std::monostate: a coroutine's promise would
// take that for "no result yet".)
struct GoogleCalendarDone {
    bool operator==(const GoogleCalendarDone &) const = default;
};

struct GoogleCalendarTransport {
    template <typename T>
    using Call = std::function<QCoro::Task<GoogleCalendarResult<T>>()>;

    bool isConfigured = false;
    Call<GoogleConnectionStatus> status;
    Call<QString> start; // the address of the page on which the user grants access
    std::function<QCoro::Task<GoogleCalendarResult<std::vector<DateInterval>>>(DateInterval)> freeBusy;
    Call<GoogleCalendarDone> disconnect;

    // Through the backend client with the configured base URL (read once).
    static GoogleCalendarTransport live();
};
