#pragma once
// Browser sign-in: opens the identity provider's page in the user's browser
// and waits for the address that the provider sends the browser back to, in
// the application's own URL scheme. The desktop file registers the scheme, so
// the browser starts a second instance of the application with the address;
// that instance hands it to the running one (UrlHandoff), which delivers it
// here.
//
// A browser tab closed by the user can't be seen, so a pending sign-in ends
// by itself after a while and the user can cancel it. One sign-in is pending
// at a time: a new one cancels the earlier one. Main thread only.

#include "APPKit/Support/Clock.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

namespace Platform {

struct WebAuthResult {
    enum class Status {
        callback,  // the provider sent the browser back: `url`
        cancelled, // ended with neither an address nor an error (the user cancelled)
        failed,    // ended with an error: `error`
    };
    Status status = Status::cancelled;
    QUrl url;
    QString error;

    static WebAuthResult callback(QUrl url) { return {Status::callback, std::move(url), {}}; }
    static WebAuthResult cancelled() { return {Status::cancelled, {}, {}}; }
    static WebAuthResult failed(QString error) { return {Status::failed, {}, std::move(error)}; }
};

// What a session reaches outside itself; every member has a live default.
struct WebAuthEnvironment {
    // Shows the address in the browser; false when nothing could show it.
    // The desktop's URL handler when empty.
    std::function<bool(const QUrl &)> open;
    Support::Scheduler *scheduler = nullptr; // the system scheduler when null
    std::chrono::milliseconds timeout = std::chrono::minutes(10);
};

class WebAuthSession : public QObject {
    Q_OBJECT
public:
    using Environment = WebAuthEnvironment;

    explicit WebAuthSession(Environment environment = {}, QObject *parent = nullptr);
    ~WebAuthSession() override;

    // The process-wide session that the application's URL handoff feeds.
    static WebAuthSession &shared();

    // Opens `url` and waits for an address of `callbackScheme` (compared
    // without regard to case).
    QCoro::Task<WebAuthResult> authenticate(QUrl url, QString callbackScheme);
    // Ends the pending sign-in as cancelled.
    void cancel();
    bool isPending() const;
    // Hands an incoming address to the pending sign-in; true when it was the
    // address that sign-in waits for.
    bool deliver(const QUrl &url);

signals:
    void pendingChanged();

private:
    struct Pending;
    // By value: `pending` is often m_pending itself, which this clears.
    void finish(std::shared_ptr<Pending> pending, WebAuthResult result);

    Environment m_environment;
    std::shared_ptr<Pending> m_pending;
};

} // namespace Platform
