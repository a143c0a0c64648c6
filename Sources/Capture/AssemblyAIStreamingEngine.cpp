#include "Sources/Capture/AssemblyAIStreamingEngine.h"

#include "Sources/Capture/WebSocketTranscriptionSocket.h"

#include <QCoroFuture>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

namespace Capture {

namespace {

Q_LOGGING_CATEGORY(lcStreaming, "com.larkspur.vellum.mac.streaming")

const QString forceEndpointText = QStringLiteral(R"({"type":"ForceEndpoint"})");
const QString terminateText = QStringLiteral(R"({"type":"Terminate"})");

struct TurnMessage {
    QString type;
    std::optional<QString> transcript;
    std::optional<bool> endOfTurn;
    std::optional<bool> turnIsFormatted;
    std::optional<int> turnOrder;
};

// A message without a string "type", with a member of the wrong type, or
// with a turn order outside 0...2^31-1 does not decode.
std::optional<TurnMessage> decodeTurnMessage(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    if (!o.value(QLatin1String("type")).isString())
        return std::nullopt;
    TurnMessage message;
    message.type = o.value(QLatin1String("type")).toString();
    auto optionalBool = [&](const char *key, std::optional<bool> &into) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return true;
        if (!v.isBool())
            return false;
        into = v.toBool();
        return true;
    };
    const QJsonValue transcript = o.value(QLatin1String("transcript"));
    if (!transcript.isUndefined() && !transcript.isNull()) {
        if (!transcript.isString())
            return std::nullopt;
        message.transcript = transcript.toString();
    }
    if (!optionalBool("end_of_turn", message.endOfTurn) || !optionalBool("turn_is_formatted", message.turnIsFormatted))
        return std::nullopt;
    const QJsonValue order = o.value(QLatin1String("turn_order"));
    if (!order.isUndefined() && !order.isNull()) {
        if (!order.isDouble())
            return std::nullopt;
        const qint64 a = order.toInteger(-1);
        const qint64 b = order.toInteger(-2);
        if (a != b || a < 0 || a > std::numeric_limits<int>::max())
            return std::nullopt;
        message.turnOrder = int(a);
    }
    return message;
}

} // namespace

std::shared_ptr<AssemblyAIStreamingEngine> AssemblyAIStreamingEngine::make(Options options)
{
    return std::shared_ptr<AssemblyAIStreamingEngine>(new AssemblyAIStreamingEngine(std::move(options)));
}

AssemblyAIStreamingEngine::AssemblyAIStreamingEngine(Options options)
    : m_options(std::move(options))
    , m_scheduler(m_options.scheduler ? *m_options.scheduler : Support::Scheduler::system())
{
    if (!m_options.makeSocket)
        m_options.makeSocket = [](const QUrl &url) { return WebSocketTranscriptionSocket::make(url); };
}

QUrl AssemblyAIStreamingEngine::sessionURL(const Options &options)
{
    auto item = [](const char *name, const QString &value) {
        return QLatin1String(name) + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    QStringList items{item("token", options.token), item("sample_rate", QStringLiteral("16000")),
                      item("encoding", QStringLiteral("pcm_s16le")), item("format_turns", QStringLiteral("true"))};
    if (options.speechModel)
        items.append(item("speech_model", *options.speechModel));
    if (!options.keyterms.isEmpty()) {
        const QByteArray json = QJsonDocument(QJsonArray::fromStringList(options.keyterms)).toJson(QJsonDocument::Compact);
        items.append(item("keyterms_prompt", QString::fromUtf8(json)));
    }
    QUrl url = options.serviceURL;
    url.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

QCoro::Task<std::variant<std::shared_ptr<TranscriptEventStream>, QString>> AssemblyAIStreamingEngine::start()
{
    m_socket = m_options.makeSocket(sessionURL(m_options));
    m_socket->resume();
    m_stream = std::make_shared<TranscriptEventStream>();
    receiveNext();
    std::shared_ptr<TranscriptEventStream> stream = m_stream; // co_return moves what it is given
    co_return stream;
}

void AssemblyAIStreamingEngine::receiveNext()
{
    std::weak_ptr<AssemblyAIStreamingEngine> weak = weak_from_this();
    m_socket->receive([weak](std::variant<TranscriptionSocket::Message, QString> result) {
        auto engine = weak.lock();
        if (!engine)
            return;
        if (std::holds_alternative<QString>(result)) {
            engine->degrade(QStringLiteral("stream receive failed"));
            return;
        }
        const auto &message = std::get<TranscriptionSocket::Message>(result);
        if (!message.binary)
            engine->handleText(message.text);
        engine->receiveNext();
    });
}

void AssemblyAIStreamingEngine::handleText(const QString &text)
{
    const auto message = decodeTurnMessage(text);
    if (!message)
        return;
    if (message->type == QLatin1String("Termination")) {
        m_stream->finish();
        return;
    }
    if (message->type != QLatin1String("Turn") || !message->transcript || !message->turnOrder)
        return;
    QMutexLocker lock(&m_lock);
    const auto assembled = m_turns.receive(*message->turnOrder, *message->transcript);
    if (!assembled)
        return;
    if (!message->endOfTurn.value_or(false)) {
        m_stream->yield(TranscriptEvent::partial(*assembled));
        return;
    }
    if (message->turnIsFormatted.value_or(false))
        m_stream->yield(TranscriptEvent::turnFinal(*message->transcript));
    m_stream->yield(TranscriptEvent::final(*assembled));
    auto waiters = std::move(m_waiters);
    m_waiters.clear();
    for (auto &[id, promise] : waiters) {
        promise->addResult(true);
        promise->finish();
    }
}

void AssemblyAIStreamingEngine::accept(const PcmBuffer &buffer)
{
    if (!m_acceptingAudio.load(std::memory_order_acquire))
        return;
    const auto socket = m_socket;
    if (!socket)
        return;
    QByteArray bytes;
    {
        QMutexLocker lock(&m_converterLock);
        if (!m_converter)
            m_converter = std::make_unique<Resampler>(int(std::lround(buffer.sampleRate)), buffer.channels);
        if (!m_converter->isValid())
            return;
        m_converter->convert(buffer, m_converted);
        if (m_converted.empty())
            return;
        bytes = QByteArray(reinterpret_cast<const char *>(m_converted.data()), qsizetype(m_converted.size() * 2));
    }
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    }
    std::weak_ptr<AssemblyAIStreamingEngine> weak = weak_from_this();
    socket->send(TranscriptionSocket::Message::ofData(std::move(bytes)), [weak](std::optional<QString> error) {
        if (!error)
            return;
        if (auto engine = weak.lock())
            engine->degrade(QStringLiteral("stream send failed"));
    });
}

void AssemblyAIStreamingEngine::resumeWaiter(const QUuid &id, bool confirmed)
{
    std::shared_ptr<QPromise<bool>> promise;
    {
        QMutexLocker lock(&m_lock);
        const auto it = m_waiters.find(id);
        if (it == m_waiters.end())
            return;
        promise = it->second;
        m_waiters.erase(it);
    }
    promise->addResult(confirmed);
    promise->finish();
}

QCoro::Task<EndpointFlush> AssemblyAIStreamingEngine::forceEndpoint()
{
    m_acceptingAudio.store(false, std::memory_order_release);
    if (!m_socket) {
        QMutexLocker lock(&m_lock);
        co_return EndpointFlush{m_turns.transcript(), false};
    }
    const QUuid id = QUuid::createUuid();
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    {
        QMutexLocker lock(&m_lock);
        m_waiters.emplace(id, promise);
    }
    std::weak_ptr<AssemblyAIStreamingEngine> weak = weak_from_this();
    m_socket->send(TranscriptionSocket::Message::ofText(forceEndpointText), [weak, id](std::optional<QString> error) {
        if (!error)
            return;
        if (auto engine = weak.lock())
            engine->resumeWaiter(id, false);
    });
    m_scheduler.schedule(m_options.endpointTimeout, [weak, id] {
        if (auto engine = weak.lock())
            engine->resumeWaiter(id, false);
    });
    const bool confirmed = co_await future;
    QMutexLocker lock(&m_lock);
    co_return EndpointFlush{m_turns.transcript(), confirmed};
}

void AssemblyAIStreamingEngine::resetTurns()
{
    {
        QMutexLocker lock(&m_lock);
        m_turns.reset();
    }
    m_acceptingAudio.store(true, std::memory_order_release);
    if (m_stream)
        m_stream->yield(TranscriptEvent::final(QString()));
}

QCoro::Task<void> AssemblyAIStreamingEngine::sleep(std::chrono::milliseconds duration)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    m_scheduler.schedule(duration, [promise] { promise->finish(); });
    co_await future;
}

QCoro::Task<void> AssemblyAIStreamingEngine::finish()
{
    m_acceptingAudio.store(false, std::memory_order_release);
    {
        QMutexLocker lock(&m_lock);
        if (m_finished)
            co_return;
        m_finished = true;
    }
    if (!m_socket)
        co_return;
    auto self = shared_from_this(); // the session closes even when its owner lets go
    co_await m_socket->send(TranscriptionSocket::Message::ofText(terminateText));
    co_await sleep(terminateGrace);
    m_socket->cancel(1000);
    if (m_stream)
        m_stream->finish();
}

void AssemblyAIStreamingEngine::degrade(const QString &reason)
{
    m_acceptingAudio.store(false, std::memory_order_release);
    {
        QMutexLocker lock(&m_lock);
        if (m_finished)
            return;
        m_finished = true;
    }
    qCInfo(lcStreaming) << "streaming session degraded:" << reason;
    if (m_stream) {
        m_stream->yield(TranscriptEvent::degraded(reason));
        m_stream->finish();
    }
    // A degraded session is over: close its socket so it never stays open.
    if (m_socket)
        m_socket->cancel(1000);
}

} // namespace Capture
