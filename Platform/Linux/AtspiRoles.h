#pragma once
// The one table from AT-SPI roles to the role names the capture code reads
// ("AXTextField", "AXWebArea" …), keyed by AT-SPI's own role names ("entry",
// "document web" …) so it can be read and tested without a bus.

#include <QString>

namespace Platform::AtspiRoles {

// `multiLine`: the element's state set holds "multi-line" (a "text" or
// "entry" element is a text area then, a text field otherwise). Roles without an
// entry become "AX" followed by their words capitalised ("tree item" →
// "AXTreeItem").
QString axRole(const QString &atspiRoleName, bool multiLine);

// The title/description split of a web element's name by its "name-from"
// object attribute: names computed from the contents or a related element
// are titles, every other (author-given) name is a description. Elements
// without the attribute keep their name as the title.
bool nameIsTitle(const QString &nameFrom);

} // namespace Platform::AtspiRoles
