#pragma once
// The account panel that opens from the rail's account row: who is signed
// in, how many cards are open, the board sync's state (with the way out of
// a board-key mismatch) and the ways to the account settings and out of the
// account; for an anonymous user, the e-mail sign-in form. It follows the
// account, the sync and the board as they change. Main thread only.

#include "APPKit/Cards/Card.h"
#include "Sources/Notes/NotesSync.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AccountService;

class AccountPopover : public QWidget {
    Q_OBJECT
public:
    struct Model {
        AccountService *account = nullptr;
        NotesSync *notesSync = nullptr;
        std::function<QList<Cards::Card>()> cards; // the board in use
        QObject *board = nullptr;                  // emits entriesChanged() or boardChanged()
        std::function<QDateTime()> now;
        // Opens the settings at the account section.
        std::function<void()> openAccountSettings;
        // Closes the popover.
        std::function<void()> dismiss;
        std::function<QWidget *(AccountService &, QWidget *)> emailSignIn;
    };

    explicit AccountPopover(Model model, QWidget *parent = nullptr);

    // A text on one line: every line break becomes a space.
    static QString oneLine(QString text);
    static QString openCardsLine(const QList<Cards::Card> &cards);
    static QString syncLine(const std::optional<QDateTime> &lastSyncAt, bool lastSyncOK,
                            const std::optional<NotesSync::Issue> &issue, const QDateTime &now);

    // Dismisses, then signs out in a task of its own.
    void signOut();
    void rebuild();

private:
    QWidget *signedIn(const std::optional<QString> &email);
    QWidget *signedOut();
    QWidget *syncStatus();

    Model m_model;
    QPointer<QWidget> m_content;
};
