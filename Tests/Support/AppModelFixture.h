#pragma once
// The application model for tests, with every outside service replaced: a
// stub backend (with the in-memory keychain and fresh user defaults), the
// scripted key input behind the real key watcher, the real capture session
// on a fake microphone with a scripted speech engine, a recording display,
// a scripted inserter, an in-memory calendar store in the Berlin zone, and a
// manual clock whose scheduler only moves when the test advances it.
// Header only: include it from suites that link App_App.
//
//   TestSupport::AppModelFixture f;
//   AppModel &model = f.start();
//   f.speak("I'll send the deck");   // press, utterance, release
//   f.waitFor([&] { return f.inserter.calls.size() == 1; });

#include "Platform/Fake/FakeAudioInput.h"
#include "Platform/Fake/FakeCalendarStore.h"
#include "Platform/Fake/RecordingAnalyticsClient.h"
#include "Platform/Fake/ScriptedKeyEvents.h"
#include "Sources/App/AppModel.h"
#include "Tests/Support/BackendSession.h"
#include "Tests/Support/ManualClock.h"
#include "Tests/Support/SyncMailbox.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>
#include <QFuture>

#include <chrono>
#include <deque>
#include <memory>

namespace TestSupport {

// The display's windows, recorded.
class RecordingHUD : public HUDPanel {
public:
    int shows = 0;
    int hides = 0;
    QList<bool> interactive; // every setInteractive, in order
    void show() override { ++shows; }
    void hide() override { ++hides; }
    void setInteractive(bool value) override { interactive.append(value); }
};

// A speech engine that opens at once and answers each forced end of an
// utterance with the text the test set.
class ScriptedSpeechEngine : public Capture::TranscriptionEngine {
public:
    QString flushText;
    bool confirmed = true;
    std::optional<QString> startError;
    int starts = 0;

    QCoro::Task<std::variant<std::shared_ptr<Capture::TranscriptEventStream>, QString>> start() override
    {
        ++starts;
        if (startError)
            co_return *startError;
        m_stream = std::make_shared<Capture::TranscriptEventStream>();
        std::shared_ptr<Capture::TranscriptEventStream> stream = m_stream; // co_return moves what it is given
        co_return stream;
    }
    void accept(const Capture::PcmBuffer &) override {}
    QCoro::Task<Capture::EndpointFlush> forceEndpoint() override
    {
        if (holdFlush) {
            auto promise = std::make_shared<QPromise<void>>();
            promise->start();
            m_pendingFlush = promise;
            co_await promise->future();
        }
        co_return Capture::EndpointFlush{flushText, confirmed};
    }
    // While set, a forced end waits for releaseFlush().
    bool holdFlush = false;
    bool flushPending() const { return m_pendingFlush != nullptr; }
    void releaseFlush()
    {
        holdFlush = false;
        if (auto promise = std::exchange(m_pendingFlush, nullptr))
            promise->finish();
    }
    QCoro::Task<void> finish() override
    {
        if (m_stream)
            m_stream->finish();
        co_return;
    }

private:
    std::shared_ptr<Capture::TranscriptEventStream> m_stream;
    std::shared_ptr<QPromise<void>> m_pendingFlush;
};

// Records what would be pasted and answers a scripted outcome.
class ScriptedInserter {
public:
    struct Call {
        QString text;
        std::optional<Inserter::Target> target;
        Inserter::Timing timing;
    };
    QList<Call> calls;
    Inserter::Outcome outcome = Inserter::Outcome::inserted;

    auto function()
    {
        return [this](QString text, std::optional<Inserter::Target> target, Inserter::Timing timing) {
            return run(this, std::move(text), std::move(target), timing);
        };
    }

private:
    static QCoro::Task<Inserter::Outcome> run(ScriptedInserter *self, QString text,
                                              std::optional<Inserter::Target> target, Inserter::Timing timing)
    {
        self->calls.append({std::move(text), std::move(target), timing});
        co_return self->outcome;
    }
};

class AppModelFixture {
public:
    static QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0)
    {
        return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
    }

    AppModelFixture()
        : analytics(Platform::RecordingAnalyticsClient::install())
    {
        backend.info.set(QJsonObject{
            {QStringLiteral("APPAPIBaseURL"), backend.backend.baseURL().toString()},
            {QStringLiteral("APPSpeechStreamingURL"), QStringLiteral("ws://127.0.0.1:9/v3/ws")},
        });
        backend.backend.on(QStringLiteral("api/stt-token"), [](const StubBackend::Request &) {
            return StubBackend::Answer::json(200, QJsonObject{{QStringLiteral("token"), QStringLiteral("speech-token")}});
        });
        calendarStore->setAuthorizationStatus(Platform::CalendarAuthorization::FullAccess);
        target.pid = 4242;
        quick = SourceCapture::QuickContext{4242, QStringLiteral("org.example.Editor"), QStringLiteral("Editor"),
                                            QStringLiteral("Notes")};
    }
    ~AppModelFixture()
    {
        // Work of the services still on its way (board sync, status checks,
        // keychain reads) ends while its peers still exist.
        if (model)
            waitFor([this] { return !model->notesSync.isOperationInProgress(); });
        QTest::qWait(50);
        model.reset();
        QTest::qWait(20);
        Platform::AnalyticsClient::setShared(nullptr);
    }

    AppModel::Environment environment()
    {
        AppModel::Environment env;
        env.now = clock.asNow();
        env.calendar = Support::Calendar(QStringLiteral("Europe/Berlin"));
        env.scheduler = &timers;
        env.notesPath = dir.filePath(QStringLiteral("notes.json"));
        env.demoNotesPath = dir.filePath(QStringLiteral("demo-notes.json"));
        env.statsPath = dir.filePath(QStringLiteral("stats.json"));
        env.makeKeyEvents = [this] {
            auto scripted = std::make_unique<Platform::ScriptedKeyEvents>();
            keys = scripted.get();
            return scripted;
        };
        env.tap = Capture::HotkeyTap::Environment::live();
        env.tap.scheduler = &timers;
        env.tap.monotonicSeconds = [this] { return monotonic; };
        env.tap.isApplicationActive = [] { return false; };
        env.makeUpdater = [] { return Platform::Updater::system(); };
        env.accessibilityTrusted = [](bool) { return true; };
        env.activate = [] {};
        env.transcriber.makeAudioInput = [this]() -> std::unique_ptr<Platform::AudioInput> {
            auto input = std::make_unique<Platform::FakeAudioInput>();
            if (!microphonePresent)
                input->deviceFormat = std::nullopt;
            return input;
        };
        env.transcriber.makeEngine = [this](const QString &, const std::optional<QString> &) { return engine; };
        env.calendarStore = calendarStore;
        env.notesSync.keychain = backend.keychain.get();
        env.openURL = [](const QUrl &) { return false; };
        env.makeHUD = [this](AppModel &) -> std::unique_ptr<HUDPanel> {
            auto recording = std::make_unique<RecordingHUD>();
            hud = recording.get();
            return recording;
        };
        env.captureTarget = [this] { return std::optional<Inserter::Target>(target); };
        env.quickContext = [this] { return quick; };
        env.snapshot = [this](const SourceCapture::QuickContext &, bool) {
            ++snapshots;
            return QtFuture::makeReadyFuture(snapshot);
        };
        env.insert = inserter.function();
        env.copyText = [this](const QString &text) {
            copied.append(text);
            return clipboardTakes;
        };
        return env;
    }

    // Makes the model (and starts it unless told not to).
    AppModel &make(bool started = true)
    {
        model = std::make_unique<AppModel>(environment());
        model->permissions.probes.micStatus = [] { return PermissionsModel::MicStatus::authorised; };
        model->permissions.probes.fullDiskFacts = [] { return Capture::FullDiskFacts{false, true}; };
        model->permissions.probes.inputMonitoring = [] { return Platform::Permissions::InputMonitoring::granted; };
        if (started) {
            model->start();
            // The first board sync and the connection checks settle first.
            waitFor([this] { return !model->notesSync.isOperationInProgress(); });
            QTest::qWait(20);
        }
        return *model;
    }

    // The hold key, as the user presses and releases it; each press or
    // release is `held` seconds after the previous one on the key clock.
    void press()
    {
        monotonic += 1;
        keys->holdKey(true);
    }
    void release(double held = 1)
    {
        monotonic += held;
        keys->holdKey(false);
    }
    // Press, the utterance, release; then waits until the words were routed.
    void speak(const QString &words)
    {
        press();
        engine->flushText = words;
        waitFor([this] { return model->session.transcriber().state().kind
                                != Capture::LiveTranscriber::State::Kind::idle; });
        release();
        waitFor([this] { return !model->finalising(); });
    }

    // Runs the event loop until `condition` holds (false after 5 s).
    static bool waitFor(const std::function<bool()> &condition)
    {
        return QTest::qWaitFor(condition, 5000);
    }

    // Serves board sync from a mailbox that lives as long as the fixture.
    SyncMailbox &serveSync()
    {
        mailbox = std::make_unique<SyncMailbox>(clock.asNow());
        mailbox->serve(backend.backend);
        return *mailbox;
    }

    void advance(double seconds) { timers.advance(std::chrono::milliseconds(qRound64(seconds * 1000))); }

    QStringList events() const { return analytics->sentNames(); }
    // The properties of the last event of that name.
    Platform::AnalyticsProperties last(const QString &name) const
    {
        const auto sent = analytics->sent();
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->name == name)
                return it->properties;
        return {};
    }

    BackendSession backend;
    std::shared_ptr<Platform::RecordingAnalyticsClient> analytics;
    QTemporaryDir dir;
    ManualClock clock{utc(2026, 1, 5, 9)}; // a Monday
    FakeScheduler timers{clock};
    double monotonic = 100;
    std::shared_ptr<Platform::FakeCalendarStore> calendarStore = std::make_shared<Platform::FakeCalendarStore>();
    std::shared_ptr<ScriptedSpeechEngine> engine = std::make_shared<ScriptedSpeechEngine>();
    bool microphonePresent = true;
    Platform::ScriptedKeyEvents *keys = nullptr;
    RecordingHUD *hud = nullptr;
    ScriptedInserter inserter;
    Inserter::Target target;
    std::optional<SourceCapture::QuickContext> quick;
    SourceCapture::Snapshot snapshot;
    int snapshots = 0;
    QStringList copied;
    bool clipboardTakes = true;
    std::unique_ptr<SyncMailbox> mailbox;
    std::unique_ptr<AppModel> model;
};

} // namespace TestSupport
