#pragma once
// The rail's last row: a dot and one line naming the account ("Sign in to
// sync" while anonymous). A click opens the account popover beside the row,
// a popup with an arrow pointing at it; a click on the row while it is open
// only closes it. Main thread only.

#include "Sources/DesignSystem/Tactile.h"
#include "Sources/Root/AccountPopover.h"
#include "Sources/Services/AccountService.h"

#include <QPointer>


class RailAccount : public TactileButton {
    Q_OBJECT
public:
    // `popover` fills the popover's model; its `dismiss` is the row's own.
    RailAccount(AccountService *account, std::function<AccountPopover::Model()> popover, QWidget *parent = nullptr);

    QString title() const;
    bool signedIn() const;
    bool isPopoverOpen() const;
    QWidget *popover() const { return m_popup; }
    // Opens the popover, or closes it when it is open.
    void toggle();
    void closePopover();

    static QString title(const AccountState &state);

private:
    void refresh();

    QPointer<AccountService> m_account;
    std::function<AccountPopover::Model()> m_popoverModel;
    QPointer<QWidget> m_popup;
};
