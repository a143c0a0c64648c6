#pragma once
// The accessibility tree of other applications: the application element of a
// process, attribute reads by name, children, setting the focus, element
// equality and the trust test. Attribute and role names are the ones the
// capture and insertion code speaks ("AXRole", "AXValue", "AXTextField" …);
// each backend maps its own tree onto them in one table.
//
// Every read is bounded by `messagingTimeout`; a read that fails, times out or
// has another type is missing (nullopt / null / empty), never an error.
// Callable from any thread.

#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Platform {

// A handle to one element of some application's tree. Backends derive from
// it; null means "no element".
class AccessibilityNode {
public:
    virtual ~AccessibilityNode() = default;
};
using AXElement = std::shared_ptr<const AccessibilityNode>;

namespace AX {
inline constexpr std::chrono::milliseconds messagingTimeout{50};

// Element-valued attributes.
inline const QString focusedUIElement = QStringLiteral("AXFocusedUIElement");
inline const QString focusedWindow = QStringLiteral("AXFocusedWindow");
inline const QString parent = QStringLiteral("AXParent");
// Text-valued attributes.
inline const QString role = QStringLiteral("AXRole");
inline const QString subrole = QStringLiteral("AXSubrole");
inline const QString title = QStringLiteral("AXTitle");
inline const QString description = QStringLiteral("AXDescription");
inline const QString help = QStringLiteral("AXHelp");
inline const QString identifier = QStringLiteral("AXIdentifier");
inline const QString value = QStringLiteral("AXValue");
inline const QString selectedText = QStringLiteral("AXSelectedText");
inline const QString url = QStringLiteral("AXURL");
inline const QString document = QStringLiteral("AXDocument");
inline const QString placeholderValue = QStringLiteral("AXPlaceholderValue");
// Boolean attributes.
inline const QString focused = QStringLiteral("AXFocused");
inline const QString selected = QStringLiteral("AXSelected");

// Roles.
inline const QString window = QStringLiteral("AXWindow");
inline const QString secureTextField = QStringLiteral("AXSecureTextField");
inline const QString textField = QStringLiteral("AXTextField");
inline const QString textArea = QStringLiteral("AXTextArea");
inline const QString comboBox = QStringLiteral("AXComboBox");
inline const QString webArea = QStringLiteral("AXWebArea");
inline const QString staticText = QStringLiteral("AXStaticText");
inline const QString group = QStringLiteral("AXGroup");
inline const QString cell = QStringLiteral("AXCell");
inline const QString link = QStringLiteral("AXLink");
inline const QString heading = QStringLiteral("AXHeading");
inline const QString splitGroup = QStringLiteral("AXSplitGroup");
inline const QString button = QStringLiteral("AXButton");
inline const QString list = QStringLiteral("AXList");

// Texts cross the bus in a bounded range: the last this many UTF-16 units.
inline constexpr qsizetype maxTextLength = 32000;
} // namespace AX

class Accessibility {
public:
    virtual ~Accessibility() = default;

    // Whether other applications' trees can be read at all.
    virtual bool isTrusted() = 0;
    // Asks the desktop to expose the trees (the user's "Allow"); answers
    // whether the request went through.
    virtual bool requestTrust() = 0;

    // The application element of a process; null when it exposes none.
    virtual AXElement application(qint32 pid) = 0;
    // An element-valued attribute (`AX::focusedUIElement`, `AX::focusedWindow`,
    // `AX::parent`).
    virtual AXElement element(const AXElement &element, const QString &attribute) = 0;
    // A text-valued attribute; nullopt when missing.
    virtual std::optional<QString> string(const AXElement &element, const QString &attribute) = 0;
    // A boolean attribute (`AX::focused`, `AX::selected`); nullopt when missing.
    virtual std::optional<bool> boolean(const AXElement &element, const QString &attribute) = 0;
    virtual QList<AXElement> children(const AXElement &element) = 0;
    // Gives the element the keyboard focus; false when that failed.
    virtual bool setFocused(const AXElement &element) = 0;
    // The same element of the same application (two nulls are not equal).
    virtual bool isEqual(const AXElement &a, const AXElement &b) = 0;

    // Runs `job` once on the thread the backend reads on, where its reads
    // inside `job` go straight to the bus; a walk of many reads is one job.
    virtual void perform(std::function<void()> job) = 0;

    // The process-wide backend: AT-SPI unless a test installed another. A
    // worker keeps the pointer for the length of its reads.
    static std::shared_ptr<Accessibility> shared();
    // Installs `accessibility` as the shared one; null restores the system one.
    static void setShared(std::shared_ptr<Accessibility> accessibility);
};

} // namespace Platform
