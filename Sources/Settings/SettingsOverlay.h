#pragma once
// The settings card laid over the main window: a dimmed backdrop, the card
// with its navigation of the five sections, and the open section's rows. The
// rows are drawn from SettingsSections' values and rebuilt whenever what they
// read changes; presses go to the model's services. The overlay writes only
// the navigation's settings section.

#include "Sources/Settings/SettingsSections.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class AppModel;
class QLabel;
class QScrollArea;
class QVBoxLayout;

class SettingsOverlay : public QWidget {
    Q_OBJECT
public:
    // What the overlay reaches beyond the model; every member has a default.
    struct Hooks {
        // Drops the reply watcher's pending acceptance, identities and
        // suppressions and ends what it prepared.
        std::function<void()> forgetIdentities;
        // Whether the desktop lets the watcher see clicks and typing.
        std::function<bool()> inputWatchable;
        std::function<QStringList()> competingApps;
        std::function<QString()> holdKeyLegend;
        // Asks before forgetting the identities; true to go ahead.
        std::function<bool(QWidget *parent)> confirmForget;
    };

    // The card's view state: it lives while the card is shown and survives
    // switches between sections.
    struct ViewState {
        bool confirmingIdentityReset = false;
        std::optional<QString> evidenceExportStatus;
        QString recoveryInput;
        std::optional<QString> recoveryStatus;
        bool recoveryBusy = false;
    };

    explicit SettingsOverlay(AppModel &model, Hooks hooks = {}, QWidget *parent = nullptr);

    SettingsSections::Section currentSection() const;
    const ViewState &viewState() const { return m_state; }
    QWidget *card() const { return m_card; }
    QWidget *sectionContent() const { return m_content; }
    QLabel *titleLabel() const { return m_title; }

    // Closes the card: the navigation's section becomes none.
    void closeSettings();
    void select(SettingsSections::Section section);
    // Rebuilds the open section on the next turn of the event loop.
    void scheduleRebuild();
    void rebuild();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildGeneral();
    QWidget *buildGmailRow();
    QWidget *buildPermissions();
    QWidget *buildPrivacy();
    QWidget *buildBoard();
    QWidget *buildAccount();
    QWidget *buildRecovery();
    void rebuildNavigation();
    void placeCard();
    void copyRecoveryCode();
    void importRecoveryCode();
    void exportEvidence();

    AppModel &m_model;
    Hooks m_hooks;
    ViewState m_state;
    QWidget *m_card = nullptr;
    QWidget *m_nav = nullptr;
    QVBoxLayout *m_navItems = nullptr;
    QLabel *m_title = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<QWidget> m_content;
    bool m_rebuildPending = false;
    bool m_recoveryExpanded = false;
};
