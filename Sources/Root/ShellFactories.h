#pragma once
// The pages and overlays the main window's shell places, made through one
// table so that each view is built by its own module. Entries without their
// view yet make a plain stand-in that names what will be there.

#include "APPKit/Scheduling/WeekFocus.h"

#include <QDateTime>
#include <QWidget>
#include <functional>

class AppModel;
class AccountService;

struct ShellFactories {
    using Page = std::function<QWidget *(AppModel &model, QWidget *parent)>;
    Page vedizuvizor;
    Page board;    // search text empty, filter all
    Page week;
    Page settings; // the overlay at the section AppModel::navigation() names
    Page onboarding;
    // The rail's month calendar marking `focus`'s week; `onPick` with a day.
    std::function<QWidget *(const WeekFocus &focus, std::function<void(const QDateTime &day)> onPick, QWidget *parent)>
        miniMonth;
    // Hands a month calendar made by `miniMonth` a new focus.
    std::function<void(QWidget *month, const WeekFocus &focus)> focusMiniMonth;
    // The e-mail one-time-code sign-in form.
    std::function<QWidget *(AccountService &account, QWidget *parent)> emailSignIn;

    // The process-wide table: the evidence overview and stand-ins.
    static ShellFactories &shared();
    // A stand-in: a quiet panel naming the view.
    static QWidget *standIn(const QString &name, QWidget *parent);
};
