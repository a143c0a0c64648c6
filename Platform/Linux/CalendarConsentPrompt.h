#pragma once
// The question that stands for the system's calendar permission on Linux:
// asked in the application's own words before the calendars folder is read.

#include <QString>
#include <functional>

namespace Platform {

// Shows the question and answers once, on the main thread. Without a widget
// application (tests, headless runs) it answers no at once.
void askCalendarConsent(const QString &root, std::function<void(bool)> answer);

} // namespace Platform
