#include "Platform/Fake/ScriptedKeyEvents.h"

namespace Platform {

KeyEvents::Creation ScriptedKeyEvents::create(bool prompting)
{
    creations.push_back(prompting);
    m_active = creationResult == Creation::created;
    m_failure = creationResult == Creation::failed ? creationFailure : QString();
    return creationResult;
}

void ScriptedKeyEvents::destroy()
{
    ++destroyCount;
    m_active = false;
    m_tabPid.reset();
}

bool ScriptedKeyEvents::setTabInterception(std::optional<qint64> pid)
{
    tabInterceptions.push_back(pid);
    m_tabPid = scriptedAbilities.interceptsTab ? pid : std::nullopt;
    return m_tabPid.has_value();
}

bool ScriptedKeyEvents::postChord(const KeyChord &chord, std::chrono::milliseconds keyGap)
{
    if (!postingWorks)
        return false;
    posted.push_back({chord, keyGap});
    return true;
}

void ScriptedKeyEvents::holdKey(bool down)
{
    if (m_active && sink().holdKey)
        sink().holdKey(down);
}

void ScriptedKeyEvents::leftMouseDown()
{
    if (m_active && scriptedAbilities.watchesClicksAndTyping && sink().leftMouseDown)
        sink().leftMouseDown();
}

void ScriptedKeyEvents::keyDown(const KeyPress &press)
{
    if (m_active && scriptedAbilities.watchesClicksAndTyping && sink().keyDown)
        sink().keyDown(press);
}

bool ScriptedKeyEvents::tab(bool down, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    KeyPress press{true, modifiers, autoRepeat, m_tabPid};
    if (down)
        keyDown(press);
    if (!m_active || !m_tabPid || !sink().tab)
        return false;
    return sink().tab(press, down);
}

void ScriptedKeyEvents::lose(const QString &detail)
{
    m_active = false;
    if (sink().lost)
        sink().lost(detail);
}

void ScriptedKeyEvents::finishCreation(bool created)
{
    m_active = created;
    m_failure = created ? QString() : creationFailure;
    if (sink().creationFinished)
        sink().creationFinished(created);
}

} // namespace Platform
