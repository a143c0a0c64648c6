// Reply capture against a real Chromium: Gmail and LinkedIn pages served over
// TLS from 127.0.0.1 under their real host names, read over a private
// accessibility bus (each parent case runs its disabled session cases inside
// a desktop session), then one whole observer pass over the Gmail page.
#include "../ReplyObserverRig.h"
#include "Tests/Support/Eventually.h"
#include "Sources/Reply/GmailReplyAdapter.h"
#include "Sources/Reply/LinkedInReplyAdapter.h"
#include "Sources/Reply/ReplyAXCapture.h"
#include "Sources/Reply/ReplyOpaqueID.h"
#include "Sources/Reply/ReplySurfaceDefinition.h"
#include "Sources/Reply/ReplySurfaceObserver.h"

#include "Platform/Fake/FakeWorkspace.h"
#include "Platform/Linux/AtspiAccessibility.h"
#include "Tests/Support/DesktopSession.h"
#include "Tests/Support/QtPrinters.h"
#include "Tests/Support/StubPageServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace Reply;
namespace Capture = ReplyAXCapture;

const QString chrome = QStringLiteral("com.google.Chrome");
const QString gmailURL = QStringLiteral("https://mail.google.com/mail/u/0/#inbox/thread-id");
const QString linkedInURL = QStringLiteral("https://www.linkedin.com/messaging/thread/2-abc/");

const char *gmailPage = R"HTML(<!doctype html><html><head><meta charset="utf-8">
<title>Launch review - sam@example.com - Gmail</title></head><body>
<h2>Launch review</h2>
<div role="list" id="thread">
 <div role="listitem"><span role="button" tabindex="0">to me</span><div>Could we meet on Thursday at 3:30?</div></div>
 <div role="listitem"><span role="button" tabindex="0">to Sam</span><div>Thursday works for me.</div></div>
 <div role="listitem"><span role="button" tabindex="0">to me</span><div>Great, see you then at the office.</div></div>
</div>
<textarea aria-label="Message Body" id="body"></textarea>
<input id="other" aria-label="Search mail">
<script>
document.getElementById('body').focus();
let changed = false;
setInterval(async () => {
  if (changed) return;
  const state = await (await fetch('/state', {cache: 'no-store'})).text();
  if (state !== 'changed' || changed) return;
  changed = true;
  const item = document.createElement('div');
  item.setAttribute('role', 'listitem');
  item.innerHTML = '<span role="button" tabindex="0">to me</span><div>Are you also free on Friday afternoon?</div>';
  document.getElementById('thread').appendChild(item);
  location.hash = '#inbox/other-thread';
  document.getElementById('other').focus();
}, 100);
</script></body></html>)HTML";

const char *linkedInPage = R"HTML(<!doctype html><html><head><meta charset="utf-8">
<title>Messaging | LinkedIn</title></head><body>
<a href="/in/elena" title="Open Elena Sorvik’s profile">Elena Sorvik</a>
<ul>
 <li><div>SEP 3 Quentin Harlow sent the following message at 1:00 PM</div><div>Here is the plan for the launch.</div></li>
 <li><div>SEP 3 Elena Sorvik sent the following message at 1:05 PM</div><div>Can we ship on Friday?</div></li>
</ul>
<textarea aria-label="Write a message…" id="body"></textarea>
<script>document.getElementById('body').focus();</script>
</body></html>)HTML";

// Runs this binary's disabled cases matching `filter` in a desktop session
// with its own display and buses; skips when one of those can't start.
void runSessionCases(const QString &filter)
{
    if (auto missing = TestSupport::missingDesktopTool())
        GTEST_SKIP() << "not installed: " << missing->toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        GTEST_SKIP() << "chromium is not installed";
    const auto run = TestSupport::runInDesktopSession(filter);
    if (run.servicesMissing())
        GTEST_SKIP() << run.output.toStdString();
    ASSERT_TRUE(run.started) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
}

TEST(ReplyChromium, ReadsGmailAndLinkedInPages)
{
    runSessionCases(QStringLiteral("ChromiumSession.*"));
}

TEST(ReplyChromium, ObserverPreparesTheGmailThreadInFront)
{
    runSessionCases(QStringLiteral("ChromiumObserverSession.*"));
}

using TestSupport::eventually;

// A headless Chromium showing `url`, with the real hosts mapped to the stub.
class Browser {
public:
    Browser(const QString &url, quint16 port)
    {
        const QString rules = QStringLiteral("MAP mail.google.com 127.0.0.1:%1,MAP www.linkedin.com 127.0.0.1:%1").arg(port);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("chromium"),
                        {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"), QStringLiteral("--force-renderer-accessibility"),
                         QStringLiteral("--ignore-certificate-errors"), QStringLiteral("--host-resolver-rules=") + rules,
                         QStringLiteral("--user-data-dir=") + m_profile.path(), QStringLiteral("--no-first-run"), url});
        m_process.waitForStarted();
    }
    ~Browser()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    qint32 pid() const { return qint32(m_process.processId()); }

private:
    QTemporaryDir m_profile;
    QProcess m_process;
};

Capture::BrowserCapture captureOnce(Platform::Accessibility &ax, qint32 pid)
{
    return Capture::captureBrowser(ax, pid, QStringLiteral("Chromium"), chrome, [] { return std::chrono::steady_clock::now(); },
                                   [] { return QDateTime::currentDateTimeUtc(); });
}

// Elements projected before the page's own web area, in pre-order.
int elementsBeforePage(const ReplyAXNode &root)
{
    int count = 0;
    root.first([&](const ReplyAXNode &n) {
        ++count;
        return n.role == QLatin1String("AXWebArea");
    });
    return count - 1;
}

TEST(ChromiumSession, DISABLED_GmailThreadAndItsLease)
{
    TestSupport::StubPageServer server;
    ASSERT_TRUE(server.isListening());
    server.setPage(QStringLiteral("/mail/u/0/"), gmailPage);
    Browser browser(gmailURL, server.port());
    auto ax = std::make_shared<Platform::AtspiAccessibility>();

    // The page is read once its whole thread is exposed: the document's
    // address comes before its contents, and on a loaded machine a read that
    // runs past its limit leaves a branch out of one capture.
    Capture::BrowserCapture result;
    std::optional<ReplyContext> context;
    ASSERT_TRUE(eventually([&] {
        result = captureOnce(*ax, browser.pid());
        context = result.snapshot && result.snapshot->documentURL == gmailURL ? GmailReplyAdapter::parse(*result.snapshot)
                                                                               : std::nullopt;
        return context && context->turns.size() == 3;
    }, 25000)) << "last stage: " << result.stage.toStdString() << (context ? ", turns: " : ", no eligible context")
                << (context ? std::to_string(context->turns.size()) : std::string());
    QElapsedTimer timer;
    timer.start();
    result = captureOnce(*ax, browser.pid());
    std::printf("gmail capture: %lld ms, %d elements before the page\n", timer.elapsed(),
                result.snapshot ? elementsBeforePage(result.snapshot->root) : -1);

    EXPECT_EQ(context->turns[0].text, QStringLiteral("Could we meet on Thursday at 3:30?"));
    EXPECT_EQ(context->turns[1].speaker, ReplySpeaker::user);
    EXPECT_EQ(context->turns[2].speaker, ReplySpeaker::counterpart);
    EXPECT_EQ(context->owner.conversationID,
              ReplyOpaqueID::make(QStringLiteral("gmail"), chrome, QStringLiteral("thread-id"), QStringLiteral("Launch review")));

    Capture::Environment environment;
    environment.accessibility = ax;
    const auto lease = Capture::browserLease(browser.pid(), *context, context->owner, environment);
    ASSERT_TRUE(lease);
    EXPECT_TRUE(lease->target.additionalCurrentCheck());

    // The page's script adds a message, changes the fragment and moves the focus.
    server.setState(QStringLiteral("changed"));
    EXPECT_TRUE(eventually([&] { return !lease->target.additionalCurrentCheck(); }, 10000));
    std::optional<ReplyContext> next;
    EXPECT_TRUE(eventually([&] {
        const auto again = captureOnce(*ax, browser.pid());
        next = again.snapshot ? GmailReplyAdapter::observe(*again.snapshot) : std::nullopt;
        return next && next->turns.size() == 4;
    }, 10000));
    if (next) {
        EXPECT_EQ(next->turns.last().text, QStringLiteral("Are you also free on Friday afternoon?"));
    }
}

TEST(ChromiumSession, DISABLED_LinkedInConversation)
{
    TestSupport::StubPageServer server;
    ASSERT_TRUE(server.isListening());
    server.setPage(QStringLiteral("/messaging/thread/2-abc/"), linkedInPage);
    Browser browser(linkedInURL, server.port());
    Platform::AtspiAccessibility ax;
    Capture::BrowserCapture result;
    std::optional<ReplyContext> context;
    ASSERT_TRUE(eventually([&] {
        result = captureOnce(ax, browser.pid());
        context = result.snapshot && result.snapshot->documentURL == linkedInURL ? LinkedInReplyAdapter::parse(*result.snapshot)
                                                                                  : std::nullopt;
        return context && context->turns.size() == 2;
    }, 25000)) << "last stage: " << result.stage.toStdString() << (context ? ", turns: " : ", no eligible context")
                << (context ? std::to_string(context->turns.size()) : std::string());
    EXPECT_EQ(context->turns[1].text, QStringLiteral("Can we ship on Friday?"));
    EXPECT_EQ(context->owner.conversationID, ReplyOpaqueID::make(QStringLiteral("linkedin"), chrome,
                                                                 QStringLiteral("/messaging/thread/2-abc/"), QStringLiteral("Elena Sorvik")));
}

// The observer as the application builds it (the standard surface table, the
// real capture and adapters on the session's accessibility bus, the real
// grounding and coordinator), with the browser named frontmost.
TEST(ChromiumObserverSession, DISABLED_PreparesTheGmailThreadInFront)
{
    TestSupport::StubPageServer server;
    ASSERT_TRUE(server.isListening());
    server.setPage(QStringLiteral("/mail/u/0/"), gmailPage);
    Browser browser(gmailURL, server.port());
    auto ax = std::make_shared<Platform::AtspiAccessibility>();

    TestSupport::ReplyObserverRig rig;
    Platform::FakeWorkspace workspace;
    workspace.frontmost = Platform::RunningApplication{browser.pid(), chrome, QStringLiteral("Chromium"), {}, {}};
    Capture::Environment environment;
    environment.accessibility = ax;
    // Capture deadlines run on a clock at a tenth of real speed: on a loaded
    // machine a walk over the bus can take longer than its second, and a pass
    // that times out would clear what the test is looking at.
    environment.clock = [start = std::chrono::steady_clock::now()] {
        return start + (std::chrono::steady_clock::now() - start) / 10;
    };
    const auto on = [] { return true; };
    auto observer = rig.makeObserver(ReplySurfaceDefinition::standardTable({on, on, on}, [] { return false; }, environment),
                                     workspace, on, [ax] { return ax->isTrusted(); });

    // The page's conversation as speaker and text.
    using Turns = QList<std::pair<ReplySpeaker, QString>>;
    const Turns page{{ReplySpeaker::counterpart, QStringLiteral("Could we meet on Thursday at 3:30?")},
                     {ReplySpeaker::user, QStringLiteral("Thursday works for me.")},
                     {ReplySpeaker::counterpart, QStringLiteral("Great, see you then at the office.")}};
    const auto turnsOf = [](const std::optional<ReplyContext> &context) {
        Turns turns;
        if (context)
            for (const ReplyTurn &turn : context->turns)
                turns.append({turn.speaker, turn.text});
        return turns;
    };
    auto answerAll = [&, answered = size_t(0)]() mutable {
        for (; answered < rig.generator->calls.size(); ++answered)
            rig.generator->answer(answered, ReplyGenerationOutcome::suggestion(QStringLiteral("Thursday it is.")));
        rig.settle();
    };

    // Until the page is on screen a pass ends in a capture or observe failure;
    // the next tick starts another (a tick while a capture runs is ignored).
    // A read that runs past its bound reads as missing, so on a busy desktop
    // a pass can see the thread with a text left out; the pass after it sees
    // the whole thread as a changed conversation and prepares it again.
    observer->start();
    const bool prepared = eventually([&] {
        if (rig.stage().startsWith(QLatin1String("preparing:")) && !rig.generator->calls.empty()
            && turnsOf(rig.generator->calls.back().context) == page)
            return true;
        answerAll();
        rig.scheduler.advance(ReplySurfaceObserver::sampleInterval);
        return false;
    }, 25000, 100);
    ASSERT_TRUE(prepared) << "last stage: " << rig.stage().toStdString() << ", last capture stage: "
                          << Support::UserDefaults::standard().object(Capture::lastCaptureStageKey).toString().toStdString()
                          << ", generations: " << rig.generator->calls.size();
    EXPECT_EQ(rig.stage(), QStringLiteral("preparing:gmail-chrome-v1"));
    EXPECT_TRUE(observer->insertionLease());
    EXPECT_EQ(rig.generator->calls.back().context.source.adapterID, QStringLiteral("gmail-chrome-v1"));

    observer.reset();
}

} // namespace
