#pragma once
// The Cards page: a header with the title, a demo chip, the filter and the
// search field; a banner when the board file couldn't be read whole; then an
// empty state when the board holds no rows, or the hand-off banner and two
// columns: the list of cards and notes, and the selected card's pane (else
// the statistics or the teaching copy).
//
// The page keeps only its search text and filter. Everything else is read
// through its environment each time it reloads; the owner calls reload()
// when the board, the selection or the statistics change. Row widgets are
// kept per item id across reloads, so a row's draw-in and tick live as long
// as its item does.

#include "APPKit/Board/NotesStore.h"
#include "APPKit/Cards/CardSourceText.h"
#include "APPKit/Support/Calendar.h"
#include "Sources/Board/BoardList.h"
#include "Sources/Board/CardOperations.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

namespace Platform {
class Clipboard;
}
class ListMotion;
class QButtonGroup;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace BoardPage {

// "9,999" in the locale below 10000, "10.0K" (always a full stop) from there.
QString compact(qint64 value, const QLocale &locale = QLocale());

// The load-fault banner's two lines. `boardFile` is the store's own file: a
// "corrupt" fault naming it means the file could not be set aside and stays
// in place, so, as for an unreadable file, nothing is written to it.
struct FaultTexts {
    QString headline;
    QString detail;
    bool operator==(const FaultTexts &) const = default;
};
FaultTexts faultTexts(const Board::NotesStore::LoadFault &fault, const QString &boardFile);

struct Stats {
    qint64 totalWords = 0;
    qint64 totalDictations = 0;
    qint64 streak = 0;
};
// The statistic rows shown: (value, label) in order.
QList<std::pair<QString, QString>> statRows(const Stats &stats, qsizetype openCards,
                                            const QLocale &locale = QLocale());

} // namespace BoardPage

class BoardView : public QWidget {
    Q_OBJECT
public:
    struct Environment {
        std::function<Board::NotesStore &()> board;
        CardOperations operations;
        std::function<std::optional<QUuid>()> selectedCardID;
        std::function<void(const std::optional<QUuid> &)> setSelectedCardID;
        std::function<int()> newCardsBadge;
        std::function<void()> resetNewCardsBadge;
        std::function<bool()> demoMode = [] { return false; };
        std::function<bool()> showingDemo = [] { return false; };
        std::function<BoardPage::Stats()> stats = [] { return BoardPage::Stats{}; };
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
        Support::Calendar calendar = Support::Calendar::current();
        QString holdKeyLegend;
        // What the selected card's pane reads beside the card.
        std::function<bool(const QUuid &card)> isDemoCard = [](const QUuid &) { return false; };
        std::function<std::optional<Cards::CardSourceText>(const Cards::Card &)> demoText;
        std::function<std::optional<Cards::CardSourceText>(const QUuid &card)> loadSourceText;
        std::optional<bool> reduceMotion;
        Platform::Clipboard *clipboard = nullptr;
        QString localeName;
    };

    explicit BoardView(Environment environment, QWidget *parent = nullptr);

    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    BoardList::Filter filter() const { return m_filter; }
    void setFilter(BoardList::Filter filter);

    // The sections listed now.
    const QList<BoardList::Section> &sections() const { return m_sections; }
    // How many listed items have a row built now.
    qsizetype builtRowCount() const { return m_rows.size(); }
    // The row widget of a listed item, once built.
    QWidget *row(const QUuid &id) const { return m_rows.value(id); }
    // What the detail column shows: "card", "home", "teaching" or "" when the
    // columns aren't shown.
    QString detailKind() const { return m_detailKind; }
    QWidget *detailWidget() const { return m_detail; }
    // The list column's transitions (rows arriving, leaving and moving).
    ListMotion *listMotion() const { return m_motion; }
    // The detail column's transition when the selection changes.
    ListMotion *detailMotion() const { return m_detailMotion; }
    // Clears the selection (the Escape key).
    void escape();
    // A click on a card row.
    void select(const Cards::Card &card);

public slots:
    // Reads the board and the selection again.
    void reload();

protected:
    void showEvent(QShowEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    QWidget *header();
    QWidget *faultBanner(const Board::NotesStore::LoadFault &fault);
    QWidget *emptyState();
    QWidget *teachingCopy(QWidget *parent);
    QWidget *homeBlock(QWidget *parent);
    QWidget *handoffBanner();
    void reloadList();
    void reloadDetail();
    QWidget *makeRow(const BoardList::Item &item, std::optional<Cards::CardUrgency> urgency);
    bool reduceMotion() const;
    QHash<QString, QWidget *> listElements() const;

    Environment m_env;
    QString m_query;
    BoardList::Filter m_filter = BoardList::Filter::all;
    QList<BoardList::Section> m_sections;

    QVBoxLayout *m_page = nullptr;
    QWidget *m_demoChip = nullptr;
    QButtonGroup *m_filters = nullptr;
    QLineEdit *m_search = nullptr;
    QWidget *m_fault = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_handoff = nullptr;
    QWidget *m_columns = nullptr;
    QScrollArea *m_list = nullptr;
    QWidget *m_listContent = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QList<QWidget *> m_listChrome; // the empty text
    QHash<QString, QWidget *> m_titles; // section titles, kept per title like rows per item
    QHash<QUuid, QWidget *> m_rows;
    // What the list showed last: the ids of its items in order, and the keys
    // of its rows and titles, for the transitions when they change.
    QList<QUuid> m_shownIDs;
    QSet<QString> m_shownKeys;
    ListMotion *m_motion = nullptr;
    // Rows are built as they come into view: this many for now, more as the
    // list scrolls near its end.
    static constexpr qsizetype rowBatch = 40;
    qsizetype m_rowLimit = rowBatch;
    qsizetype m_listedCount = 0;
    QVBoxLayout *m_detailLayout = nullptr;
    QPointer<QWidget> m_detail;
    QString m_detailKind;
    std::optional<QUuid> m_detailCard;
    // The selection the detail column was last built for.
    std::optional<QUuid> m_detailSelection;
    ListMotion *m_detailMotion = nullptr;
};
