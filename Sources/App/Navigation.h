#pragma once
// Where the main window stands: the open pane, the selected card, the open
// settings section and the week the week view shows. Two values are equal
// when all four fields are; weeks compare by their `day` instant, so two
// moments of the same week still differ.

#include "APPKit/Scheduling/WeekFocus.h"

#include <QDateTime>
#include <QUuid>
#include <optional>
#include <vector>

struct Navigation {
    enum class Pane { vedizuvizor, board, week };
    enum class SettingsSection { general, permissions, board, privacy, account };
    static std::vector<SettingsSection> allSettingsSections()
    {
        return {SettingsSection::general, SettingsSection::permissions, SettingsSection::board,
                SettingsSection::privacy, SettingsSection::account};
    }

    // The evidence overview, nothing selected, settings closed, the week of `now`.
    explicit Navigation(const QDateTime &now) : week(WeekFocus::today(now)) {}

    Pane pane = Pane::vedizuvizor;
    std::optional<QUuid> selectedCardID;
    std::optional<SettingsSection> settingsSection;
    WeekFocus week;

    bool operator==(const Navigation &) const = default;
};
