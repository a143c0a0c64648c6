#pragma once
// The first-run tour's view, laid over the main window while the tour shows:
// the wordmark curtain when the tour opens on its first step, then one panel
// at the bottom centre with the step's texts, live status lines and the
// controls. Everything shown comes from Onboarding::content over a snapshot
// taken at each refresh; the step machine is the model's.

#include "APPKit/Support/Clock.h"
#include "Sources/Onboarding/OnboardingContent.h"
#include "Sources/Onboarding/WordmarkIntro.h"

#include <QAbstractButton>

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AppModel;
class Animator;
class QVBoxLayout;

class OnboardingOverlay : public QWidget {
    Q_OBJECT
public:
    struct Environment {
        // The state besides the model's own (step, progress, whether it can
        // advance), taken afresh at each refresh.
        std::function<Onboarding::Snapshot()> snapshot;
        // The buttons' effects other than back, skip and advance.
        std::function<void(Onboarding::Action)> perform;
        Support::Scheduler *scheduler = &Support::Scheduler::system();
        std::optional<bool> reduceMotion;
    };

    OnboardingOverlay(OnboardingModel &onboarding, Environment environment, QWidget *parent = nullptr);
    // The factory the main window's shell uses: the snapshot and actions over
    // the application model, refreshed whenever what it reads changes.
    static QWidget *make(AppModel &model, QWidget *parent);

    // Takes a new snapshot and shows what it calls for.
    void refresh();

    bool introDone() const { return m_introDone; }
    const Onboarding::Content &content() const { return m_content; }
    QWidget *curtain() const { return m_curtain; }
    WordmarkIntro *intro() const { return m_intro; }
    QWidget *panel() const { return m_panel; }
    // The primary (Next or Done) button while the panel shows.
    QAbstractButton *primaryButton() const { return m_primary; }
    // The panel's button with this title, if shown.
    QAbstractButton *button(const QString &title) const;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void finishIntro();
    void trigger(Onboarding::Action action);
    void rebuildPanel();
    void placePanel();
    void applyMask();
    bool reduceMotion() const;

    OnboardingModel &m_onboarding;
    Environment m_env;
    bool m_introDone = false;
    Onboarding::Content m_content;
    QPointer<QWidget> m_curtain;
    QPointer<WordmarkIntro> m_intro;
    QPointer<QWidget> m_panel;
    QPointer<QAbstractButton> m_primary;
    Animator *m_panelIn = nullptr;
    std::optional<OnboardingModel::Step> m_builtStep;
};
