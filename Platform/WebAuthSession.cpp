#include "Platform/WebAuthSession.h"

#include <QDesktopServices>
#include <QFuture>
#include <QPromise>
#include <QCoro/QCoroFuture>

namespace Platform {

struct WebAuthSession::Pending {
    QString scheme;
    QPromise<WebAuthResult> promise;
    Support::Scheduler::TaskID timeout = 0;
    bool done = false;
};

WebAuthSession::WebAuthSession(Environment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment))
{
    if (!m_environment.open)
        m_environment.open = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    if (!m_environment.scheduler)
        m_environment.scheduler = &Support::Scheduler::system();
}

WebAuthSession::~WebAuthSession()
{
    if (m_pending)
        finish(m_pending, WebAuthResult::cancelled());
}

WebAuthSession &WebAuthSession::shared()
{
    static WebAuthSession session;
    return session;
}

bool WebAuthSession::isPending() const
{
    return m_pending != nullptr;
}

QCoro::Task<WebAuthResult> WebAuthSession::authenticate(QUrl url, QString callbackScheme)
{
    if (m_pending)
        finish(m_pending, WebAuthResult::cancelled());

    auto pending = std::make_shared<Pending>();
    pending->scheme = callbackScheme.toLower();
    pending->promise.start();
    QFuture<WebAuthResult> future = pending->promise.future();
    m_pending = pending;
    emit pendingChanged();

    std::weak_ptr<Pending> weak = pending;
    pending->timeout = m_environment.scheduler->schedule(m_environment.timeout, [this, weak] {
        if (auto p = weak.lock()) {
            p->timeout = 0;
            finish(p, WebAuthResult::failed(QStringLiteral("The sign-in timed out.")));
        }
    });
    if (!m_environment.open(url))
        finish(pending, WebAuthResult::failed(QStringLiteral("The browser could not be opened.")));

    co_return co_await future;
}

void WebAuthSession::cancel()
{
    if (m_pending)
        finish(m_pending, WebAuthResult::cancelled());
}

bool WebAuthSession::deliver(const QUrl &url)
{
    if (!m_pending || !url.isValid() || url.scheme().toLower() != m_pending->scheme)
        return false;
    finish(m_pending, WebAuthResult::callback(url));
    return true;
}

void WebAuthSession::finish(std::shared_ptr<Pending> pending, WebAuthResult result)
{
    if (pending->done)
        return;
    pending->done = true;
    if (pending->timeout)
        m_environment.scheduler->cancel(pending->timeout);
    pending->timeout = 0;
    const bool wasCurrent = m_pending == pending;
    if (wasCurrent)
        m_pending.reset();
    pending->promise.addResult(std::move(result));
    pending->promise.finish();
    if (wasCurrent)
        emit pendingChanged();
}

} // namespace Platform
