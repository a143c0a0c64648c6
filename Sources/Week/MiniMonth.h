#pragma once
// The rail's month calendar: a header with the month and two chevrons, the
// weekday letters and a Monday-first grid of day buttons marking today, the
// focused day and the focused week. A click hands the day to `onPick`; the
// view never changes the focus itself.

#include "APPKit/Support/Clock.h"
#include "Sources/Week/MiniMonthModel.h"

#include <QWidget>
#include <functional>

class TactileButton;
class QGridLayout;
class QLabel;

namespace Week {

class MiniMonth : public QWidget {
    Q_OBJECT
public:
    using Pick = std::function<void(const QDateTime &day)>;
    struct Environment {
        Support::Now now = Support::systemNow();
        Support::Calendar calendar = Support::Calendar::current();
        QString localeName = Support::currentLocaleName();
    };

    MiniMonth(WeekFocus focus, Pick onPick, QWidget *parent = nullptr);
    MiniMonth(WeekFocus focus, Pick onPick, Environment environment, QWidget *parent = nullptr);

    const MiniMonthModel &model() const { return m_model; }
    // A new focus from the navigation (the month follows it across months).
    void setFocus(const WeekFocus &focus);
    void shift(int months);
    // The day buttons, in grid order (blanks left out).
    const QList<TactileButton *> &dayButtons() const { return m_days; }

private:
    void rebuild();

    Environment m_env;
    MiniMonthModel m_model;
    Pick m_onPick;
    QLabel *m_title;
    QGridLayout *m_grid;
    QList<TactileButton *> m_days;
};

} // namespace Week
