// Insertion with doubles for the desktop and a manual clock: the clipboard
// outcome of each kind of saved clipboard, the checks before the paste chord,
// the read-back after it, and the one lane of the queue.
#include "Sources/Insertion/Inserter.h"
#include "Sources/Insertion/InsertionQueue.h"

#include "Platform/Fake/FakeAccessibility.h"
#include "Platform/Fake/FakeClipboard.h"
#include "Platform/Fake/FakeWorkspace.h"
#include "Platform/Fake/RecordingAnalyticsClient.h"
#include "Platform/Fake/ScriptedKeyEvents.h"
#include "Tests/Support/ManualClock.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Inserter::Outcome;
using Platform::ClipboardItem;
using Platform::FakeClipboard;

constexpr qint32 appPid = 4194420;

// Key posting that plays the focused application's paste: the field gets the
// clipboard's text appended, unless the test says the paste does nothing.
class PastingKeyEvents : public Platform::ScriptedKeyEvents {
public:
    std::function<void()> onPost;
    bool postChord(const Platform::KeyChord &chord, std::chrono::milliseconds keyGap) override
    {
        const bool ok = ScriptedKeyEvents::postChord(chord, keyGap);
        if (ok && onPost)
            onPost();
        return ok;
    }
};

QJsonObject desktop()
{
    QJsonObject field{{"id", "field"}, {"AXRole", "AXTextField"}, {"AXValue", "Hi "}};
    QJsonObject other{{"id", "other"}, {"AXRole", "AXTextField"}, {"AXValue", ""}};
    QJsonObject password{{"id", "password"}, {"AXRole", "AXSecureTextField"}};
    QJsonObject window{{"id", "w"}, {"AXRole", "AXWindow"}, {"children", QJsonArray{field, other, password}}};
    return QJsonObject{{"applications", QJsonArray{QJsonObject{
        {"pid", appPid}, {"focusedWindow", "w"}, {"focused", "field"}, {"windows", QJsonArray{window}}}}}};
}

ClipboardItem item(std::initializer_list<std::pair<const char *, QByteArray>> formats)
{
    ClipboardItem result;
    for (const auto &[type, data] : formats)
        result.formats.append({QString::fromLatin1(type), data});
    return result;
}

class InserterTest : public ::testing::Test {
public:
    void SetUp() override
    {
        analytics = Platform::RecordingAnalyticsClient::install();
        ax = std::make_shared<Platform::FakeAccessibility>(desktop());
        workspace.frontmost = Platform::RunningApplication{appPid, QStringLiteral("org.example.editor"), QStringLiteral("Editor"), {}, {}};
        keys.onPost = [this] {
            if (pasteChangesField)
                ax->setAttribute(QStringLiteral("field"), Platform::AX::value,
                                 QStringLiteral("Hi ") + clipboard.text().value_or(QString()));
        };
        env.workspace = &workspace;
        env.keyEvents = &keys;
        env.clipboard = &clipboard;
        env.accessibility = ax;
        env.scheduler = &timers;
    }
    void TearDown() override { Platform::AnalyticsClient::setShared(nullptr); }

protected:
    // Starts an insertion; `finish` runs the clock past both waits.
    void start(const QString &text, std::optional<Inserter::Target> target = std::nullopt)
    {
        outcome.reset();
        running = [](InserterTest *self, QString text, std::optional<Inserter::Target> target) -> QCoro::Task<void> {
            self->outcome = co_await Inserter::insert(text, std::move(target), {}, self->env, self->cancel);
        }(this, text, std::move(target));
    }
    Outcome finish()
    {
        timers.advance(140ms);
        timers.advance(420ms);
        EXPECT_TRUE(outcome.has_value());
        return outcome.value_or(Outcome::notInserted);
    }
    Outcome insert(const QString &text)
    {
        start(text);
        return finish();
    }
    QStringList insertionEvents() const
    {
        QStringList outcomes;
        for (const auto &event : analytics->captured())
            if (event.name == QLatin1String("insertion"))
                outcomes << std::get<QString>(event.properties.at(QStringLiteral("outcome")))
                                + QStringLiteral("/") + QString::number(std::get<qint64>(event.properties.at(QStringLiteral("settle_ms"))));
        return outcomes;
    }
    QString fieldValue() { return ax->string(ax->element(ax->application(appPid), Platform::AX::focusedUIElement), Platform::AX::value).value_or(QString()); }

public:
    TestSupport::ManualClock clock;
    TestSupport::FakeScheduler timers{clock};
    std::shared_ptr<Platform::RecordingAnalyticsClient> analytics;
    std::shared_ptr<Platform::FakeAccessibility> ax;
    Platform::FakeWorkspace workspace;
    PastingKeyEvents keys;
    FakeClipboard clipboard;
    Inserter::Environment env;
    Support::CancelToken cancel;
    bool pasteChangesField = true;
    std::optional<Outcome> outcome;
    QCoro::Task<void> running;
};

const ClipboardItem ownItem = item({{"text/plain", "booked"},
                                    {"org.nspasteboard.TransientType", {}},
                                    {"org.nspasteboard.AutoGeneratedType", {}},
                                    {"org.nspasteboard.source", "com.larkspur.vellum.mac"}});

struct ClipboardCase {
    const char *name;
    QList<ClipboardItem> before;
    Outcome outcome;
    QList<ClipboardItem> after;
};

class ClipboardOutcomes : public InserterTest, public ::testing::WithParamInterface<ClipboardCase> {};

TEST_P(ClipboardOutcomes, VerifiedInsertionRestoresWhatWasSavedWhole)
{
    const ClipboardCase &c = GetParam();
    clipboard.contents = c.before;
    EXPECT_EQ(insert(QStringLiteral("booked")), c.outcome);
    EXPECT_EQ(fieldValue(), QStringLiteral("Hi booked"));
    EXPECT_EQ(clipboard.contents, c.after);
    EXPECT_EQ(insertionEvents(), QStringList{Inserter::rawValue(c.outcome) + QStringLiteral("/140")});
}

const QByteArray pngLimit(Inserter::heavyTypeLimit, 'p');
const QByteArray pngOver(Inserter::heavyTypeLimit + 1, 'p');
const ClipboardItem copiedText = item({{"text/plain", "earlier"}, {"text/html", "<b>earlier</b>"}});

INSTANTIATE_TEST_SUITE_P(
    Saved, ClipboardOutcomes,
    ::testing::Values(
        ClipboardCase{"empty", {}, Outcome::insertedClipboardEmpty, {ownItem}},
        // The earlier item comes back without the markers of our own kind.
        ClipboardCase{"text", {item({{"text/plain", "earlier"}, {"org.nspasteboard.source", "com.other"}, {"text/html", "<b>earlier</b>"}})},
                      Outcome::inserted, {copiedText}},
        // A copied password keeps its concealed marker when it comes back.
        ClipboardCase{"concealed", {item({{"text/plain", "s3cret"}, {"x-kde-passwordManagerHint", "secret"}})},
                      Outcome::inserted, {item({{"text/plain", "s3cret"}, {"x-kde-passwordManagerHint", "secret"}})}},
        ClipboardCase{"markers only", {item({{"org.nspasteboard.TransientType", {}}, {"x-kde-passwordManagerHint", "secret"}})},
                      Outcome::insertedClipboardKept, {ownItem}},
        ClipboardCase{"image at the limit", {item({{"image/png", pngLimit}})}, Outcome::inserted, {item({{"image/png", pngLimit}})}},
        ClipboardCase{"image over the limit", {item({{"image/png", pngOver}, {"text/plain", "caption"}})},
                      Outcome::insertedClipboardKept, {ownItem}},
        ClipboardCase{"unreadable format", {ClipboardItem{{{QStringLiteral("text/plain"), QByteArray("a")}, {QStringLiteral("application/x-broken"), std::nullopt}}}},
                      Outcome::insertedClipboardKept, {ownItem}}),
    [](const auto &info) {
        QString name = QString::fromLatin1(info.param.name);
        return name.replace(QLatin1Char(' '), QLatin1Char('_')).toStdString();
    });

TEST_F(InserterTest, PostsTheChordAfterTheSettleWaitAndReadsBackAfterTheVerifyWait)
{
    start(QStringLiteral("booked"));
    timers.advance(139ms);
    EXPECT_TRUE(keys.posted.empty());
    timers.advance(1ms);
    ASSERT_EQ(keys.posted.size(), 1u);
    EXPECT_EQ(keys.posted[0].chord, (Platform::KeyChord{Qt::Key_V, Qt::ControlModifier}));
    EXPECT_EQ(keys.posted[0].keyGap, 10ms);
    timers.advance(419ms);
    EXPECT_FALSE(outcome);
    timers.advance(1ms);
    EXPECT_EQ(outcome, Outcome::insertedClipboardEmpty);
}

TEST_F(InserterTest, TerminalGetsCtrlShiftV)
{
    workspace.frontmost->identity = QStringLiteral("org.gnome.Terminal");
    insert(QStringLiteral("ls"));
    ASSERT_EQ(keys.posted.size(), 1u);
    EXPECT_EQ(keys.posted[0].chord, (Platform::KeyChord{Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier}));
}

// A paste that changed nothing: no event, and the user's clipboard goes back
// instead of the dictation staying on it.
TEST_F(InserterTest, UnchangedFieldIsNotInsertedAndGetsTheClipboardBack)
{
    pasteChangesField = false;
    clipboard.contents = {copiedText};
    EXPECT_EQ(insert(QStringLiteral("booked")), Outcome::notInserted);
    EXPECT_EQ(clipboard.contents, QList<ClipboardItem>{copiedText});
    EXPECT_TRUE(insertionEvents().isEmpty());
}

TEST_F(InserterTest, WithoutAFocusedElementThePasteIsUnverifiedAndTheClipboardStillRestored)
{
    ax->setFocus(appPid, QString());
    clipboard.contents = {copiedText};
    EXPECT_EQ(insert(QStringLiteral("booked")), Outcome::insertionUnverified);
    EXPECT_EQ(keys.posted.size(), 1u);
    EXPECT_EQ(clipboard.contents, QList<ClipboardItem>{copiedText});
    // The event carries the clipboard outcome, not the verification.
    EXPECT_EQ(insertionEvents(), QStringList{QStringLiteral("inserted/140")});
}

TEST_F(InserterTest, ChangedValueWithoutTheTextIsUnverified)
{
    keys.onPost = [this] { ax->setAttribute(QStringLiteral("field"), Platform::AX::value, QStringLiteral("autocorrected")); };
    EXPECT_EQ(insert(QStringLiteral("booked")), Outcome::insertionUnverified);
}

// Whatever happens during the settle wait, no chord goes out; the user's
// clipboard comes back only while it is still ours to write.
TEST_F(InserterTest, SettleWaitAborts)
{
    struct Abort {
        const char *name;
        std::function<void(InserterTest &)> happen;
        bool clipboardRestored;
    };
    const std::vector<Abort> aborts{
        {"other app in front", [](InserterTest &t) { t.workspace.frontmost->pid = 1; }, true},
        {"focus moved", [](InserterTest &t) { t.ax->setFocus(appPid, QStringLiteral("other")); }, true},
        {"trust withdrawn", [](InserterTest &t) { t.ax->setTrusted(false); }, true},
        {"cancelled", [](InserterTest &t) { t.cancel.cancel(); }, true},
        {"keys can't be posted", [](InserterTest &t) { t.keys.postingWorks = false; }, true},
        {"another program copied", [](InserterTest &t) { t.clipboard.changeByOtherProgram({FakeClipboard::textItem(QStringLiteral("theirs"))}); }, false},
    };
    for (const Abort &abort : aborts) {
        SCOPED_TRACE(abort.name);
        SetUp();
        keys.posted.clear();
        keys.postingWorks = true;
        cancel = Support::CancelToken();
        clipboard.contents = {copiedText};
        start(QStringLiteral("booked"));
        abort.happen(*this);
        EXPECT_EQ(finish(), Outcome::notInserted);
        EXPECT_TRUE(keys.posted.empty());
        EXPECT_EQ(fieldValue().startsWith(QStringLiteral("Hi booked")), false);
        if (abort.clipboardRestored)
            EXPECT_EQ(clipboard.contents, QList<ClipboardItem>{copiedText});
        else
            EXPECT_EQ(clipboard.text(), QStringLiteral("theirs"));
        EXPECT_TRUE(insertionEvents().isEmpty());
    }
}

// An unfocused clipboard write that didn't take must never paste what the
// clipboard held before.
TEST_F(InserterTest, ClipboardThatDoesNotReadBackOurTextIsNotPasted)
{
    clipboard.contents = {copiedText};
    clipboard.writesTake = false;
    EXPECT_EQ(insert(QStringLiteral("booked")), Outcome::notInserted);
    EXPECT_TRUE(keys.posted.empty());
}

TEST_F(InserterTest, FailedWriteGivesTheSavedClipboardBack)
{
    clipboard.contents = {copiedText};
    clipboard.failingWrites = 1;
    start(QStringLiteral("booked"));
    EXPECT_EQ(outcome, Outcome::notInserted);
    EXPECT_EQ(clipboard.contents, QList<ClipboardItem>{copiedText});
    EXPECT_EQ(timers.pendingCount(), 0u);
}

TEST_F(InserterTest, NothingIsWrittenForATargetThatIsNotCurrent)
{
    struct Refusal {
        const char *name;
        std::function<void(InserterTest &)> set;
    };
    const std::vector<Refusal> refusals{
        {"no application in front", [](InserterTest &t) { t.workspace.frontmost.reset(); }},
        {"password field", [](InserterTest &t) { t.ax->setFocus(appPid, QStringLiteral("password")); }},
        {"not trusted", [](InserterTest &t) { t.ax->setTrusted(false); }},
    };
    for (const Refusal &refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        SetUp();
        clipboard.writes = 0;
        refusal.set(*this);
        start(QStringLiteral("booked"));
        EXPECT_EQ(outcome, Outcome::notInserted);
        EXPECT_EQ(clipboard.writes, 0);
    }
}

TEST_F(InserterTest, TargetChecksAndFocusRestore)
{
    auto target = Inserter::Target::capture(env);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->pid, appPid);
    EXPECT_EQ(ax->idOf(target->element), QStringLiteral("field"));
    EXPECT_TRUE(target->isCurrent(env));

    bool extra = false;
    target->additionalCurrentCheck = [&extra] { return extra; };
    EXPECT_FALSE(target->isCurrent(env));
    EXPECT_FALSE(target->restoreFocus(env));
    extra = true;

    ax->setFocus(appPid, QStringLiteral("other"));
    EXPECT_FALSE(target->isCurrent(env));
    EXPECT_TRUE(target->restoreFocus(env));
    EXPECT_EQ(ax->focusRequests(), QStringList{QStringLiteral("field")});

    // A password field is never given the focus.
    Inserter::Target secure{appPid, nullptr, {}};
    ax->setFocus(appPid, QStringLiteral("password"));
    secure.element = ax->element(ax->application(appPid), Platform::AX::focusedUIElement);
    EXPECT_FALSE(secure.isCurrent(env));
    EXPECT_FALSE(secure.restoreFocus(env));
    EXPECT_EQ(ax->focusRequests().size(), 1);

    // Without an element, being in front and trusted is enough.
    Inserter::Target bare{appPid, nullptr, {}};
    EXPECT_TRUE(bare.isCurrent(env));
    workspace.frontmost->pid = 1;
    EXPECT_FALSE(bare.isCurrent(env));
}

// A dictation and a reply enqueued together: the reply's focus restore, its
// clipboard write and its chord all come after the dictation has put the
// user's clipboard back.
TEST_F(InserterTest, DictationAndReplyInTheLaneNeverOverlap)
{
    InsertionQueue queue;
    clipboard.contents = {copiedText};
    QStringList steps;
    keys.onPost = [&] {
        steps << QStringLiteral("chord with ") + clipboard.text().value_or(QString());
        ax->setAttribute(QStringLiteral("field"), Platform::AX::value, fieldValue() + clipboard.text().value_or(QString()));
    };
    const auto replyTarget = *Inserter::Target::capture(env);
    std::optional<Outcome> dictation, reply;
    auto runDictation = [&]() -> QCoro::Task<void> { dictation = co_await queue.insertDictation(QStringLiteral("one"), std::nullopt, {}, env); };
    auto runReply = [&]() -> QCoro::Task<void> { reply = co_await queue.insertReply(QStringLiteral("two"), replyTarget, {}, env); };
    auto first = runDictation();
    ax->setFocus(appPid, QStringLiteral("other"));
    auto second = runReply();
    // The dictation's target moved away before its chord: it gives up and
    // hands the clipboard back; only then does the reply restore its focus.
    for (int i = 0; i < 40 && !(dictation && reply); ++i) {
        timers.advance(70ms);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(dictation && reply);
    EXPECT_EQ(*dictation, Outcome::notInserted);
    EXPECT_EQ(*reply, Outcome::inserted);
    EXPECT_EQ(steps, QStringList{QStringLiteral("chord with two")});
    EXPECT_EQ(ax->focusRequests(), QStringList{QStringLiteral("field")});
    EXPECT_EQ(clipboard.contents, QList<ClipboardItem>{copiedText});
}

// Operations of the lane run one at a time in enqueue order, each after the
// previous one has returned, however long it takes.
TEST(InsertionQueue, RunsOperationsOneAfterAnother)
{
    TestSupport::ManualClock clock;
    TestSupport::FakeScheduler timers{clock};
    InsertionQueue queue;
    QStringList log;
    auto operation = [&](QString name, std::chrono::milliseconds takes) {
        return std::function<QCoro::Task<int>()>([&, name, takes]() -> QCoro::Task<int> {
            log << name + QStringLiteral(" starts");
            struct Wait {
                Support::Scheduler &s;
                std::chrono::milliseconds d;
                bool await_ready() const { return false; }
                void await_suspend(std::coroutine_handle<> h) { s.schedule(d, [h] { h.resume(); }); }
                void await_resume() const {}
            };
            co_await Wait{timers, takes};
            log << name + QStringLiteral(" ends");
            co_return int(takes.count());
        });
    };
    auto dictation = queue.enqueue(operation(QStringLiteral("dictation"), 560ms));
    auto reply = queue.enqueue(operation(QStringLiteral("reply"), 10ms));
    auto third = queue.enqueue(operation(QStringLiteral("third"), 1ms));
    EXPECT_TRUE(queue.isBusy());
    // The lane hands over through the event loop.
    for (int i = 0; i < 60; ++i) {
        timers.advance(10ms);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(log, (QStringList{"dictation starts", "dictation ends", "reply starts", "reply ends", "third starts", "third ends"}));
    EXPECT_FALSE(queue.isBusy());
}

} // namespace
