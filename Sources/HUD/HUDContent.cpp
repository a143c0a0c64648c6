#include "Sources/HUD/HUDContent.h"

#include "Sources/DesignSystem/Theme.h"
#include "Sources/HUD/HUDComponents.h"

#include <QFontMetricsF>

namespace {

QColor white(double opacity = 1) { return QColor::fromRgbF(1, 1, 1, float(opacity)); }
QColor amber(double opacity = 1)
{
    QColor c = T::HUD::amber();
    c.setAlphaF(float(opacity));
    return c;
}
const QColor systemYellow = QColor::fromRgbF(1.0f, 0.8f, 0.0f);

HUDItem text(QString t, qreal size, QFont::Weight weight, QColor color, int maxLines = 1, int priority = 0)
{
    HUDItem i;
    i.kind = HUDItem::Kind::text;
    i.text = std::move(t);
    i.fontSize = size;
    i.weight = weight;
    i.color = color;
    i.maxLines = maxLines;
    i.priority = priority;
    return i;
}

HUDItem symbol(QString name, qreal size, QFont::Weight weight, QColor color)
{
    HUDItem i;
    i.kind = HUDItem::Kind::symbol;
    i.text = std::move(name);
    i.fontSize = size;
    i.weight = weight;
    i.color = color;
    return i;
}

HUDItem item(HUDItem::Kind kind, QColor color = Qt::white)
{
    HUDItem i;
    i.kind = kind;
    i.color = color;
    return i;
}

HUDItem spacer(qreal minimum)
{
    HUDItem i;
    i.kind = HUDItem::Kind::spacer;
    i.minLength = minimum;
    return i;
}

HUDItem sourceIcon(const QString &appName, const QString &bundleID, qreal size)
{
    HUDItem i;
    i.kind = HUDItem::Kind::sourceIcon;
    i.appName = appName;
    i.bundleID = bundleID;
    i.iconSize = size;
    return i;
}

HUDItem keycap(QString label)
{
    HUDItem i;
    i.kind = HUDItem::Kind::keycap;
    i.text = std::move(label);
    return i;
}

HUDItem tick() { return item(HUDItem::Kind::tick, amber()); }

// The framework's default spacing between row children.
constexpr qreal defaultSpacing = 8;

HUDContent single(HUDRow row, std::optional<QString> label = std::nullopt)
{
    HUDContent c;
    c.rows.push_back(std::move(row));
    c.combinedLabel = std::move(label);
    return c;
}

template <typename... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <typename... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

QFont HUDItem::font() const
{
    QFont f = T::system(fontSize, weight);
    if (tracking != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return f;
}

QSizeF HUDItem::naturalSize() const
{
    switch (kind) {
    case Kind::text: {
        const QFontMetricsF m(font());
        return {m.horizontalAdvance(text), m.height()};
    }
    case Kind::symbol: return {fontSize * 1.2, fontSize * 1.2};
    case Kind::waveform: return LiveWaveform::frame;
    case Kind::progress: return CrayonProgress::frame;
    case Kind::tick: return {12, 12};
    case Kind::keycap: return HUDKeycap::size(text);
    case Kind::sourceIcon: return {iconSize, iconSize};
    case Kind::spacer: return {minLength, 0};
    }
    return {};
}

QStringList HUDContent::texts() const
{
    QStringList out;
    auto collect = [&](const HUDRow &row) {
        for (const HUDItem &i : row.items)
            if (i.kind == HUDItem::Kind::text || i.kind == HUDItem::Kind::keycap)
                out << i.text;
    };
    if (wings) {
        collect(left);
        collect(right);
    }
    for (const HUDRow &row : rows)
        collect(row);
    return out;
}

QStringList HUDContent::symbols() const
{
    QStringList out;
    auto collect = [&](const HUDRow &row) {
        for (const HUDItem &i : row.items)
            if (i.kind == HUDItem::Kind::symbol)
                out << i.text;
    };
    if (wings) {
        collect(left);
        collect(right);
    }
    for (const HUDRow &row : rows)
        collect(row);
    return out;
}

QString HUDContent::accessibleLabel() const
{
    if (combinedLabel)
        return *combinedLabel;
    QStringList spoken;
    auto collect = [&](const HUDRow &row) {
        for (const HUDItem &i : row.items) {
            if (i.kind == HUDItem::Kind::text)
                spoken << i.text;
            else if (i.kind == HUDItem::Kind::keycap)
                spoken << HUDKeycap::accessibleLabel(i.text);
        }
    };
    if (wings) {
        collect(left);
        collect(right);
    }
    for (const HUDRow &row : rows)
        collect(row);
    return spoken.join(QStringLiteral(", "));
}

namespace HUDDescription {

QString holdKeyText(const QString &pattern, const QString &legend) { return pattern.arg(legend); }

QString replyAccessibilityLabel(const QString &appName, const QString &text, const QStringList &grounding,
                                const QString &legend, bool tabInsertion)
{
    const QString sources = grounding.isEmpty()
        ? QStringLiteral("It uses the visible conversation only.")
        : QStringLiteral("Additional sources: ") + grounding.join(QStringLiteral(", ")) + QStringLiteral(".");
    return QStringLiteral("Suggested reply in ") + appName + QStringLiteral(": ") + text + QStringLiteral(". ") + sources
        + holdKeyText(tabInsertion ? QStringLiteral(" Press Tab to insert, or hold %1 to change the outcome.")
                                   : QStringLiteral(" Tab can't insert it on this desktop; hold %1 to change the "
                                                    "outcome."),
                      legend);
}

HUDContent floating(const HUDState &state, const QString &legend, bool tabInsertion)
{
    using S = HUDState;
    using K = HUDItem::Kind;
    return std::visit(Overloaded{
        [&](const S::Listening &s) {
            HUDRow row{{item(K::waveform), spacer(0)}, 10};
            if (s.latched) {
                row.items.push_back(symbol("lock.fill", 8, QFont::Normal, white(0.55)));
                row.items.push_back(text(holdKeyText("tap %1 to end", legend), 10.5, QFont::Normal, white(0.55)));
            } else {
                row.items.push_back(text("Listening", 11, QFont::Medium, white(0.55)));
            }
            return single(row);
        },
        [&](const S::ReplyPreparing &s) {
            return single(HUDRow{{item(K::progress, amber())}, 0}, QStringLiteral("Crayoned is preparing a reply in ") + s.appName);
        },
        [&](const S::ReplyListening &s) {
            HUDRow row{{sourceIcon(s.appName, s.bundleID, 17), item(K::waveform),
                        text("Tell Crayoned what you want", 11, QFont::Medium, white()), spacer(6)}, 9};
            if (s.latched) {
                row.items.push_back(symbol("lock.fill", 8, QFont::Normal, amber()));
                row.items.push_back(text(holdKeyText("tap %1 to finish", legend), 9.5, QFont::Normal, white(0.48)));
            }
            return single(row, QStringLiteral("Listening for how to change the reply in ") + s.appName);
        },
        [&](const S::Reply &s) {
            HUDRow header{{sourceIcon(s.appName, s.bundleID, 17), text(s.appName, 10.5, QFont::DemiBold, white(0.72))}, 7};
            if (s.guidanceLabel) {
                HUDItem tag = text(*s.guidanceLabel, 8, QFont::Bold, amber());
                tag.tracking = 0.55;
                header.items.push_back(tag);
            }
            if (!s.grounding.isEmpty()) {
                header.items.push_back(symbol("link", 7.5, QFont::DemiBold, amber(0.82)));
                header.items.push_back(text(s.grounding.join(QStringLiteral(" · ")), 8.5, QFont::Medium, amber(0.82)));
            }
            header.items.push_back(spacer(10));
            header.items.push_back(keycap("Tab"));
            header.items.push_back(text("insert", 9.5, QFont::Medium, white(0.68), 1, 2));
            HUDItem body = text(s.text, 12.5, QFont::Medium, white(), 2);
            body.lineSpacing = 2;
            body.fill = true;
            HUDContent c;
            c.rows = {header, HUDRow{{body}, 0}};
            c.rowSpacing = 8;
            c.combinedLabel = replyAccessibilityLabel(s.appName, s.text, s.grounding, legend, tabInsertion);
            return c;
        },
        [&](const S::ReplyInserting &s) {
            return single(HUDRow{{item(K::progress, amber()),
                                  text(QStringLiteral("Inserting in ") + s.appName + QStringLiteral("…"), 11, QFont::Medium, white(0.68)),
                                  spacer(0)}, 9});
        },
        [&](const S::Question &s) {
            return single(HUDRow{{symbol("questionmark.bubble.fill", 10, QFont::Normal, amber()),
                                  text(s.text, 11, QFont::Medium, white()), spacer(0),
                                  text(holdKeyText("hold %1 to answer", legend), 9.5, QFont::Normal, white(0.68), 1, 1)}, 8});
        },
        [&](const S::Toast &s) {
            return single(HUDRow{{tick(), text(s.text, 11, QFont::Medium, white()), spacer(0)}, 8});
        },
        [&](const S::CalendarEvent &s) {
            // The title and the detail stack in one column; the row carries
            // them as two texts of one item group.
            HUDItem title = text(QStringLiteral("Added to Calendar · ") + s.title, 11, QFont::DemiBold, white());
            HUDItem detail = text(s.detail, 9.5, QFont::Normal, white(0.58), 0);
            HUDContent c;
            c.rows = {HUDRow{{symbol("calendar.badge.checkmark", 12, QFont::DemiBold, amber()), title, spacer(6),
                              text("Undo", 10.5, QFont::DemiBold, amber(), 1, 2)}, 8}};
            c.rows.push_back(HUDRow{{detail}, 0, 12 * 1.2 + 8}); // under the title, past the symbol
            c.rowSpacing = 1;
            c.combinedLabel = QStringLiteral("Added ") + s.title + QStringLiteral(" to Calendar, ") + s.detail + QStringLiteral(". Undo");
            return c;
        },
        [&](const S::Card &s) {
            HUDRow row{{tick(), text(s.promise, 11, QFont::Medium, white(), 1, 0)}, 8};
            if (s.held)
                row.items.push_back(text(*s.held, 10.5, QFont::Normal, amber(), 1, 1));
            row.items.push_back(spacer(4));
            row.items.push_back(text(QStringLiteral("open ›"), 10, QFont::Normal, white(0.55), 1, 2));
            return single(row);
        },
        [&](const S::Trouble &s) {
            return single(HUDRow{{symbol("exclamationmark.triangle.fill", 10, QFont::Normal, systemYellow),
                                  text(s.text, 11, QFont::Normal, white()), spacer(0)}, 7});
        },
        [&](const S::Hidden &) { return HUDContent{}; },
        [&](const S::Inserting &) {
            return single(HUDRow{{item(K::progress, white()), spacer(0),
                                  text(QStringLiteral("Writing…"), 11, QFont::Medium, white(0.55), 1, 1)}, defaultSpacing});
        },
        [&](const S::Crayoning &) {
            return single(HUDRow{{item(K::progress, white()), spacer(0),
                                  text(QStringLiteral("Crayoning in…"), 11, QFont::Medium, amber(), 1, 1)}, defaultSpacing});
        },
    }, state.payload);
}

namespace {

HUDRow appWing(const QString &appName, const QString &bundleID)
{
    return HUDRow{{sourceIcon(appName, bundleID, 16), text(appName, 10, QFont::DemiBold, white(0.76))}, 6};
}

} // namespace

HUDContent notched(const HUDState &state, const QString &legend, bool tabInsertion)
{
    using S = HUDState;
    using K = HUDItem::Kind;
    HUDContent c;
    c.wings = true;
    if (const auto *s = state.as<S::ReplyPreparing>()) {
        c.left = HUDRow{{sourceIcon(s->appName, s->bundleID, 13)}, 0};
        c.right = HUDRow{{item(K::progress, amber())}, 0};
        c.combinedLabel = QStringLiteral("Crayoned is preparing a reply in ") + s->appName;
        return c;
    }
    if (const auto *s = state.as<S::ReplyListening>()) {
        c.left = appWing(s->appName, s->bundleID);
        if (s->latched)
            c.right = HUDRow{{symbol("lock.fill", 8, QFont::Normal, amber()),
                              text(holdKeyText("tap %1 to finish", legend), 9, QFont::Normal, amber())}, 4};
        else
            c.right = HUDRow{{text(holdKeyText("hold %1", legend), 9, QFont::Normal, amber())}, 4};
        c.rows = {HUDRow{{item(K::waveform), text("Tell Crayoned what you want", 10.5, QFont::Medium, white())}, 10}};
        c.combinedLabel = QStringLiteral("Listening for how to change the reply in ") + s->appName;
        return c;
    }
    if (const auto *s = state.as<S::Reply>()) {
        c.left = appWing(s->appName, s->bundleID);
        c.right = HUDRow{{keycap("Tab"), text("insert", 9, QFont::Medium, white(0.48))}, 5};
        if (s->guidanceLabel || !s->grounding.isEmpty()) {
            HUDRow line{{}, 7};
            if (s->guidanceLabel) {
                HUDItem tag = text(*s->guidanceLabel, 8, QFont::Bold, amber(0.86));
                tag.tracking = 0.55;
                line.items.push_back(tag);
            }
            if (!s->grounding.isEmpty()) {
                line.items.push_back(symbol("link", 7.5, QFont::DemiBold, amber(0.86)));
                line.items.push_back(text(s->grounding.join(QStringLiteral(" · ")), 8.5, QFont::Medium, amber(0.86)));
            }
            c.rows.push_back(line);
        }
        HUDItem body = text(s->text, 12.5, QFont::Medium, white(), 2);
        body.lineSpacing = 2;
        body.fill = true;
        c.rows.push_back(HUDRow{{body}, 0});
        c.rowSpacing = 5;
        c.combinedLabel = replyAccessibilityLabel(s->appName, s->text, s->grounding, legend, tabInsertion);
        return c;
    }
    if (const auto *s = state.as<S::ReplyInserting>()) {
        c.left = HUDRow{{text(s->appName, 10, QFont::DemiBold, white(0.72))}, 0};
        c.right = HUDRow{{item(K::progress, amber())}, 0};
        c.rows = {HUDRow{{text(QStringLiteral("Inserting reply…"), 10.5, QFont::Medium, white(0.64))}, 0}};
        return c;
    }
    return floating(state, legend, tabInsertion);
}

std::vector<qreal> layoutRow(const HUDRow &row, qreal width)
{
    const size_t n = row.items.size();
    std::vector<qreal> widths(n, 0);
    if (n == 0)
        return widths;
    qreal used = row.spacing * qreal(n - 1);
    for (size_t i = 0; i < n; ++i) {
        const HUDItem &it = row.items[i];
        widths[i] = it.fill ? 0 : it.naturalSize().width();
        used += widths[i];
    }
    qreal spare = width - used;
    if (spare < 0) {
        // Texts give up width, lowest priority first, down to nothing.
        int lowest = INT_MAX, highest = INT_MIN;
        for (const HUDItem &it : row.items)
            if (it.kind == HUDItem::Kind::text && !it.fill) {
                lowest = std::min(lowest, it.priority);
                highest = std::max(highest, it.priority);
            }
        for (int p = lowest; p <= highest && spare < 0; ++p)
            for (size_t i = 0; i < n && spare < 0; ++i)
                if (row.items[i].kind == HUDItem::Kind::text && !row.items[i].fill && row.items[i].priority == p) {
                    const qreal give = std::min(widths[i], -spare);
                    widths[i] -= give;
                    spare += give;
                }
    }
    // What is left goes to the fill item, else the spacers, else stays at the end.
    std::vector<size_t> takers;
    for (size_t i = 0; i < n; ++i)
        if (row.items[i].fill)
            takers.push_back(i);
    if (takers.empty())
        for (size_t i = 0; i < n; ++i)
            if (row.items[i].kind == HUDItem::Kind::spacer)
                takers.push_back(i);
    if (spare > 0 && !takers.empty())
        for (size_t i : takers)
            widths[i] += spare / qreal(takers.size());
    return widths;
}

} // namespace HUDDescription
