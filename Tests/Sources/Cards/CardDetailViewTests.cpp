#include "Sources/Cards/CardDetailView.h"

#include "Sources/DesignSystem/Tactile.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>

using Cards::Card;
using Cards::CardSource;
using Cards::CardSourceText;

namespace {

const QDateTime now(QDate(2026, 3, 4), QTime(12, 0), QTimeZone::utc());

struct Pane {
    Card card;
    std::optional<CardSourceText> file;
    std::vector<std::optional<QString>> saved;
    std::unique_ptr<CardDetailView> view;

    Pane()
    {
        card.id = QUuid::createUuid();
        card.promise = QStringLiteral("<img src=file:///etc/passwd> send the deck");
        card.createdAt = now.addDays(-1);
        card.lastEventAt = card.createdAt;
        CardSource source;
        source.appName = QStringLiteral("Slack");
        source.hasText = true;
        source.capturedAt = card.createdAt;
        card.source = source;
    }

    CardDetailView &make()
    {
        CardDetailView::Environment env;
        env.setNextAction = [this](const std::optional<QString> &text, const QUuid &) { saved.push_back(text); };
        env.loadSourceText = [this](const QUuid &) { return file; };
        env.now = [] { return now; };
        env.reduceMotion = false;
        env.localeName = QStringLiteral("en_US");
        view = std::make_unique<CardDetailView>(card, std::move(env));
        view->resize(700, 800);
        view->show();
        return *view;
    }

    QString text(const char *name) const
    {
        auto *label = view->findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<none>");
    }
};

TEST(CardDetailView, ExcerptCollapsesAndExpands)
{
    Pane p;
    const QString seven = QStringLiteral("1\n2\n3\n4\n5\n6\n7");
    p.file = CardSourceText(p.card.id, seven, std::nullopt, now);
    CardDetailView &view = p.make();
    EXPECT_EQ(p.text("promise"), p.card.promise) << "markup shows as text";
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("promise"))->textFormat(), Qt::PlainText);
    EXPECT_EQ(p.text("excerptText"), QStringLiteral("1\n2\n3\n4\n5\n6\u2026"));
    EXPECT_EQ(p.text("wordCount"), QStringLiteral("7 words of captured context"));
    auto *toggle = view.findChild<TactileButton *>(QStringLiteral("excerptToggle"));
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->text(), QStringLiteral("Read captured context"));
    toggle->click();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(p.text("excerptText"), seven);
    EXPECT_EQ(view.findChild<TactileButton *>(QStringLiteral("excerptToggle"))->text(), QStringLiteral("Show less"));
    EXPECT_EQ(view.findChild<QPushButton *>(QStringLiteral("openSource"))->text(), QStringLiteral("Open Slack"));
}

TEST(CardDetailView, CapturedElsewhereAndSixFullLines)
{
    Pane p;
    p.make();
    EXPECT_EQ(p.text("sourceElsewhere"), QStringLiteral("Source text stays on the computer that captured it."));
    EXPECT_EQ(p.text("excerptText"), QStringLiteral("<none>"));

    Pane q;
    const QString six = QStringList(6, QString(79, QLatin1Char('w'))).join(QLatin1Char('\n'));
    q.file = CardSourceText(q.card.id, six, std::nullopt, now);
    q.make();
    EXPECT_EQ(q.text("excerptText"), six);
    EXPECT_FALSE(q.view->findChild<TactileButton *>(QStringLiteral("excerptToggle")));
}

TEST(CardDetailView, NextActionCommitsOnReturnAndFocusLossButNeverOnTeardown)
{
    Pane p;
    p.card.nextAction = QStringLiteral("draft it");
    p.card.detection = Cards::CardEvent::Detection{};
    CardDetailView &view = p.make();
    auto *field = view.findChild<QLineEdit *>(QStringLiteral("nextAction"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("draft it"));
    EXPECT_TRUE(view.showsSuggestedTag());

    field->setText(QStringLiteral("   "));
    EXPECT_FALSE(view.showsSuggestedTag());
    QApplication::setActiveWindow(&view);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(p.saved.size(), 1u);
    EXPECT_EQ(p.saved[0], std::nullopt) << "blanks clear a stored next action";

    // The stored value comes back; the field follows it.
    p.card.nextAction = QStringLiteral("call first");
    view.setCard(p.card);
    EXPECT_EQ(field->text(), QStringLiteral("call first"));
    EXPECT_FALSE(view.showsSuggestedTag()) << "not the next action the pane opened with";

    field->setText(QStringLiteral("typed, unsaved"));
    field->setFocus();
    p.view.reset();
    EXPECT_EQ(p.saved.size(), 1u) << "going away saves nothing";
}

TEST(CardDetailView, ClosingWhileShownDrawsTheTick)
{
    Pane p;
    CardDetailView &view = p.make();
    EXPECT_EQ(view.closeStrokeProgress(), 1);
    p.card.status = Card::Status::closed;
    p.card.closedAt = now;
    view.setCard(p.card);
    EXPECT_EQ(view.closeStrokeProgress(), 0);
    EXPECT_EQ(p.text("statusLine").left(7), QStringLiteral("Closed "));
}

} // namespace
