#include "CalendarConsentPrompt.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>

namespace Platform {

void askCalendarConsent(const QString &root, std::function<void(bool)> answer)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        answer(false);
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("Calendar access"), QString());
    box->setTextFormat(Qt::PlainText);
    box->setText(
        QStringLiteral("Allow Crayoned to use your calendars?\n\n"
                       "Crayoned reads your events to show your week and find free time, and keeps a tentative "
                       "hold for each card with a due date in its own calendar. Your calendars are kept in %1.")
            .arg(QDir::toNativeSeparators(root)));
    QPushButton *allow = box->addButton(QStringLiteral("Allow"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Don't Allow"), QMessageBox::RejectRole);
    box->setDefaultButton(allow);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [box, allow, answer] {
        answer(box->clickedButton() == allow);
    });
    box->open();
}

} // namespace Platform
