#pragma once
// Every sentence of the week pane, the mini month and the week's sheets, in
// one place. Where a line would name a desktop calendar application, it
// speaks of "your calendar" here, and the local folder of calendars is
// "Local" beside Google.

#include <QString>

namespace Week::Wording {

// Page
inline const QString previousWeek = QStringLiteral("Previous week");
inline const QString nextWeek = QStringLiteral("Next week");
inline const QString today = QStringLiteral("Today");
inline const QString goToThisWeek = QStringLiteral("Go to this week");
inline const QString sampleNotice = QStringLiteral("Sample week \u00B7 fictional events, not your calendar");
inline const QString backToSetup = QStringLiteral("Back to calendar setup");
inline const QString availabilityHidden = QStringLiteral(". Availability is hidden until refreshed.");
inline const QString retry = QStringLiteral("Retry");
inline const QString biggestGap = QStringLiteral(" has your biggest gap \u2014 ");

// Day agenda
inline const QString todayPrefix = QStringLiteral("Today \u00B7 ");
inline const QString tomorrowPrefix = QStringLiteral("Tomorrow \u00B7 ");
inline const QString freeSuffix = QStringLiteral(" free");
inline const QString nothingWasOn = QStringLiteral("Nothing was on.");
inline const QString nothingOn = QStringLiteral("Nothing on.");
inline const QString dataUnavailable = QStringLiteral("Calendar data isn\u2019t available for this day.");
inline const QString sampleCheckIn = QStringLiteral("Team check-in");
inline const QString sampleReview = QStringLiteral("Onboarding design review");
inline const QString sampleCalendar = QStringLiteral("Sample work calendar");
inline const QString sampleRoom = QStringLiteral("Project room");
inline const QString googleBusyTitle = QStringLiteral("Busy \u00B7 Google Calendar");
inline const QString googleBusyCalendar = QStringLiteral("Google Calendar \u00B7 event details aren\u2019t shared");

// Rows
inline const QString crayonInACard = QStringLiteral("Crayon in a card");
inline const QString holdWithCard = QStringLiteral("Crayoned hold \u00B7 open the card");
inline const QString hold = QStringLiteral("Crayoned hold");
inline const QString openThisCard = QStringLiteral("Open this card");
inline const QString viewEventDetails = QStringLiteral("View event details");

// Connection prompts
inline const QString connectGoogle = QStringLiteral("Connect Google Calendar");
inline const QString finishingInBrowser = QStringLiteral("Finishing in your browser\u2026");
inline const QString finishInBrowser = QStringLiteral("Finish in your browser");
inline const QString cancel = QStringLiteral("Cancel");
inline const QString addGoogle = QStringLiteral("Add Google Calendar");
inline const QString localAndGoogle = QStringLiteral("Local + Google");
inline const QString googleCalendar = QStringLiteral("Google Calendar");
inline const QString bothCalendarsHelp = QStringLiteral("Free time accounts for both calendars");
inline const QString askHeadline = QStringLiteral("Your week, with the free time showing.");
inline const QString askMessage = QStringLiteral(
    "Connect a calendar and the Week shows where your time actually is \u2014 and a promise with a deadline can "
    "place a tentative hold that carries its card. Holds go in a calendar of Crayoned's own; your existing events "
    "are never changed.");
inline const QString connectCalendar = QStringLiteral("Connect your calendar");
inline const QString askFootnote =
    QStringLiteral("Crayoned reads your calendar to know when you're free. It never edits an event it didn't create.");
inline const QString previewSample = QStringLiteral("Preview a sample week");
// The desktop calendar identity of the call to action; no Linux application
// answers to it, so the icon falls back to the calendar symbol.
inline const QString calendarAppIdentity = QStringLiteral("com.apple.iCal");

// Event detail
inline const QString done = QStringLiteral("Done");
inline const QString allDay = QStringLiteral("All day");
inline const QString openGoogleCalendar = QStringLiteral("Open Google Calendar");
inline const QString showDayInCalendar = QStringLiteral("Show day in Calendar");
inline const QString openEventLink = QStringLiteral("Open event link");
inline const QString sampleFootnote =
    QStringLiteral("This is a fictional event. Connect a calendar to see and open your own events.");
inline const QString openFailedFootnote =
    QStringLiteral("Couldn\u2019t open Calendar. Open your calendar app to edit this event.");
inline const QString usualFootnote =
    QStringLiteral("Edit this event in its calendar app. Crayoned leaves your existing events untouched.");

// Gap detail
inline const QString makeTime = QStringLiteral("Make time for a card");
inline const QString sampleGapPrompt =
    QStringLiteral("This sample shows where a card could fit. Connect a calendar to place a real hold.");
inline const QString connectToPlace =
    QStringLiteral("Connect your calendar to place a hold. Google currently supplies availability only.");
inline const QString chooseCard = QStringLiteral("Choose a card to set its due time and place a 30-minute hold.");
inline const QString noOpenCards = QStringLiteral("No open cards yet. Dictate a commitment and it can appear here.");

// Mini month
inline const QString previousMonth = QStringLiteral("Previous month");
inline const QString nextMonth = QStringLiteral("Next month");

} // namespace Week::Wording
