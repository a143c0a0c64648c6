#pragma once
// The speech session's socket: a QWebSocket living on a thread of its own.
// Sends made before the handshake completes are held in order and go out
// once it does; a send fails only on a closed or failed socket. A close the
// owner did not ask for, a failure, or a text message over 1 MiB ends every
// outstanding and later receive with an error. Error texts never carry the
// address (its query holds the session token).

#include "Sources/Capture/TranscriptionEngine.h"

#include <QSslConfiguration>
#include <QThread>
#include <QUrl>

#include <memory>

namespace Capture {

class WebSocketTranscriptionSocket : public TranscriptionSocket {
public:
    // `ssl` replaces the default TLS settings (tests trust their own CA).
    static std::shared_ptr<WebSocketTranscriptionSocket> make(const QUrl &url,
                                                              std::optional<QSslConfiguration> ssl = std::nullopt);
    ~WebSocketTranscriptionSocket() override;

    void resume() override;
    void send(Message message, SendHandler completion) override;
    void receive(ReceiveHandler handler) override;
    void cancel(int closeCode, std::optional<QByteArray> reason = std::nullopt) override;

    class Worker;

private:
    WebSocketTranscriptionSocket(const QUrl &url, std::optional<QSslConfiguration> ssl);
    QThread *m_thread = nullptr; // deletes itself once finished
    Worker *m_worker = nullptr;
};

} // namespace Capture
