#include "Platform/Linux/UrlHandoff.h"
#include "Platform/WebAuthSession.h"

#include "Tests/Support/Await.h"
#include "Tests/Support/ManualClock.h"
#include "Tests/Support/QtPrinters.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using Platform::UrlHandoff;
using Platform::WebAuthResult;
using Platform::WebAuthSession;
using TestSupport::await;
using namespace std::chrono_literals;

namespace {

const QString scheme = QStringLiteral("com.larkspur.vellum.mac");
const QUrl signInPage(QStringLiteral("https://accounts.example.com/o/oauth2/v2/auth?client_id=c"));

struct Browser {
    QList<QUrl> opened;
    bool works = true;
    std::function<bool(const QUrl &)> opener()
    {
        return [this](const QUrl &url) {
            opened.append(url);
            return works;
        };
    }
};

class WebAuthSessionTest : public ::testing::Test {
protected:
    TestSupport::ManualClock clock;
    TestSupport::FakeScheduler scheduler{clock};
    Browser browser;
    WebAuthSession session{Platform::WebAuthEnvironment{browser.opener(), &scheduler, 5min}};
};

// Runs `work` on another thread (a second instance blocks on its socket)
// while this thread serves the event loop.
template <typename Work>
auto fromAnotherInstance(Work work)
{
    std::atomic<bool> done = false;
    decltype(work()) result{};
    std::thread thread([&] {
        result = work();
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    thread.join();
    return result;
}

} // namespace

TEST_F(WebAuthSessionTest, WaitsForTheAddressOfItsScheme)
{
    auto pending = session.authenticate(signInPage, scheme);
    EXPECT_EQ(browser.opened, QList<QUrl>({signInPage}));
    EXPECT_TRUE(session.isPending());
    EXPECT_FALSE(session.deliver(QUrl(QStringLiteral("crayoned://card/x"))));
    EXPECT_FALSE(session.deliver(QUrl(QStringLiteral("https://example.com/oauth?code=1"))));
    const QUrl back(QStringLiteral("COM.larkspur.vellum.mac:/oauth?code=abc&state=s"));
    EXPECT_TRUE(session.deliver(back));
    EXPECT_FALSE(session.deliver(back)); // nothing is pending any more
    const WebAuthResult result = await(std::move(pending));
    EXPECT_EQ(result.status, WebAuthResult::Status::callback);
    EXPECT_EQ(result.url, back);
    EXPECT_FALSE(session.isPending());
}

TEST_F(WebAuthSessionTest, EndsWithoutAnAddress)
{
    struct Case {
        const char *name;
        std::function<void()> act;
        WebAuthResult::Status status;
    };
    const Case cases[] = {
        {"cancelled", [&] { session.cancel(); }, WebAuthResult::Status::cancelled},
        {"timed out", [&] { scheduler.advance(5min); }, WebAuthResult::Status::failed},
        {"replaced", [&] { auto next = session.authenticate(signInPage, scheme); session.cancel(); await(std::move(next)); },
         WebAuthResult::Status::cancelled},
    };
    for (const Case &c : cases) {
        auto pending = session.authenticate(signInPage, scheme);
        scheduler.advance(4min);
        EXPECT_TRUE(session.isPending()) << c.name;
        c.act();
        const WebAuthResult result = await(std::move(pending));
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.url, QUrl()) << c.name;
        EXPECT_EQ(result.status == WebAuthResult::Status::failed, !result.error.isEmpty()) << c.name;
        EXPECT_FALSE(session.isPending()) << c.name;
        EXPECT_EQ(scheduler.pendingCount(), 0u) << c.name;
    }

    browser.works = false;
    const WebAuthResult unopened = await(session.authenticate(signInPage, scheme));
    EXPECT_EQ(unopened.status, WebAuthResult::Status::failed);
    EXPECT_FALSE(session.isPending());
}

TEST(UrlHandoff, ASecondInstanceHandsItsAddressesToTheRunningOne)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("handoff"));
    UrlHandoff running(name);
    ASSERT_TRUE(running.listen());
    UrlHandoff second(name);
    EXPECT_FALSE(second.listen());

    TestSupport::ManualClock clock;
    TestSupport::FakeScheduler scheduler(clock);
    WebAuthSession session(Platform::WebAuthEnvironment{[](const QUrl &) { return true; }, &scheduler, 5min});
    QList<QUrl> received;
    QObject::connect(&running, &UrlHandoff::urlReceived, [&](const QUrl &url) {
        if (!session.deliver(url))
            received.append(url);
    });

    auto pending = session.authenticate(signInPage, scheme);
    const QUrl back(QStringLiteral("com.larkspur.vellum.mac:/oauth?code=4%2F0A&state=xyz"));
    const QUrl card(QStringLiteral("crayoned://card/0f8fad5b-d9cb-469f-a165-70867728950e"));
    EXPECT_TRUE(fromAnotherInstance([&] { return UrlHandoff::send({card, back}, name); }));
    const WebAuthResult result = await(std::move(pending));
    EXPECT_EQ(result.url, back);
    EXPECT_EQ(result.url.query(QUrl::FullyDecoded), QStringLiteral("code=4/0A&state=xyz"));
    EXPECT_EQ(received, QList<QUrl>({card}));

    // Junk and endless lines are not taken.
    const bool endless = fromAnotherInstance([&] {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (!socket.waitForConnected(2000))
            return true;
        socket.write(QByteArray(UrlHandoff::maximumLineLength * 2, 'a'));
        socket.waitForBytesWritten(2000);
        return socket.waitForDisconnected(3000) ? false : true;
    });
    EXPECT_FALSE(endless);
    EXPECT_TRUE(fromAnotherInstance([&] { return UrlHandoff::send({QUrl(QStringLiteral("no scheme"))}, name); }));
    EXPECT_EQ(received.size(), 1);
}

TEST(UrlHandoff, ReplacesASocketLeftBehindAndFailsWithoutARunningInstance)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("handoff"));
    EXPECT_FALSE(UrlHandoff::send({QUrl(QStringLiteral("crayoned://board"))}, name, 500));
    {
        QFile leftover(name);
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    }
    UrlHandoff running(name);
    EXPECT_TRUE(running.listen());
    EXPECT_TRUE(running.isListening());
}

TEST(UrlHandoff, AnAddressLongerThanALineIsRefusedWhole)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("handoff"));
    UrlHandoff running(name);
    ASSERT_TRUE(running.listen());
    QList<QUrl> received;
    QObject::connect(&running, &UrlHandoff::urlReceived, [&](const QUrl &url) { received.append(url); });

    const QByteArray tooLong = "com.larkspur.vellum.mac:/apple?id_token=" + QByteArray(UrlHandoff::maximumLineLength, 'a');
    const QByteArray answer = fromAnotherInstance([&] {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (!socket.waitForConnected(2000))
            return QByteArray("no connection");
        socket.write(tooLong + "\n\n");
        socket.waitForBytesWritten(2000);
        QByteArray text;
        while (socket.waitForReadyRead(2000))
            text += socket.readAll();
        return text;
    });
    EXPECT_TRUE(received.isEmpty());
    EXPECT_FALSE(answer.startsWith("ok"));
}
