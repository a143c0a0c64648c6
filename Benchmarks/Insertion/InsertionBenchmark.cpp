// The source snapshot over a chat window of 5,000 elements held in memory
// (a browser, so the web-area search runs too, then the thread collection up
// to its budget), and single AT-SPI reads of a real Qt window.
//
// The AT-SPI cases need a display and an enabled accessibility bus; run them
// inside a private session, e.g.
//   dbus-run-session -- sh -c 'Xvfb :97 -nolisten tcp & sleep 1; export DISPLAY=:97;
//     dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus
//       org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled variant:boolean:true;
//     build/Benchmarks/Insertion/bench_insertion; kill %1'
// Without them those cases report why they were skipped.

#include "Platform/Fake/FakeAccessibility.h"
#include "Platform/Linux/AtspiAccessibility.h"
#include "Sources/Capture/SourceCapture.h"
#include "Sources/Reply/ReplyAXCapture.h"
#include "Tests/Support/DesktopSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

using namespace std::chrono_literals;
namespace AX = Platform::AX;

constexpr qint32 chatPid = 4194430;

// Window → toolbar, split group (sidebar of 200 contacts, conversation of
// 940 messages of 5 elements each, composer), about 5,000 elements in all.
QJsonObject chatWindow()
{
    QJsonArray toolbar;
    for (int i = 0; i < 10; ++i)
        toolbar.append(QJsonObject{{"AXRole", "AXButton"}, {"AXTitle", QStringLiteral("Tool %1").arg(i)}});
    QJsonArray contacts;
    for (int i = 0; i < 200; ++i)
        contacts.append(QJsonObject{{"AXRole", "AXStaticText"}, {"AXValue", QStringLiteral("Contact %1").arg(i)}});
    QJsonArray messages;
    for (int i = 0; i < 940; ++i) {
        messages.append(QJsonObject{
            {"AXRole", "AXGroup"},
            {"children", QJsonArray{
                QJsonObject{{"AXRole", "AXStaticText"}, {"AXValue", i % 2 ? "Sam" : "Me"}},
                QJsonObject{{"AXRole", "AXStaticText"}, {"AXValue", QStringLiteral("Message number %1 about the launch plan").arg(i)}},
                QJsonObject{{"AXRole", "AXLink"}, {"AXValue", QStringLiteral("example.com/%1").arg(i)}},
                QJsonObject{{"AXRole", "AXImage"}, {"AXDescription", "avatar"}}}}});
    }
    QJsonObject composer{{"id", "composer"}, {"AXRole", "AXTextArea"}, {"AXValue", "I'll send the deck tomorrow"}};
    QJsonObject conversation{{"AXRole", "AXWebArea"}, {"AXURL", "https://chat.example.com/sam"},
                             {"children", QJsonArray{QJsonObject{{"AXRole", "AXGroup"}, {"children", messages}}, composer}}};
    QJsonObject split{{"AXRole", "AXSplitGroup"},
                      {"children", QJsonArray{QJsonObject{{"AXRole", "AXGroup"}, {"children", contacts}}, conversation}}};
    return QJsonObject{{"id", "w"}, {"AXRole", "AXWindow"}, {"AXTitle", "Sam - Chat"},
                       {"children", QJsonArray{QJsonObject{{"AXRole", "AXToolbar"}, {"children", toolbar}}, split}}};
}

void BM_SnapshotOfLargeWindow(benchmark::State &state)
{
    Platform::FakeAccessibility ax(QJsonObject{{"applications", QJsonArray{QJsonObject{
        {"pid", chatPid}, {"focusedWindow", "w"}, {"focused", "composer"}, {"windows", QJsonArray{chatWindow()}}}}}});
    const SourceCapture::QuickContext context{chatPid, QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome"),
                                              QStringLiteral("Sam - Chat")};
    const QDateTime at = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        auto snapshot = SourceCapture::capture(ax, context, false, std::chrono::steady_clock::now() + 250ms, at);
        if (!snapshot.text || !snapshot.source.deepLink)
            state.SkipWithError("the snapshot lost its text or address");
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(BM_SnapshotOfLargeWindow)->Unit(benchmark::kMillisecond);

// The page projection of a reply capture over the same 5,000-element window:
// the bounded walk stops at its budget of 520 elements.
void BM_ReplyPageCaptureOfLargeWindow(benchmark::State &state)
{
    Platform::FakeAccessibility ax(QJsonObject{{"applications", QJsonArray{QJsonObject{
        {"pid", chatPid}, {"focusedWindow", "w"}, {"focused", "composer"}, {"windows", QJsonArray{chatWindow()}}}}}});
    const Reply::ReplyAXCapture::Clock clock = [] { return std::chrono::steady_clock::now(); };
    const auto now = [] { return QDateTime::currentDateTimeUtc(); };
    for (auto _ : state) {
        auto result = Reply::ReplyAXCapture::captureBrowser(ax, chatPid, QStringLiteral("Google Chrome"),
                                                            QStringLiteral("com.google.Chrome"), clock, now);
        if (!result.snapshot)
            state.SkipWithError(result.stage.toStdString().c_str());
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ReplyPageCaptureOfLargeWindow)->Unit(benchmark::kMillisecond);

// Projection of all 5,000 elements, without the budget's stop.
void BM_ProjectionOfLargeWindow(benchmark::State &state)
{
    Platform::FakeAccessibility ax(QJsonObject{{"applications", QJsonArray{QJsonObject{
        {"pid", chatPid}, {"focusedWindow", "w"}, {"focused", "composer"}, {"windows", QJsonArray{chatWindow()}}}}}});
    const auto window = ax.element(ax.application(chatPid), AX::focusedWindow);
    const Reply::ReplyAXCapture::Deadline deadline{[] { return std::chrono::steady_clock::now(); },
                                                   std::chrono::steady_clock::now() + std::chrono::hours(1)};
    for (auto _ : state)
        benchmark::DoNotOptimize(Reply::ReplyAXCapture::project(ax, window, 0, 12, deadline));
}
BENCHMARK(BM_ProjectionOfLargeWindow)->Unit(benchmark::kMillisecond);

struct PeerSession {
    std::unique_ptr<TestSupport::AccessibilityPeer> peer;
    std::unique_ptr<Platform::AtspiAccessibility> ax;
    Platform::AXElement field;
    QString failure;
};

PeerSession &peerSession()
{
    static PeerSession session = [] {
        PeerSession s;
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            s.failure = QStringLiteral("no DISPLAY: run inside a session with Xvfb and the accessibility bus");
            return s;
        }
        s.peer = std::make_unique<TestSupport::AccessibilityPeer>();
        s.ax = std::make_unique<Platform::AtspiAccessibility>();
        QDeadlineTimer deadline(8000);
        while (!deadline.hasExpired()) {
            s.field = s.ax->element(s.ax->application(qint32(s.peer->pid())), AX::focusedUIElement);
            if (s.field && s.ax->string(s.field, AX::title) == QStringLiteral("Message"))
                return s;
            QEventLoop loop;
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
            loop.exec();
        }
        s.failure = QStringLiteral("the peer's field never showed on the accessibility bus");
        return s;
    }();
    return session;
}

void BM_AtspiRoleRead(benchmark::State &state)
{
    auto &session = peerSession();
    if (!session.failure.isEmpty()) {
        state.SkipWithError(session.failure.toStdString().c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(session.ax->string(session.field, AX::role));
}
BENCHMARK(BM_AtspiRoleRead)->Unit(benchmark::kMicrosecond);

void BM_AtspiFocusedElement(benchmark::State &state)
{
    auto &session = peerSession();
    if (!session.failure.isEmpty()) {
        state.SkipWithError(session.failure.toStdString().c_str());
        return;
    }
    const auto app = session.ax->application(qint32(session.peer->pid()));
    for (auto _ : state)
        benchmark::DoNotOptimize(session.ax->element(app, AX::focusedUIElement));
}
BENCHMARK(BM_AtspiFocusedElement)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
