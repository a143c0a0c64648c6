#include "Sources/Capture/WebSocketTranscriptionSocket.h"

#include "Sources/Capture/AssemblyAIStreamingEngine.h"

#include <QWebSocket>
#include <deque>

namespace Capture {

class WebSocketTranscriptionSocket::Worker : public QObject {
public:
    Worker(QUrl url, std::optional<QSslConfiguration> ssl) : m_url(std::move(url)), m_ssl(std::move(ssl)) {}

    void resume()
    {
        if (m_socket || m_ended)
            return;
        m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        m_socket->setMaxAllowedIncomingMessageSize(quint64(AssemblyAIStreamingEngine::maximumMessageBytes));
        if (m_ssl)
            m_socket->setSslConfiguration(*m_ssl);
        connect(m_socket, &QWebSocket::connected, this, [this] {
            m_open = true;
            while (!m_outgoing.empty()) {
                auto [message, completion] = std::move(m_outgoing.front());
                m_outgoing.pop_front();
                write(message, completion);
            }
        });
        connect(m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
            deliver(Message::ofText(text));
        });
        connect(m_socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &data) {
            deliver(Message::ofData(data));
        });
        connect(m_socket, &QWebSocket::disconnected, this, [this] { end(QStringLiteral("the connection closed")); });
        connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this](QAbstractSocket::SocketError) {
            end(QStringLiteral("the connection failed"));
        });
        m_socket->open(m_url);
    }

    void send(Message message, SendHandler completion)
    {
        if (m_ended) {
            completion(QStringLiteral("the connection is closed"));
            return;
        }
        if (!m_open) {
            m_outgoing.emplace_back(std::move(message), std::move(completion));
            return;
        }
        write(message, completion);
    }

    void receive(ReceiveHandler handler)
    {
        if (!m_incoming.empty()) {
            Message message = std::move(m_incoming.front());
            m_incoming.pop_front();
            handler(std::move(message));
            return;
        }
        if (m_ended) {
            handler(m_endReason);
            return;
        }
        m_receivers.push_back(std::move(handler));
    }

    void cancel(int closeCode, std::optional<QByteArray> reason)
    {
        if (m_socket && !m_ended) {
            m_ended = true;
            m_endReason = QStringLiteral("the connection was closed");
            m_socket->close(QWebSocketProtocol::CloseCode(closeCode), reason ? QString::fromUtf8(*reason) : QString());
            failPending();
        }
        m_ended = true;
    }

    void shutdown()
    {
        if (m_socket) {
            m_socket->disconnect(this);
            m_socket->abort();
        }
        m_ended = true;
        m_endReason = QStringLiteral("the connection was closed");
        failPending();
    }

private:
    void write(const Message &message, const SendHandler &completion)
    {
        const qint64 written = message.binary ? m_socket->sendBinaryMessage(message.data)
                                              : m_socket->sendTextMessage(message.text);
        const qint64 expected = message.binary ? message.data.size() : message.text.toUtf8().size();
        completion(written == expected ? std::nullopt : std::optional<QString>(QStringLiteral("the message was not sent")));
    }

    void deliver(Message message)
    {
        if (m_ended)
            return;
        if (!m_receivers.empty()) {
            ReceiveHandler handler = std::move(m_receivers.front());
            m_receivers.pop_front();
            handler(std::move(message));
            return;
        }
        m_incoming.push_back(std::move(message));
    }

    void end(const QString &reason)
    {
        if (m_ended)
            return;
        m_ended = true;
        m_endReason = reason;
        failPending();
    }

    void failPending()
    {
        auto outgoing = std::move(m_outgoing);
        m_outgoing.clear();
        for (auto &[message, completion] : outgoing)
            completion(QStringLiteral("the connection is closed"));
        auto receivers = std::move(m_receivers);
        m_receivers.clear();
        for (auto &handler : receivers)
            handler(m_endReason);
    }

    QUrl m_url;
    std::optional<QSslConfiguration> m_ssl;
    QWebSocket *m_socket = nullptr;
    bool m_open = false;
    bool m_ended = false;
    QString m_endReason;
    std::deque<std::pair<Message, SendHandler>> m_outgoing;
    std::deque<Message> m_incoming;
    std::deque<ReceiveHandler> m_receivers;
};

std::shared_ptr<WebSocketTranscriptionSocket> WebSocketTranscriptionSocket::make(const QUrl &url,
                                                                                 std::optional<QSslConfiguration> ssl)
{
    return std::shared_ptr<WebSocketTranscriptionSocket>(new WebSocketTranscriptionSocket(url, std::move(ssl)));
}

WebSocketTranscriptionSocket::WebSocketTranscriptionSocket(const QUrl &url, std::optional<QSslConfiguration> ssl)
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("speech-socket"));
    m_worker = new Worker(url, std::move(ssl));
    m_worker->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->start();
}

WebSocketTranscriptionSocket::~WebSocketTranscriptionSocket()
{
    Worker *worker = m_worker;
    if (QThread::currentThread() == m_thread) {
        // The last owner let go inside one of this socket's own handlers.
        worker->shutdown();
        m_thread->quit();
        return;
    }
    QMetaObject::invokeMethod(worker, [worker] { worker->shutdown(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

void WebSocketTranscriptionSocket::resume()
{
    Worker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker] { worker->resume(); }, Qt::QueuedConnection);
}

void WebSocketTranscriptionSocket::send(Message message, SendHandler completion)
{
    Worker *worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, message = std::move(message), completion = std::move(completion)]() mutable {
            worker->send(std::move(message), std::move(completion));
        },
        Qt::QueuedConnection);
}

void WebSocketTranscriptionSocket::receive(ReceiveHandler handler)
{
    Worker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, handler = std::move(handler)]() mutable { worker->receive(std::move(handler)); },
                              Qt::QueuedConnection);
}

void WebSocketTranscriptionSocket::cancel(int closeCode, std::optional<QByteArray> reason)
{
    Worker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, closeCode, reason] { worker->cancel(closeCode, reason); },
                              Qt::QueuedConnection);
}

} // namespace Capture
