// The live transport: each operation goes through the backend client and has
// its failures translated. The client is copied into every call's own frame,
// so a call in flight never depends on the record it came from. Results are
// returned as the exact promise type, never converted on the way.
#include "Sources/CalendarKit/GoogleCalendarTransport.h"

#include "Sources/Services/APIClient.h"

namespace {


QCoro::Task<GoogleCalendarResult<GoogleConnectionStatus>> liveStatus(APIClient client)
{
    const auto answer = co_await client.googleStatus();
    using Result = GoogleCalendarResult<GoogleConnectionStatus>;
    if (!answer.ok())
        co_return Result(answer.failure());
    co_return Result(GoogleConnectionStatus{answer->configured, answer->connected, answer->email});
}

QCoro::Task<GoogleCalendarResult<QString>> liveStart(APIClient client)
{
    const auto answer = co_await client.googleStart();
    using Result = GoogleCalendarResult<QString>;
    if (!answer.ok())
        co_return Result(answer.failure());
    co_return Result(answer->url);
}

QCoro::Task<GoogleCalendarResult<std::vector<DateInterval>>> liveFreeBusy(APIClient client, DateInterval interval)
{
    const auto answer = co_await client.googleFreeBusy(interval.start, interval.end);
    using Result = GoogleCalendarResult<std::vector<DateInterval>>;
    if (!answer.ok())
        co_return Result(answer.failure());
    co_return Result(answer.value());
}

QCoro::Task<GoogleCalendarResult<GoogleCalendarDone>> liveDisconnect(APIClient client)
{
    const auto answer = co_await client.googleDisconnect();
    if (!answer.ok())
        co_return GoogleCalendarResult<GoogleCalendarDone>(answer.failure());
    co_return GoogleCalendarResult<GoogleCalendarDone>(GoogleCalendarDone{});
}

} // namespace

GoogleCalendarTransport GoogleCalendarTransport::live()
{
    const APIClient client = APIClient::configured();
    GoogleCalendarTransport transport;
    transport.isConfigured = client.baseURL.has_value();
    transport.status = [client] { return liveStatus(client); };
    transport.start = [client] { return liveStart(client); };
    transport.freeBusy = [client](DateInterval interval) { return liveFreeBusy(client, std::move(interval)); };
    transport.disconnect = [client] { return liveDisconnect(client); };
    return transport;
}
