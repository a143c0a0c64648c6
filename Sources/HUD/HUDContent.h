#pragma once
// What the heads-up display shows for each state, as plain data: rows of
// items (texts with their fonts, colours and line limits, symbols, the
// waveform, the progress glyph, the tick, the Tab keycap, source icons and
// flexible spaces), the spoken label, and, on a notched screen, the two
// wings beside the notch. The view lays these out and paints them; tests
// read them directly.

#include "Sources/App/HUDState.h"

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

struct HUDItem {
    enum class Kind { text, symbol, waveform, progress, tick, keycap, sourceIcon, spacer };
    Kind kind = Kind::text;
    QString text;          // text, keycap label, or symbol name
    qreal fontSize = 11;
    QFont::Weight weight = QFont::Normal;
    qreal tracking = 0;
    QColor color = Qt::white;
    int maxLines = 1;      // 0: no limit
    qreal lineSpacing = 0;
    int priority = 0;      // who gives up width last: the higher, the later
    qreal minLength = 0;   // spacers
    qreal iconSize = 0;    // source icons
    QString appName;       // source icons
    QString bundleID;      // source icons
    bool fill = false;     // takes the row's whole width (the reply text)

    QFont font() const;
    // Natural width and height (a text on one line).
    QSizeF naturalSize() const;
};

struct HUDRow {
    std::vector<HUDItem> items;
    qreal spacing = 8;
    qreal indent = 0; // room left free at the leading edge
};

struct HUDContent {
    // Rows stacked top to bottom (the reply: header, then text).
    std::vector<HUDRow> rows;
    qreal rowSpacing = 8;
    // One spoken element for the whole content, when the state combines
    // its children; otherwise each text is read as it is.
    std::optional<QString> combinedLabel;

    // The notch-wing layout: items left and right of the notch, and rows in
    // the band below it.
    bool wings = false;
    HUDRow left;
    HUDRow right;

    // Every text shown, in order (tests, and the spoken fallback).
    QStringList texts() const;
    QStringList symbols() const;
    // What a screen reader hears.
    QString accessibleLabel() const;
};

namespace HUDDescription {

// The texts that name the hold key, with its legend put in.
QString holdKeyText(const QString &pattern, const QString &legend); // "tap %1 to end"

// The spoken label of a reply. Where typing can't be watched (Wayland) Tab
// can't insert it, and the label says so instead of asking for Tab.
QString replyAccessibilityLabel(const QString &appName, const QString &text, const QStringList &grounding,
                                const QString &legend, bool tabInsertion = true);

// The floating layout's content of a state (every screen without a notch;
// the band under the notch for states without wings).
HUDContent floating(const HUDState &state, const QString &legend, bool tabInsertion = true);
// The notch layout: wings for the four reply states, else `floating`.
HUDContent notched(const HUDState &state, const QString &legend, bool tabInsertion = true);

// Widths of a row's items in `width`: texts give up room by priority (the
// lowest first), spacers take what is left.
std::vector<qreal> layoutRow(const HUDRow &row, qreal width);

} // namespace HUDDescription
