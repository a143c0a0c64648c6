#pragma once
// The user's product-analytics consent, one Bool in the user-defaults store.
// No stored value means collection is on; no default is ever registered for
// the key, so a store that holds nothing under it always reads as on.

#include <QString>

namespace Support {

class UserDefaults;

namespace AnalyticsCollectionPreference {

inline const QString key = QStringLiteral("analytics.collectionEnabled.v1");

bool isEnabled(const UserDefaults &store);
// Writes the value; never removes the key.
void setEnabled(bool enabled, UserDefaults &store);

} // namespace AnalyticsCollectionPreference
} // namespace Support
