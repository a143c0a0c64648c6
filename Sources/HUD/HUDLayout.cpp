#include "Sources/HUD/HUDLayout.h"

#include "APPKit/Support/Text.h"

#include <algorithm>

namespace HUDLayout {

namespace {

double characters(const QString &text)
{
    return double(Support::Text::graphemeCount(text));
}

template <typename... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <typename... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

QSizeF size(const HUDState &state, QSizeF notch, bool hasPhysicalNotch)
{
    const double w = notch.width();
    const double h = notch.height();
    const bool P = hasPhysicalNotch;
    const double band = P ? 38 : 4;
    using S = HUDState;
    return std::visit(Overloaded{
        [&](const S::Listening &) { return QSizeF(w + 150, h + band); },
        [&](const S::ReplyPreparing &) { return P ? QSizeF(w + 66, h) : QSizeF(46, 22); },
        [&](const S::ReplyListening &) { return QSizeF(std::max(w + 210, 420.0), P ? h + 40 : h + 10); },
        [&](const S::Reply &reply) {
            const double g = characters(reply.grounding.join(QString()));
            const double width = std::min(std::max(std::max(210 + 4.8 * characters(reply.text), 330 + 4.5 * g), 430.0), 590.0);
            const bool annotated = reply.guidanceLabel.has_value() || !reply.grounding.isEmpty();
            return QSizeF(width, P ? h + (annotated ? 66 : 52) : h + 58);
        },
        [&](const S::ReplyInserting &) { return QSizeF(std::max(w + 150, 360.0), P ? h + 24 : h + 8); },
        [&](const S::Question &question) {
            return QSizeF(std::min(std::max(w + 170, 140 + 6.5 * characters(question.text)), 620.0), h + band);
        },
        [&](const S::Toast &toast) {
            return QSizeF(std::min(std::max(w + 128, 120 + 7 * characters(toast.text)), 620.0), h + band);
        },
        [&](const S::CalendarEvent &event) {
            const double n = characters(event.title) + characters(event.detail);
            return QSizeF(std::min(std::max(w + 250, 230 + 5.5 * n), 620.0), h + band);
        },
        [&](const S::Card &card) {
            const double held = card.held ? 6 * characters(*card.held) : 0;
            return QSizeF(std::min(std::max(w + 260, 210 + 6.2 * characters(card.promise) + held), 620.0), h + band);
        },
        [&](const S::Trouble &) { return QSizeF(w + 210, h + band); },
        [&](const S::Hidden &) { return QSizeF(w, h); },
        [&](const S::Inserting &) { return QSizeF(w + 128, h + band); },
        [&](const S::Crayoning &) { return QSizeF(w + 150, h + band); },
    }, state.payload);
}

} // namespace HUDLayout
