#pragma once
// The split button that hands a card to the user's preferred AI assistant:
// the large half hands over ("Hand over to ChatGPT"), the chevron opens a
// chooser popup that only changes the preference, which is kept in the user
// default "handoff.preferredTarget" (default "chatgpt-web"). The choice of
// targets is worked out again each time it is shown. Main thread only.

#include "APPKit/Cards/CardHandoff.h"
#include "Sources/Handoff/HandoffRunner.h"

#include <QPointer>
#include <QWidget>
#include <functional>

namespace Support {
class UserDefaults;
}
class TactileButton;

struct HandoffButtonEnvironment {
    HandoffRunner::Environment runner;         // where the tools are looked for
    Support::UserDefaults *defaults = nullptr; // the standard store when null
};

class HandoffButton : public QWidget {
    Q_OBJECT
public:
    static inline const QString preferredTargetKey = QStringLiteral("handoff.preferredTarget");
    static inline const QString defaultTargetID = QStringLiteral("chatgpt-web");

    using Environment = HandoffButtonEnvironment;

    explicit HandoffButton(std::function<void(const Cards::CardHandoff::Target &)> perform, Environment environment = {},
                           QWidget *parent = nullptr);

    QString preferredID() const;
    // The available targets without the clipboard one.
    QList<Cards::CardHandoff::Target> targets() const;
    // The preferred target when available, else ChatGPT.
    Cards::CardHandoff::Target selected() const;
    // `targets` with the preferred one first, the rest in their order.
    static QList<Cards::CardHandoff::Target> chooserOrder(const QList<Cards::CardHandoff::Target> &targets,
                                                          const QString &preferredID);
    static QString caption(const Cards::CardHandoff::Target &target);

    TactileButton *mainButton() const { return m_main; }
    TactileButton *chooserButton() const { return m_chevron; }
    QWidget *chooser() const { return m_chooser; }
    bool isChoosing() const { return m_chooser && m_chooser->isVisible(); }
    void toggleChooser();
    // Refreshes the main half's label (the tools or the preference changed).
    void refresh();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void choose(const QString &id);
    Support::UserDefaults &defaults() const;

    std::function<void(const Cards::CardHandoff::Target &)> m_perform;
    Environment m_env;
    TactileButton *m_main = nullptr;
    TactileButton *m_chevron = nullptr;
    QPointer<QWidget> m_chooser;
};
