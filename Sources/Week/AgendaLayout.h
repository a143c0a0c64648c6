#pragma once
// Where everything of the week's agenda goes for a given width: one item
// per day header, divider, all-day chip, row and empty-day line, with its
// rectangle, its texts already elided to fit, its tooltip and what a click
// on it means. The agenda widget only paints these and forwards clicks.

#include "Sources/Week/WeekAgenda.h"

#include <QFont>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

namespace Week {

class AgendaLayout {
public:
    enum class Kind { dayHeader, divider, chip, eventRow, freeRow, emptyText };

    struct Item {
        Item(Kind kind, QRectF rect, QStringList texts = {}) : kind(kind), rect(rect), texts(std::move(texts)) {}

        Kind kind;
        QRectF rect;
        // dayHeader: label, free total; chip: title; eventRow: time, title
        // lines, subtitle, duration; freeRow: range, free text, action;
        // emptyText: the sentence.
        QStringList texts;
        QString tooltip;
        QString accessibleText;
        bool isToday = false;
        bool isPast = false;
        std::optional<DayEvent> event; // chips and event rows
        std::optional<TimeSlot> gap;   // free rows
        std::optional<EventRowLook> look;
    };

    struct Fonts {
        QFont dayLabel;
        QFont dayLabelToday;
        QFont freeTotal;
        QFont chip;
        QFont rowTime;
        QFont title;
        QFont titleOwn;
        QFont subtitle;
        QFont rowFree;
        QFont rowAction;
        QFont empty;
        static Fonts standard();
    };

    // Insets and sizes, in logical pixels.
    static constexpr qreal sidePadding = 20;
    static constexpr qreal bottomPadding = 28;
    static constexpr qreal maxWidth = 1080;
    static constexpr qreal sectionSpacing = 22;
    static constexpr qreal itemSpacing = 8;
    static constexpr qreal timeColumn = 116;
    static constexpr int titleLines = 2;

    AgendaLayout(const std::vector<DaySection> &sections, qreal width, const Fonts &fonts,
                 const Support::Calendar &calendar, const QString &localeName);

    const std::vector<Item> &items() const { return m_items; }
    qreal height() const { return m_height; }
    // The clickable item under a point (chips and rows), if any.
    const Item *hit(const QPointF &point) const;

private:
    std::vector<Item> m_items;
    qreal m_height = 0;
};

// `text` broken into at most `lines` lines of `width`, the last one elided.
QStringList elidedLines(const QString &text, const QFont &font, qreal width, int lines);

} // namespace Week
