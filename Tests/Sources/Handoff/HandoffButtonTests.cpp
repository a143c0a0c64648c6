#include "Sources/Handoff/HandoffButton.h"

#include "APPKit/Support/UserDefaults.h"
#include "Sources/DesignSystem/Tactile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace CH = Cards::CardHandoff;

namespace {

QStringList ids(const QList<CH::Target> &targets)
{
    QStringList out;
    for (const auto &t : targets)
        out.append(t.id);
    return out;
}

void installTool(const QString &home, const QString &name)
{
    const QString path = home + QStringLiteral("/.local/bin/") + name;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

TEST(HandoffButton, PreferenceFallsBackWhileItsToolIsMissingAndRowsOnlyChoose)
{
    QTemporaryDir dir;
    Support::UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    HandoffButton::Environment env;
    env.runner.home = dir.filePath(QStringLiteral("home"));
    env.defaults = &defaults;
    QList<QString> performed;
    HandoffButton button([&](const CH::Target &t) { performed.append(t.id); }, env);

    // Nothing stored, and an unknown id: ChatGPT.
    EXPECT_EQ(button.selected().id, QStringLiteral("chatgpt-web"));
    defaults.setValue(HandoffButton::preferredTargetKey, QStringLiteral("no-such-target"));
    EXPECT_EQ(button.selected().id, QStringLiteral("chatgpt-web"));

    defaults.setValue(HandoffButton::preferredTargetKey, QStringLiteral("claude-cli"));
    button.refresh();
    EXPECT_EQ(button.mainButton()->accessibleName(), QStringLiteral("Hand over to ChatGPT"));
    EXPECT_EQ(ids(HandoffButton::chooserOrder(button.targets(), button.preferredID())),
              (QStringList{QStringLiteral("claude-web"), QStringLiteral("chatgpt-web")}));
    button.toggleChooser();
    ASSERT_TRUE(button.isChoosing());
    EXPECT_TRUE(button.chooser()->windowFlags() & Qt::Popup);
    QImage image(button.chooser()->size(), QImage::Format_ARGB32_Premultiplied);
    button.chooser()->render(&image);
    EXPECT_FALSE(button.chooser()->findChild<TactileButton *>(QStringLiteral("copy")));
    button.toggleChooser();

    installTool(env.runner.home, QStringLiteral("claude"));
    button.refresh();
    EXPECT_EQ(button.mainButton()->accessibleName(), QStringLiteral("Hand over to Claude Code"));
    EXPECT_EQ(ids(HandoffButton::chooserOrder(button.targets(), button.preferredID())),
              (QStringList{QStringLiteral("claude-cli"), QStringLiteral("claude-web"), QStringLiteral("chatgpt-web")}));
    EXPECT_EQ(HandoffButton::caption(CH::claudeCLI()), QStringLiteral("Open in a terminal"));
    EXPECT_EQ(HandoffButton::caption(CH::claudeWeb()), QStringLiteral("Open and paste your brief"));

    button.toggleChooser();
    button.chooser()->findChild<TactileButton *>(QStringLiteral("claude-web"))->click();
    EXPECT_TRUE(performed.isEmpty()) << "choosing hands nothing over";
    EXPECT_FALSE(button.isChoosing());
    EXPECT_EQ(defaults.stringValue(HandoffButton::preferredTargetKey), QStringLiteral("claude-web"));
    EXPECT_EQ(button.mainButton()->accessibleName(), QStringLiteral("Hand over to Claude"));

    button.mainButton()->click();
    EXPECT_EQ(performed, QList<QString>{QStringLiteral("claude-web")});
    button.setEnabled(false);
    button.mainButton()->click();
    button.chooserButton()->click();
    EXPECT_EQ(performed.size(), 1);
    EXPECT_FALSE(button.isChoosing());
}
