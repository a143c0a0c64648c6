#pragma once
// The Cards page's detail pane for one card: the promise with its status
// line, what was dictated, where it was captured (with a way back there and
// an excerpt of the captured text), the editable next action, the due date
// with its calendar hold, and the actions (hand off, copy, preview the brief,
// close or reopen, rub out) with the short-lived result of a hand-off. The
// pane changes nothing itself; edits go out through its actions and the new
// card value comes back through setCard(). Main thread only.

#include "APPKit/Cards/Card.h"
#include "APPKit/Cards/CardHandoff.h"
#include "APPKit/Cards/CardSourceText.h"
#include "APPKit/Cards/DueDate.h"
#include "APPKit/Support/Calendar.h"
#include "Sources/Handoff/HandoffButton.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <optional>

namespace Support {
class Scheduler;
class UserDefaults;
} // namespace Support
class Animator;
class CrayonConfirmation;
class QGraphicsOpacityEffect;
class QLineEdit;
class QMenu;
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
        std::function<void(const std::optional<Cards::DueDate> &due, const QUuid &card)> setDue;
        std::function<void(const QUuid &card)> retryCalendarHold;
        // The calendar's last hold failure when it names this card.
        std::function<std::optional<QString>(const QUuid &card)> holdFailure;
        std::function<void(const QUuid &card)> close;
        std::function<void(const QUuid &card)> reopen;
        std::function<void(const QUuid &card)> rubOut;
        // The brief a hand-off of the card sends.
        std::function<std::optional<QString>(const QUuid &card)> markdown;
        // Hands the card over; whether it got there.
        std::function<QCoro::Task<bool>(QUuid card, Cards::CardHandoff::Target target)> handOff;
        // How many cards the board holds, open and closed.
        std::function<qsizetype()> cardCount = [] { return qsizetype(0); };
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
        Support::Calendar calendar = Support::Calendar::current();
        Support::Scheduler *scheduler = nullptr;   // the system scheduler when null
        Support::UserDefaults *defaults = nullptr; // the standard store when null
        std::function<bool(const QUrl &)> openURL; // the workspace's when empty
        HandoffButton::Environment handoffButton;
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

    // Hands the card to `target` and shows the outcome; does nothing while
    // another hand-off of this pane runs.
    QCoro::Task<void> handOff(Cards::CardHandoff::Target target);
    bool handoffInFlight() const { return m_handoffInFlight; }
    // Closes an open card, reopens a closed one.
    void toggleStatus();
    // The hand-off toast shown now.
    const std::optional<QString> &confirmation() const { return m_confirmation; }
    void showConfirmation(const QString &text);
    // The pane's context menu (the caller owns it).
    QMenu *makeContextMenu();
    // Presents the brief sheet (window-modal) after saving the next action.
    void previewBrief();
    QDialog *briefSheet() const { return m_brief; }
    bool showsFirstCardNote() const;

protected:
    void showEvent(QShowEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *) override;

private:
    void syncDrafts(bool resetOrigin);
    void rebuild();
    QWidget *promiseBlock();
    QWidget *dictationBlock(const QString &dictation);
    QWidget *sourceBlock();
    QWidget *nextActionBlock();
    QWidget *dueBlock();
    QWidget *holdFailureNotice(const QString &message);
    QWidget *actionsBlock();
    QWidget *firstCardNote();
    void writeDue(const std::optional<QDateTime> &instant, bool withTime);
    void startHandOff(const Cards::CardHandoff::Target &target);
    void refreshActions();
    void refreshBrief();
    void dismissFirstCardNote();
    void toggleExcerpt();
    void refreshTag();
    bool reduceMotion() const;
    Support::Scheduler &scheduler() const;
    Support::UserDefaults &defaults() const;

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

    std::optional<QString> m_confirmation;
    quint64 m_confirmationToken = 0;
    bool m_handoffInFlight = false;
    bool m_firstCardNoteDismissed = false;
    QPointer<QDialog> m_brief;
    QPointer<QWidget> m_fieldBox;
    QPointer<TokenLabel> m_toast;
    Animator *m_toastOpacity = nullptr; // the toast's fade in and out
    QPointer<QWidget> m_copyButton;
    QPointer<HandoffButton> m_handoffButton;
    Animator *m_excerptHeight = nullptr;
    std::optional<int> m_excerptFrom; // the excerpt's height before a toggle
};
