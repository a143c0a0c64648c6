#include "Sources/Week/MiniMonth.h"

#include "Sources/DesignSystem/Artwork.h"
#include "Sources/DesignSystem/Surface.h"
#include "Sources/DesignSystem/Tactile.h"
#include "Sources/DesignSystem/Theme.h"
#include "Sources/Week/WeekWording.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace Week {

namespace {

TactileButton *chevron(const QString &symbol, const QString &accessible)
{
    auto *b = new TactileButton;
    b->setStyle(Tactile::Style{Tactile::Depth::tap, std::nullopt, false});
    b->setContent(
        [symbol](QPainter &p, const QRectF &r, const QWidget *w) {
            Artwork::paintSymbol(p, symbol, r, T::inkSecondary().resolve(w));
        },
        QSizeF(10, 10), QMarginsF(4, 4, 4, 4));
    b->setAccessibleName(accessible);
    return b;
}

} // namespace

MiniMonth::MiniMonth(WeekFocus focus, Pick onPick, QWidget *parent)
    : MiniMonth(std::move(focus), std::move(onPick), Environment{}, parent)
{
}

MiniMonth::MiniMonth(WeekFocus focus, Pick onPick, Environment environment, QWidget *parent)
    : QWidget(parent), m_env(std::move(environment)),
      m_model(std::move(focus), m_env.calendar, m_env.now(), m_env.localeName), m_onPick(std::move(onPick))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    auto *header = new QHBoxLayout;
    m_title = new TokenLabel(QString(), T::system(11.5, QFont::DemiBold), T::ink());
    header->addWidget(m_title);
    header->addStretch(1);
    auto *previous = chevron(QStringLiteral("chevron.left"), Wording::previousMonth);
    auto *next = chevron(QStringLiteral("chevron.right"), Wording::nextMonth);
    connect(previous, &QAbstractButton::clicked, this, [this] { shift(-1); });
    connect(next, &QAbstractButton::clicked, this, [this] { shift(1); });
    header->addWidget(previous);
    header->addWidget(next);
    column->addLayout(header);
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(0);
    m_grid->setVerticalSpacing(3);
    column->addLayout(m_grid);
    rebuild();
}

void MiniMonth::setFocus(const WeekFocus &focus)
{
    m_model.setFocus(focus);
    rebuild();
}

void MiniMonth::shift(int months)
{
    m_model.shift(months);
    rebuild();
}

void MiniMonth::rebuild()
{
    m_title->setText(m_model.title());
    while (QLayoutItem *item = m_grid->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    m_days.clear();
    const auto &letters = MiniMonthModel::weekdayLetters();
    for (int i = 0; i < 7; ++i) {
        auto *l = new TokenLabel(letters[size_t(i)], T::system(9.5, QFont::Medium), T::inkSecondary());
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumWidth(10);
        m_grid->addWidget(l, 0, i);
        m_grid->setColumnStretch(i, 1);
    }
    const QDateTime now = m_env.now();
    const auto days = m_model.monthDays();
    for (size_t index = 0; index < days.size(); ++index) {
        const int row = 1 + int(index / 7), col = int(index % 7);
        if (!days[index]) {
            auto *blank = new QWidget;
            blank->setFixedHeight(20);
            m_grid->addWidget(blank, row, col);
            continue;
        }
        const QDateTime day = *days[index];
        const MiniMonthModel::Cell cell = m_model.cell(day, now);
        auto *b = new TactileButton;
        b->setStyle(Tactile::Style{Tactile::Depth::tap, std::nullopt, false});
        const QString text = QString::number(cell.dayOfMonth);
        b->setContent(
            [cell, text](QPainter &p, const QRectF &r, const QWidget *w) {
                std::optional<QColor> fill;
                if (cell.isFocused)
                    fill = (cell.isToday ? T::hold() : T::ink()).resolve(w);
                else if (cell.inShownWeek)
                    fill = T::well().resolve(w);
                if (fill) {
                    QPainterPath path;
                    path.addRoundedRect(r, 6, 6);
                    p.fillPath(path, *fill);
                }
                const T::Color &color = cell.isFocused ? T::ground()
                    : cell.isToday                     ? T::hold()
                    : cell.inShownWeek                 ? T::ink()
                                                       : T::inkSecondary();
                p.setPen(color.resolve(w));
                p.setFont(T::system(11, cell.isToday || cell.isFocused ? QFont::DemiBold : QFont::Normal));
                p.drawText(r, Qt::AlignCenter, text);
            },
            QSizeF(10, 20));
        b->setMinimumWidth(10);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setAccessibleName(cell.accessibleName);
        b->setCheckable(true);
        b->setChecked(cell.isFocused); // selected when focused
        connect(b, &QAbstractButton::clicked, this, [this, b, day, cell] {
            b->setChecked(cell.isFocused);
            if (m_onPick)
                m_onPick(m_model.calendar().startOfDay(day));
        });
        m_grid->addWidget(b, row, col);
        m_days.append(b);
    }
}

} // namespace Week
