#include "Sources/Handoff/HandoffRunner.h"

#include "Platform/Fake/FakeClipboard.h"
#include "Platform/Fake/FakeWorkspace.h"
#include "Tests/Support/Await.h"
#include "Tests/Support/DesktopSession.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace HandoffRunner;
namespace CH = Cards::CardHandoff;

namespace {

QStringList ids(const QList<CH::Target> &targets)
{
    QStringList out;
    for (const auto &t : targets)
        out.append(t.id);
    return out;
}

void writeExecutable(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString clipboardText(Platform::FakeClipboard &clipboard)
{
    const auto text = clipboard.text();
    return text.value_or(QString());
}

struct Started {
    QString program;
    QStringList arguments;
};

class HandoffRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        env.workspace = &workspace;
        env.clipboard = &clipboard;
        env.home = dir.path() + QStringLiteral("/home");
        env.productFolder = dir.path() + QStringLiteral("/data/Crayoned");
        env.schemeHandler = [this](QString scheme) -> QCoro::Task<std::optional<QString>> {
            probed.append(scheme);
            co_return handler;
        };
        env.findProgram = [this](const QString &program) -> std::optional<QString> {
            if (programs.contains(program))
                return QStringLiteral("/usr/bin/") + program;
            return std::nullopt;
        };
        env.startDetached = [this](const QString &program, const QStringList &arguments) {
            started.append({program, arguments});
            return startSucceeds;
        };
        QDir().mkpath(env.home);
    }

    std::optional<HandoffError> run(const CH::Target &target, const QString &markdown)
    {
        return TestSupport::await(perform(target, card, markdown, env));
    }

    QTemporaryDir dir;
    Platform::FakeWorkspace workspace;
    Platform::FakeClipboard clipboard;
    Environment env;
    std::optional<QString> handler;
    QStringList probed;
    QStringList programs;
    QList<Started> started;
    bool startSucceeds = true;
    QUuid card = QUuid::fromString(QStringLiteral("{6F1C2A3B-0000-4000-8000-00000000ABCD}"));
};

} // namespace

TEST_F(HandoffRunnerTest, CommandLineToolMissingWritesNothing)
{
    const auto error = run(CH::claudeCLI(), QStringLiteral("brief"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), QStringLiteral("`claude` isn't installed where Crayoned can find it."));
    EXPECT_FALSE(QFileInfo::exists(env.productFolder + QStringLiteral("/handoff")));
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(HandoffRunnerTest, CommandLineToolGetsPrivateFilesAndATerminalArgumentList)
{
    const QString tool = env.home + QStringLiteral("/.local/bin/claude");
    writeExecutable(tool, "#!/bin/sh\n");
    programs = {QStringLiteral("x-terminal-emulator"), QStringLiteral("xterm")};
    const QString folder = env.productFolder + QStringLiteral("/handoff");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)); // wide open before
    const QString brief = QStringLiteral("# Handoff brief\n\u00e9 \"$(id)\"\n");

    for (int round = 0; round < 2; ++round) { // a second hand-off replaces both files
        started.clear();
        ASSERT_FALSE(run(CH::claudeCLI(), brief + QString::number(round)));
        const QString md = folder + QStringLiteral("/6f1c2a3b-0000-4000-8000-00000000abcd.md");
        const QString script = folder + QStringLiteral("/6f1c2a3b-0000-4000-8000-00000000abcd.command");
        EXPECT_EQ(QFileInfo(folder).permissions() & 0x0777, QFileDevice::Permissions(0x0700));
        EXPECT_EQ(QFileInfo(md).permissions() & 0x0777, QFileDevice::Permissions(0x0600));
        EXPECT_EQ(QFileInfo(script).permissions() & 0x0777, QFileDevice::Permissions(0x0700));
        QFile file(md);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(file.readAll()), brief + QString::number(round));
        QFile scriptFile(script);
        ASSERT_TRUE(scriptFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(scriptFile.readAll()), CH::commandScript(CH::claudeCLI(), tool, md));
        ASSERT_EQ(started.size(), 1);
        EXPECT_EQ(started[0].program, QStringLiteral("/usr/bin/x-terminal-emulator"));
        EXPECT_EQ(started[0].arguments, (QStringList{QStringLiteral("-e"), QStringLiteral("/bin/sh"), script}));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
    }
}

TEST_F(HandoffRunnerTest, TerminalTableAndItsFallbacks)
{
    struct Case {
        QStringList installed;
        QString program;
        QStringList leading;
    } cases[] = {
        {{QStringLiteral("xterm"), QStringLiteral("x-terminal-emulator")}, QStringLiteral("x-terminal-emulator"), {QStringLiteral("-e")}},
        {{QStringLiteral("konsole"), QStringLiteral("gnome-terminal")}, QStringLiteral("gnome-terminal"), {QStringLiteral("--")}},
        {{QStringLiteral("xfce4-terminal")}, QStringLiteral("xfce4-terminal"), {QStringLiteral("-x")}},
        {{QStringLiteral("kitty"), QStringLiteral("foot")}, QStringLiteral("kitty"), {}},
        {{QStringLiteral("xterm")}, QStringLiteral("xterm"), {QStringLiteral("-e")}},
    };
    for (const Case &c : cases) {
        const auto found = terminal([&](const QString &p) -> std::optional<QString> {
            return c.installed.contains(p) ? std::optional<QString>(p) : std::nullopt;
        });
        ASSERT_TRUE(found) << c.program.toStdString();
        EXPECT_EQ(found->program, c.program);
        EXPECT_EQ(found->leadingArguments, c.leading);
    }
    EXPECT_FALSE(terminal([](const QString &) { return std::nullopt; }));

    writeExecutable(env.home + QStringLiteral("/.cargo/bin/codex"), "#!/bin/sh\n");
    ASSERT_FALSE(run(CH::codexCLI(), QStringLiteral("b"))); // no terminal: the script runs by itself
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].program, QStringLiteral("/bin/sh"));
    EXPECT_EQ(started[0].arguments.size(), 1);
    startSucceeds = false;
    const auto error = run(CH::codexCLI(), QStringLiteral("b"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), QStringLiteral("Couldn't open a terminal."));
}

TEST_F(HandoffRunnerTest, HandoffFolderThatIsAFileIsReportedAndLeftAlone)
{
    writeExecutable(env.home + QStringLiteral("/.local/bin/claude"), "#!/bin/sh\n");
    QDir().mkpath(env.productFolder);
    QFile blocker(env.productFolder + QStringLiteral("/handoff"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("keep me");
    blocker.close();
    const auto error = run(CH::claudeCLI(), QStringLiteral("brief"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, HandoffError::Kind::fileSystem);
    EXPECT_TRUE(error->description().startsWith(QStringLiteral("Couldn't write the hand-off files")));
    ASSERT_TRUE(blocker.open(QIODevice::ReadOnly));
    EXPECT_EQ(blocker.readAll(), QByteArray("keep me"));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(QDir(env.productFolder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

TEST_F(HandoffRunnerTest, ToolMustBeAnExecutableRegularFile)
{
    const QString local = env.home + QStringLiteral("/.local/bin/claude");
    QDir().mkpath(local); // a folder named like the tool
    const QString npm = env.home + QStringLiteral("/.npm-global/bin/claude");
    writeExecutable(npm, "#!/bin/sh\n");
    QFile::setPermissions(npm, QFileDevice::ReadOwner | QFileDevice::WriteOwner); // not executable
    EXPECT_FALSE(executablePath(CH::claudeCLI(), env));
    const QString real = env.home + QStringLiteral("/real-claude");
    writeExecutable(real, "#!/bin/sh\n");
    QDir().mkpath(env.home + QStringLiteral("/.bun/bin"));
    ASSERT_TRUE(QFile::link(real, env.home + QStringLiteral("/.bun/bin/claude")));
    EXPECT_EQ(executablePath(CH::claudeCLI(), env), env.home + QStringLiteral("/.bun/bin/claude"));
}

TEST_F(HandoffRunnerTest, WebTargets)
{
    // Too long for an address: copied, and the bare address opens.
    const QString longBrief(5000, u'\u00e9');
    EXPECT_TRUE(willCopyInstead(CH::chatgptWeb(), longBrief));
    ASSERT_FALSE(run(CH::chatgptWeb(), longBrief));
    EXPECT_EQ(clipboardText(clipboard), longBrief);
    EXPECT_EQ(workspace.opened, QList<QUrl>{QUrl(QStringLiteral("https://chatgpt.com/"))});

    // Claude with a registered desktop handler: the same address on its own scheme.
    workspace.opened.clear();
    handler = QStringLiteral("claude-desktop.desktop");
    EXPECT_FALSE(willCopyInstead(CH::claudeWeb(), QStringLiteral("hi there")));
    ASSERT_FALSE(run(CH::claudeWeb(), QStringLiteral("hi there")));
    ASSERT_EQ(workspace.opened.size(), 1);
    EXPECT_EQ(workspace.opened[0].toString(QUrl::FullyEncoded), QStringLiteral("claude://claude.ai/new?q=hi%20there"));
    EXPECT_EQ(probed, QStringList{QStringLiteral("claude")});

    // Both fail: the web address was tried second.
    workspace.opened.clear();
    workspace.openSucceeds = false;
    auto error = run(CH::claudeWeb(), QStringLiteral("hi"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), QStringLiteral("Couldn't open Claude."));
    ASSERT_EQ(workspace.opened.size(), 2);
    EXPECT_EQ(workspace.opened[1].scheme(), QStringLiteral("https"));

    // Other web targets never ask for the desktop handler.
    probed.clear();
    workspace.opened.clear();
    workspace.openSucceeds = true;
    ASSERT_FALSE(run(CH::chatgptWeb(), QStringLiteral("hi")));
    EXPECT_TRUE(probed.isEmpty());
    EXPECT_EQ(workspace.opened[0].scheme(), QStringLiteral("https"));

    error = run(CH::cowork(), QStringLiteral("hi"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), QStringLiteral("Not available yet."));
    for (const auto &t : {CH::copyMarkdown(), CH::claudeCLI(), CH::codexCLI(), CH::cowork()})
        EXPECT_FALSE(willCopyInstead(t, longBrief)) << t.id.toStdString();

    ASSERT_FALSE(run(CH::copyMarkdown(), QStringLiteral("copied")));
    EXPECT_EQ(clipboardText(clipboard), QStringLiteral("copied"));
}

TEST_F(HandoffRunnerTest, AvailableTargetsFollowTheInstalledTools)
{
    EXPECT_EQ(ids(availableTargets(env)),
              (QStringList{QStringLiteral("copy"), QStringLiteral("claude-web"), QStringLiteral("chatgpt-web")}));
    writeExecutable(env.home + QStringLiteral("/.volta/bin/codex"), "#!/bin/sh\n");
    writeExecutable(env.home + QStringLiteral("/.claude/local/claude"), "#!/bin/sh\n");
    EXPECT_EQ(ids(availableTargets(env)),
              (QStringList{QStringLiteral("copy"), QStringLiteral("claude-web"), QStringLiteral("chatgpt-web"),
                           QStringLiteral("claude-cli"), QStringLiteral("codex-cli")}));
}

TEST(HandoffSchemeProbe, ReadsTheDesktopDefaultAndGivesUpOnAHangingProbe)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        GTEST_SKIP() << "xdg-mime (xdg-utils) is not installed";
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DESKTOP_SESSION");
    qunsetenv("KDE_FULL_SESSION");
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    QDir().mkpath(config);
    QDir().mkpath(data + QStringLiteral("/applications"));
    QFile list(config + QStringLiteral("/mimeapps.list"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("[Default Applications]\nx-scheme-handler/claude=claude-desktop.desktop\n");
    list.close();
    QFile entry(data + QStringLiteral("/applications/claude-desktop.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Claude\nExec=true %u\nMimeType=x-scheme-handler/claude;\n");
    entry.close();

    EXPECT_EQ(TestSupport::await(queryDefaultHandler(QStringLiteral("claude"))), QStringLiteral("claude-desktop.desktop"));
    EXPECT_EQ(TestSupport::await(queryDefaultHandler(QStringLiteral("nothing-registered"))), std::nullopt);

    QTemporaryDir dir;
    const QString hanging = dir.path() + QStringLiteral("/hanging-probe");
    writeExecutable(hanging, "#!/bin/sh\nexec sleep 30\n");
    EXPECT_EQ(TestSupport::await(queryDefaultHandler(QStringLiteral("claude"), hanging, 200)), std::nullopt);
    EXPECT_EQ(TestSupport::await(queryDefaultHandler(QStringLiteral("claude"), dir.path() + QStringLiteral("/absent"), 200)),
              std::nullopt);
}
