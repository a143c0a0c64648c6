#include "Sources/Week/AgendaLayout.h"

#include "Sources/DesignSystem/Theme.h"
#include "Sources/Week/WeekWording.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>

namespace Week {

namespace {

constexpr qreal rowInsetX = 12;
constexpr qreal rowInsetY = 9;
constexpr qreal rowGap = 12;

} // namespace

AgendaLayout::Fonts AgendaLayout::Fonts::standard()
{
    Fonts f;
    f.dayLabel = T::system(15, QFont::Medium);
    f.dayLabelToday = T::system(15, QFont::DemiBold);
    f.freeTotal = T::system(11.5, QFont::Medium);
    f.chip = T::system(11.5, QFont::Medium);
    f.rowTime = T::system(11, QFont::Medium);
    f.title = T::system(13, QFont::Normal);
    f.titleOwn = T::system(13, QFont::DemiBold);
    f.subtitle = T::system(11, QFont::Medium);
    f.rowFree = T::system(13, QFont::DemiBold);
    f.rowAction = T::system(11.5, QFont::Medium);
    f.empty = T::system(13, QFont::Normal);
    return f;
}

QStringList elidedLines(const QString &text, const QFont &font, qreal width, int lines)
{
    QStringList out;
    if (width <= 0 || lines <= 0)
        return out;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (out.size() == lines - 1) {
            const QString rest = text.mid(line.textStart()).simplified();
            out << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (out.isEmpty())
        out << QString();
    return out;
}

AgendaLayout::AgendaLayout(const std::vector<DaySection> &sections, qreal width, const Fonts &fonts,
                           const Support::Calendar &calendar, const QString &localeName)
{
    const qreal left = sidePadding;
    const qreal columnWidth = std::max<qreal>(0, std::min(maxWidth, width) - 2 * sidePadding);
    qreal y = 0;
    bool firstSection = true;
    for (const DaySection &section : sections) {
        if (!firstSection)
            y += sectionSpacing;
        firstSection = false;

        // Header row.
        const QFont &labelFont = section.isToday ? fonts.dayLabelToday : fonts.dayLabel;
        const qreal headerHeight = QFontMetricsF(labelFont).height();
        Item header{Kind::dayHeader, QRectF(left, y, columnWidth, headerHeight), {section.label}};
        if (section.freeLabel)
            header.texts << *section.freeLabel;
        header.isToday = section.isToday;
        header.isPast = section.isPast;
        header.accessibleText = header.texts.join(QStringLiteral(", "));
        m_items.push_back(header);
        y += headerHeight + 1 + itemSpacing;

        m_items.push_back(Item{Kind::divider, QRectF(left, y, columnWidth, 1), {}});
        y += 1 + itemSpacing;

        // All-day chips.
        if (!section.allDay.empty()) {
            y += 2;
            const QFontMetricsF chipMetrics(fonts.chip);
            for (const DayEvent &event : section.allDay) {
                const qreal textWidth = std::max<qreal>(0, columnWidth - 16 - 18);
                const QStringList lines = elidedLines(event.title, fonts.chip, textWidth, 2);
                qreal natural = 0;
                for (const QString &line : lines)
                    natural = std::max(natural, chipMetrics.horizontalAdvance(line));
                const qreal h = lines.size() * chipMetrics.height() + 6;
                Item chip{Kind::chip, QRectF(left, y, std::min(columnWidth, natural + 16 + 18), h), lines};
                chip.event = event;
                chip.tooltip = Wording::viewEventDetails;
                chip.accessibleText = event.title;
                m_items.push_back(chip);
                y += h + 6;
            }
            y += itemSpacing - 6;
        }

        if (section.rows.empty() && section.allDay.empty() && section.emptyText) {
            const qreal h = QFontMetricsF(fonts.empty).height();
            Item empty{Kind::emptyText, QRectF(left, y + 4, columnWidth, h), {*section.emptyText}};
            empty.isPast = section.isPast;
            empty.accessibleText = *section.emptyText;
            m_items.push_back(empty);
            y += h + 8 + itemSpacing;
            continue;
        }

        const qreal contentWidth = columnWidth - 2 * rowInsetX;
        for (const Row &row : section.rows) {
            if (row.isEvent()) {
                const EventRowLook look = eventRowLook(row.event(), section.isPast, calendar, localeName);
                const QFont &titleFont = look.semibold ? fonts.titleOwn : fonts.title;
                const QFontMetricsF small(fonts.rowTime);
                const qreal trailing = small.horizontalAdvance(look.duration) + rowGap + 9 + rowGap;
                const qreal titleWidth = std::max<qreal>(0, contentWidth - timeColumn - rowGap - trailing);
                const QStringList lines = elidedLines(look.title, titleFont, titleWidth, titleLines);
                qreal h = lines.size() * QFontMetricsF(titleFont).height();
                if (look.subtitle)
                    h += 2 + QFontMetricsF(fonts.subtitle).height();
                h += 2 * rowInsetY;
                Item item{Kind::eventRow, QRectF(left, y, columnWidth, h), {look.time}};
                item.texts << lines.join(QLatin1Char('\n')) << look.subtitle.value_or(QString()) << look.duration;
                item.tooltip = look.tooltip;
                item.accessibleText = look.accessibleText;
                item.isPast = section.isPast;
                item.event = row.event();
                item.look = look;
                m_items.push_back(item);
                y += h + itemSpacing;
            } else {
                const FreeRowLook look = freeRowLook(row.gap(), calendar, localeName);
                const qreal h = std::max(QFontMetricsF(fonts.rowFree).height(), QFontMetricsF(fonts.rowTime).height())
                    + 2 * rowInsetY;
                Item item{Kind::freeRow, QRectF(left, y, columnWidth, h), {look.range, look.freeText, look.action}};
                item.accessibleText = look.accessibleText;
                item.gap = row.gap();
                m_items.push_back(item);
                y += h + itemSpacing;
            }
        }
    }
    m_height = y + bottomPadding;
}

const AgendaLayout::Item *AgendaLayout::hit(const QPointF &point) const
{
    for (const Item &item : m_items) {
        if ((item.kind == Kind::chip || item.kind == Kind::eventRow || item.kind == Kind::freeRow)
            && item.rect.contains(point))
            return &item;
    }
    return nullptr;
}

} // namespace Week
