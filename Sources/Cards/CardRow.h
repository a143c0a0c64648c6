#pragma once
// One card in the board's list: a rounded tile showing the promise, where it
// came from, how late or when due it is, and whether it is open. Urgent open
// cards are washed in the hold colour and ringed in crayon; a new one draws
// its ring in, and closing a card draws a tick beside its status. The row
// keeps no model: it shows one Card value and reports clicks and its menu's
// choices through the actions it was given.

#include "APPKit/Cards/Card.h"
#include "APPKit/Cards/CardUrgency.h"
#include "APPKit/Support/Calendar.h"
#include "Sources/DesignSystem/Tactile.h"

#include <QDateTime>
#include <QStringList>
#include <functional>
#include <optional>

class Animator;
class CrayonConfirmation;
class LimitedText;
class QHBoxLayout;
class QMenu;
class TokenLabel;

namespace CardRows {

// What the row shows, worked out from the card and the moment.
struct Model {
    enum class Fill { surface, holdWash };
    enum class Edge { crayonOutline, hairline, none };
    Fill fill = Fill::surface;
    Edge edge = Edge::hairline;
    bool selectionBorder = false;
    bool emphasisedPromise = true; // medium weight in ink; closed: regular, secondary
    std::optional<QString> pillText;
    bool pillInCapsule = false; // urgent: hold colour on a wash capsule
    bool showsTick = false;
    QString statusText;
    QString accessibilityText;
    // The context menu's titles in order; an empty title is a divider.
    QStringList menu;
    friend bool operator==(const Model &, const Model &) = default;
};

bool isUrgent(Cards::CardUrgency urgency);
Model model(const Cards::Card &card, Cards::CardUrgency urgency, bool isSelected, const QDateTime &now,
            const Support::Calendar &calendar, const QString &localeName = QString());
// Whether a row coming on screen draws its outline in: an open card less
// than ten seconds old, with motion allowed.
bool drawsIn(const Cards::Card &card, const QDateTime &now, bool reduceMotion);

} // namespace CardRows

class CardRow : public TactileButton {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onSelect;
        std::function<void()> onToggleStatus;
        std::function<void()> onCopyMarkdown;
        std::function<void()> onRubOut;
    };
    struct Environment {
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
        Support::Calendar calendar = Support::Calendar::current();
        // The desktop's setting when absent.
        std::optional<bool> reduceMotion;
        QString localeName;
    };

    CardRow(Cards::Card card, Cards::CardUrgency urgency, bool isSelected, Actions actions, Environment environment,
            QWidget *parent = nullptr);

    // The same row showing a changed card: its draw-in and tick states live
    // on, and a card that closes while shown draws its tick.
    void setCard(const Cards::Card &card, Cards::CardUrgency urgency, bool isSelected);

    void setActions(Actions actions) { m_actions = std::move(actions); }
    const Cards::Card &card() const { return m_card; }
    const CardRows::Model &rowModel() const { return m_model; }
    double outlineProgress() const;
    double confirmationProgress() const;
    // The context menu as it would open now.
    QMenu *makeMenu(QWidget *parent);

protected:
    void showEvent(QShowEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void contextMenuEvent(QContextMenuEvent *) override;

private:
    class Edge;
    class DuePill;
    void rebuild();
    bool reduceMotion() const;

    Cards::Card m_card;
    Cards::CardUrgency m_urgency;
    bool m_selected;
    Actions m_actions;
    Environment m_env;
    CardRows::Model m_model;
    bool m_appeared = false;

    LimitedText *m_promise = nullptr;
    QWidget *m_sourceLine = nullptr;
    QHBoxLayout *m_bottom = nullptr;
    DuePill *m_pill = nullptr;
    CrayonConfirmation *m_tick = nullptr;
    TokenLabel *m_status = nullptr;
    Edge *m_edge = nullptr;
    Animator *m_outline = nullptr;
    Animator *m_confirmation = nullptr;
};
