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
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A listener of another user in the running instance's place (a name taken in
// a shared temporary folder) gets nothing. Listening as another user needs root.
TEST(UrlHandoff, HandsNothingToAListenerOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "listening as another user needs root";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString name = dir.filePath(QStringLiteral("handoff"));
    const QByteArray path = QFile::encodeName(name);

    int ready[2], heard[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(heard), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here on: this is a copy of a threaded process.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::chmod(path.constData(), 0777) != 0 || ::listen(listener, 1) != 0)
            ::_exit(3);
        const char go = 1;
        if (::write(ready[1], &go, 1) != 1)
            ::_exit(4);
        // Bounded, so a parent that never connects can't leave the child behind.
        pollfd waiting{listener, POLLIN, 0};
        const int peer = ::poll(&waiting, 1, 10000) == 1 ? ::accept(listener, nullptr, nullptr) : -1;
        long total = peer >= 0 ? 0 : -2;
        char buffer[256];
        for (ssize_t n; peer >= 0 && (n = ::read(peer, buffer, sizeof buffer)) > 0;)
            total += n;
        if (::write(heard[1], &total, sizeof total) != sizeof total)
            ::_exit(5);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(heard[1]);
    char go = 0;
    ASSERT_EQ(::read(ready[0], &go, 1), 1);
    EXPECT_FALSE(UrlHandoff::send({QUrl(QStringLiteral("com.larkspur.vellum.mac:/apple?id_token=secret&state=s"))}, name, 1000));
    long total = -1;
    EXPECT_EQ(::read(heard[0], &total, sizeof total), ssize_t(sizeof total));
    EXPECT_EQ(total, 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ::close(ready[0]);
    ::close(heard[0]);
}
