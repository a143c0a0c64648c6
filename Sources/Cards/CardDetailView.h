#pragma once
// The Cards page's detail pane for one card: the promise with its status
// line, what was dictated, where it was captured (with a way back there and
// an excerpt of the captured text) and the editable next action. The pane
// changes nothing itself; edits go out through its actions and the new card
// value comes back through setCard().

#include "APPKit/Cards/Card.h"
#include "APPKit/Cards/CardSourceText.h"

#include <QDateTime>
#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <optional>

class Animator;
class CrayonConfirmation;
class QLineEdit;
class QVBoxLayout;
class TactileButton;
class TokenLabel;

class CardDetailView : public QScrollArea {
    Q_OBJECT
public:
    struct Environment {
        std::function<void(const std::optional<QString> &text, const QUuid &card)> setNextAction;
        std::function<void(const QUuid &card)> openSource;
        std::function<void(const QString &text)> copyDictation;
        std::function<bool(const QUuid &card)> isDemoCard = [](const QUuid &) { return false; };
        // The fictional captured text of a demo card, if it has one.
        std::function<std::optional<Cards::CardSourceText>(const Cards::Card &)> demoText;
        // The card's captured-text file; absent when missing or unreadable.
        std::function<std::optional<Cards::CardSourceText>(const QUuid &card)> loadSourceText;
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
        std::optional<bool> reduceMotion;
        QString localeName;
    };

    CardDetailView(Cards::Card card, Environment environment, QWidget *parent = nullptr);
    ~CardDetailView() override;

    const Cards::Card &card() const { return m_card; }
    // A new value of the shown card (same id).
    void setCard(const Cards::Card &card);

    QString nextActionDraft() const;
    bool showsSuggestedTag() const;
    double closeStrokeProgress() const;
    // Saves the field's text when it differs from the stored next action.
    void commitNextAction();

protected:
    void showEvent(QShowEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncDrafts(bool resetOrigin);
    void rebuild();
    QWidget *promiseBlock();
    QWidget *dictationBlock(const QString &dictation);
    QWidget *sourceBlock();
    QWidget *nextActionBlock();
    void refreshTag();
    bool reduceMotion() const;

    Cards::Card m_card;
    Environment m_env;
    std::optional<QString> m_nextActionAtOpen;
    bool m_showFullSource = false;
    bool m_appeared = false;

    QVBoxLayout *m_column = nullptr;
    QList<QWidget *> m_blocks; // rebuilt with each card value
    QWidget *m_nextBlock = nullptr;
    QLineEdit *m_field = nullptr;
    QWidget *m_tag = nullptr;
    Animator *m_closeStroke = nullptr;
    QPointer<CrayonConfirmation> m_tick;
};
