#pragma once
// Small rules of the central model that stand apart from its flows: the
// labels of what a suggested reply drew on, the short text of a calendar
// hold, which board the views show, and the board stores' failure callback.

#include "APPKit/Board/NotesStore.h"
#include "APPKit/Reply/ReplyContext.h"
#include "APPKit/Reply/ReplySuggestion.h"
#include "APPKit/Support/Calendar.h"

#include <QDateTime>
#include <QStringList>

class AppSettings;
class OnboardingModel;

namespace AppModelHelpers {

// "Visible thread", then the source labels of the facts and then of the
// evidence the suggestion used, in the context's order, each label once.
QStringList replyGroundingLabels(const Reply::ReplySuggestion &suggestion, const Reply::ReplyContext &context);

// The start's abbreviated weekday, a blank, and the two times joined by an
// en dash, without a day period: "Tue 11:30–12:30" (en_US), "Tue 23:30–00:30"
// (en_GB). The end's weekday is never shown.
QString holdDetail(const QDateTime &start, const QDateTime &end,
                   const Support::Calendar &calendar = Support::Calendar::current(),
                   const QString &localeName = Support::currentLocaleName());

// The demo store while demo mode is on or the tour shows its demo board,
// else the user's board. The tour is asked only when demo mode is off.
Board::NotesStore &board(const AppSettings &settings, const OnboardingModel &onboarding, Board::NotesStore &notes,
                         Board::NotesStore &demoNotes);

// The failure callback of both board stores: the kind goes to analytics, the
// detail never does.
Board::NotesStore::FailureHandler storeFailureHandler();

} // namespace AppModelHelpers
