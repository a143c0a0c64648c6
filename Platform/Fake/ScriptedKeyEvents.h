#pragma once
// Key input for tests: the test plays the session's events (hold key, clicks,
// key presses, Tab) and scripts what creation and posting answer; every
// creation, Tab interception and posted chord is recorded.

#include "Platform/KeyEvents.h"

#include <QList>
#include <vector>

namespace Platform {

class ScriptedKeyEvents : public KeyEvents {
    Q_OBJECT
public:
    struct PostedChord {
        KeyChord chord;
        std::chrono::milliseconds keyGap{0};
        bool operator==(const PostedChord &) const = default;
    };

    using KeyEvents::KeyEvents;

    // Scripted answers.
    Creation creationResult = Creation::created;
    QString creationFailure = QStringLiteral("refused");
    Abilities scriptedAbilities{true, true};
    Kind scriptedKind = Kind::scripted; // which desktop's backend this one plays
    bool postingWorks = true;
    QString legend = QStringLiteral("Right Ctrl");

    // Records.
    std::vector<bool> creations; // the `prompting` of every create()
    int destroyCount = 0;
    std::vector<std::optional<qint64>> tabInterceptions;
    std::vector<PostedChord> posted;

    Kind kind() const override { return scriptedKind; }
    Abilities abilities() const override { return scriptedAbilities; }
    Creation create(bool prompting) override;
    void destroy() override;
    bool isActive() const override { return m_active; }
    QString failureDetail() const override { return m_failure; }
    bool setTabInterception(std::optional<qint64> pid) override;
    std::optional<qint64> tabInterceptionPid() const override { return m_tabPid; }
    bool canPostKeys() const override { return postingWorks; }
    bool postChord(const KeyChord &chord, std::chrono::milliseconds keyGap) override;
    QString holdKeyLegend() const override { return legend; }

    // The session's events. Each goes to the sink only while active (as a
    // real watch would), except where said.
    void holdKey(bool down);
    void leftMouseDown();
    void keyDown(const KeyPress &press);
    // A Tab press as the session delivers it: seen like any key, then offered
    // to the sink's `tab` while interception holds a process. Answers whether
    // the Tab was swallowed.
    bool tab(bool down, Qt::KeyboardModifiers modifiers = {}, bool autoRepeat = false);
    // The watch goes away (display gone, portal session closed).
    void lose(const QString &detail = QStringLiteral("connection_lost"));
    // Ends a pending creation.
    void finishCreation(bool created);

private:
    bool m_active = false;
    QString m_failure;
    std::optional<qint64> m_tabPid;
};

} // namespace Platform
