#include "Platform/KeyEvents.h"

#include "APPKit/Support/UserDefaults.h"

#include <QHash>

namespace Platform {

namespace {
const KeyEvents *g_legendSource = nullptr;
} // namespace

KeyEvents::~KeyEvents()
{
    if (g_legendSource == this)
        g_legendSource = nullptr;
}

void setHoldKeyLegendSource(const KeyEvents *backend)
{
    g_legendSource = backend;
}

QString holdKeyLegend()
{
    if (g_legendSource)
        return g_legendSource->holdKeyLegend();
    const auto name = Support::UserDefaults::standard().stringValue(KeyEvents::hotkeyKey);
    return legendForKeysym(name && !name->trimmed().isEmpty() ? name->trimmed() : KeyEvents::defaultHotkey);
}

QString legendForKeysym(const QString &keysymName)
{
    static const QHash<QString, QString> legends{
        {QStringLiteral("Control_R"), QStringLiteral("Right Ctrl")},
        {QStringLiteral("Control_L"), QStringLiteral("Left Ctrl")},
        {QStringLiteral("Alt_R"), QStringLiteral("Right Alt")},
        {QStringLiteral("Alt_L"), QStringLiteral("Left Alt")},
        {QStringLiteral("ISO_Level3_Shift"), QStringLiteral("AltGr")},
        {QStringLiteral("Shift_R"), QStringLiteral("Right Shift")},
        {QStringLiteral("Shift_L"), QStringLiteral("Left Shift")},
        {QStringLiteral("Super_R"), QStringLiteral("Right Super")},
        {QStringLiteral("Super_L"), QStringLiteral("Left Super")},
        {QStringLiteral("Meta_R"), QStringLiteral("Right Meta")},
        {QStringLiteral("Meta_L"), QStringLiteral("Left Meta")},
        {QStringLiteral("Hyper_R"), QStringLiteral("Right Hyper")},
        {QStringLiteral("Menu"), QStringLiteral("Menu")},
        {QStringLiteral("Caps_Lock"), QStringLiteral("Caps Lock")},
        {QStringLiteral("Scroll_Lock"), QStringLiteral("Scroll Lock")},
        {QStringLiteral("Pause"), QStringLiteral("Pause")},
        {QStringLiteral("Print"), QStringLiteral("Print Screen")},
        {QStringLiteral("Insert"), QStringLiteral("Insert")},
    };
    if (const auto it = legends.constFind(keysymName); it != legends.constEnd())
        return *it;
    QString shown = keysymName;
    shown.replace(QLatin1Char('_'), QLatin1Char(' '));
    return shown;
}

std::unique_ptr<KeyEvents> makeX11KeyEvents(Support::UserDefaults &defaults);     // Linux/X11KeyEvents.cpp
std::unique_ptr<KeyEvents> makePortalKeyEvents(Support::UserDefaults &defaults);  // Linux/PortalKeyEvents.cpp

std::unique_ptr<KeyEvents> KeyEvents::forSession(Support::UserDefaults &defaults)
{
    const QByteArray type = qgetenv("XDG_SESSION_TYPE").toLower();
    const bool wayland = type == "wayland" || (type.isEmpty() && qEnvironmentVariableIsSet("WAYLAND_DISPLAY"));
    std::unique_ptr<KeyEvents> made;
    if (wayland)
        made = makePortalKeyEvents(defaults);
    else if (qEnvironmentVariableIsSet("DISPLAY"))
        made = makeX11KeyEvents(defaults);
    if (made)
        setHoldKeyLegendSource(made.get());
    return made;
}

} // namespace Platform
