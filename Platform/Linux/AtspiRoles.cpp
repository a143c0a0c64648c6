#include "Platform/Linux/AtspiRoles.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace Platform::AtspiRoles {

namespace {
const QHash<QString, QString> &table()
{
    static const QHash<QString, QString> roles{
        {QStringLiteral("password text"), QStringLiteral("AXSecureTextField")},
        {QStringLiteral("entry"), QStringLiteral("AXTextField")},
        {QStringLiteral("terminal"), QStringLiteral("AXTextArea")},
        {QStringLiteral("document text"), QStringLiteral("AXTextArea")},
        {QStringLiteral("document web"), QStringLiteral("AXWebArea")},
        {QStringLiteral("label"), QStringLiteral("AXStaticText")},
        {QStringLiteral("static"), QStringLiteral("AXStaticText")},
        {QStringLiteral("paragraph"), QStringLiteral("AXGroup")},
        {QStringLiteral("section"), QStringLiteral("AXGroup")},
        {QStringLiteral("panel"), QStringLiteral("AXGroup")},
        {QStringLiteral("list item"), QStringLiteral("AXGroup")},
        {QStringLiteral("table cell"), QStringLiteral("AXCell")},
        {QStringLiteral("frame"), QStringLiteral("AXWindow")},
        {QStringLiteral("window"), QStringLiteral("AXWindow")},
        {QStringLiteral("dialog"), QStringLiteral("AXWindow")},
        {QStringLiteral("split pane"), QStringLiteral("AXSplitGroup")},
        {QStringLiteral("combo box"), QStringLiteral("AXComboBox")},
        {QStringLiteral("link"), QStringLiteral("AXLink")},
        {QStringLiteral("heading"), QStringLiteral("AXHeading")},
        {QStringLiteral("menu bar"), QStringLiteral("AXMenuBar")},
        {QStringLiteral("tool bar"), QStringLiteral("AXToolbar")},
        {QStringLiteral("menu"), QStringLiteral("AXMenu")},
        {QStringLiteral("popup menu"), QStringLiteral("AXMenu")},
        {QStringLiteral("scroll bar"), QStringLiteral("AXScrollBar")},
        {QStringLiteral("push button menu"), QStringLiteral("AXMenuButton")},
        {QStringLiteral("push button"), QStringLiteral("AXButton")},
        {QStringLiteral("toggle button"), QStringLiteral("AXCheckBox")},
        {QStringLiteral("check box"), QStringLiteral("AXCheckBox")},
        {QStringLiteral("radio button"), QStringLiteral("AXRadioButton")},
        {QStringLiteral("application"), QStringLiteral("AXApplication")},
        {QStringLiteral("page tab list"), QStringLiteral("AXTabGroup")},
        {QStringLiteral("page tab"), QStringLiteral("AXRadioButton")},
        {QStringLiteral("image"), QStringLiteral("AXImage")},
        {QStringLiteral("list"), QStringLiteral("AXList")},
        {QStringLiteral("table"), QStringLiteral("AXTable")},
        {QStringLiteral("table row"), QStringLiteral("AXRow")},
        {QStringLiteral("scroll pane"), QStringLiteral("AXScrollArea")},
        {QStringLiteral("filler"), QStringLiteral("AXGroup")},
        {QStringLiteral("form"), QStringLiteral("AXGroup")},
        {QStringLiteral("article"), QStringLiteral("AXGroup")},
    };
    return roles;
}
} // namespace

QString axRole(const QString &atspiRoleName, bool multiLine)
{
    QString name = atspiRoleName.trimmed().toLower();
    name.replace(QLatin1Char('-'), QLatin1Char(' '));
    if (name == QLatin1String("text") || name == QLatin1String("entry"))
        return multiLine ? QStringLiteral("AXTextArea") : QStringLiteral("AXTextField");
    if (auto it = table().constFind(name); it != table().constEnd())
        return *it;
    QString result = QStringLiteral("AX");
    const QStringList words = name.split(QRegularExpression(QStringLiteral("[ _-]+")), Qt::SkipEmptyParts);
    for (const QString &word : words)
        result += word.left(1).toUpper() + word.mid(1);
    return words.isEmpty() ? QStringLiteral("AXUnknown") : result;
}

bool nameIsTitle(const QString &nameFrom)
{
    return nameFrom.isEmpty() || nameFrom == QLatin1String("contents") || nameFrom == QLatin1String("related-element");
}

} // namespace Platform::AtspiRoles
