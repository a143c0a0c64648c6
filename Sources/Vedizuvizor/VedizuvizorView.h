#pragma once
// The evidence overview page: the open card to pick up next, the other open
// and recently resolved cards with their sources, counts of cards with and
// without a source, the sources by service, and a notice about open cards
// without a source. Read-only: it rebuilds its content from the board
// whenever the board changes and keeps nothing of its own. Main thread only.

#include "APPKit/Cards/Card.h"
#include "APPKit/Support/Calendar.h"
#include "Sources/Vedizuvizor/VedizuvizorLists.h"

#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <optional>

class QVBoxLayout;

class VedizuvizorView : public QScrollArea {
    Q_OBJECT
public:
    struct Model {
        std::function<QList<Cards::Card>()> cards; // the board in use, board order
        std::function<QDateTime()> now;
        Support::Calendar calendar = Support::Calendar::current();
        // Opens one card in the Cards page.
        std::function<void(const QUuid &card)> openCard;
        // Shows the Cards page with this card selected (nothing: no selection).
        std::function<void(const std::optional<QUuid> &card)> reviewInCards;
    };

    explicit VedizuvizorView(Model model, QWidget *parent = nullptr);

    // Evaluates the board again and rebuilds the page (the owner connects
    // the board's change signal here).
    void reload();
    const Vedizuvizor::Lists &lists() const { return m_lists; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void centreColumn();
    QWidget *header();
    QWidget *emptyState();
    QWidget *evidenceGrid();
    QWidget *focusCard(const Cards::Card &card, const QDateTime &now);
    QWidget *evidenceSection(const QString &title, const QList<Cards::Card> &cards, const QString &empty,
                             const QDateTime &now);
    QWidget *evidenceRow(const Cards::Card &card, const QDateTime &now);
    QWidget *measures();
    QWidget *sourceCoverage();
    QWidget *needsAttention();

    Model m_model;
    Vedizuvizor::Lists m_lists;
    QPointer<QLayout> m_outer;
};
