#pragma once
// A door that test peers wait at: a coroutine awaits `opened` (qCoro) while
// `isOpen()` is false, and the test opens it when it wants the peer to go on.

#include <QObject>

namespace TestSupport {

class Gate : public QObject {
    Q_OBJECT
public:
    explicit Gate(bool open = true) : m_open(open) {}
    bool isOpen() const { return m_open; }
    void close() { m_open = false; }
    void open()
    {
        m_open = true;
        emit opened();
    }

signals:
    void opened();

private:
    bool m_open;
};

} // namespace TestSupport
