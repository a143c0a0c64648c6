#pragma once
// A cancel token shared between the owner of a piece of work and the work
// itself: the owner cancels, the work checks the token after each wait and
// aborts what it is waiting on. Copies share one state.

#include <QObject>
#include <functional>
#include <memory>

namespace Support {

class CancelState : public QObject {
    Q_OBJECT
public:
    bool cancelled = false;
signals:
    void triggered();
};

class CancelToken {
public:
    CancelToken() : d(std::make_shared<CancelState>()) {}

    void cancel() const
    {
        if (d->cancelled)
            return;
        d->cancelled = true;
        emit d->triggered();
    }
    bool isCancelled() const { return d->cancelled; }

    // Runs `action` once when the token is cancelled (at once when it already
    // is), in the thread of `context`; nothing runs after `context` is gone.
    QMetaObject::Connection onCancel(QObject *context, std::function<void()> action) const
    {
        if (d->cancelled) {
            action();
            return {};
        }
        return QObject::connect(d.get(), &CancelState::triggered, context, std::move(action),
                                Qt::SingleShotConnection);
    }

private:
    std::shared_ptr<CancelState> d;
};

} // namespace Support
