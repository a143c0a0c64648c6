#pragma once
// One plain board row that is not a card: a kept dictation, a calendar hold
// or a saved link. Shows the text (selectable), when it was made, a badge for
// holds and links and a pin mark, with buttons to copy the text and, for a
// link, the link. The row itself takes no clicks; its menu copies, pins and
// rubs out through the actions the board gives it.

#include "APPKit/Board/Note.h"
#include "Sources/DesignSystem/Surface.h"

#include <QDateTime>
#include <QStringList>
#include <functional>
#include <optional>

namespace Platform {
class Clipboard;
}
class QMenu;

class NoteRow : public Surface {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onPin;
        std::function<void()> onCopy;
        std::function<void()> onRubOut;
    };
    struct Environment {
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
        // "Copy link" writes here; the session clipboard when null.
        Platform::Clipboard *clipboard = nullptr;
        QString localeName;
    };

    NoteRow(Board::Note note, Actions actions, Environment environment, QWidget *parent = nullptr);

    const Board::Note &note() const { return m_note; }
    // The badge's symbol for a hold or a link; absent for any other kind.
    static std::optional<QString> badgeSymbol(Board::Note::Kind kind);
    // The context menu's titles in order.
    QStringList menuTitles() const;
    QMenu *makeMenu(QWidget *parent);
    // Writes the link to the clipboard, replacing what was there.
    bool copyLink();

protected:
    void contextMenuEvent(QContextMenuEvent *) override;

private:
    Board::Note m_note;
    Actions m_actions;
    Environment m_env;
};
