#include "APPKit/Support/AnalyticsCollectionPreference.h"

#include "APPKit/Support/UserDefaults.h"

namespace Support::AnalyticsCollectionPreference {

bool isEnabled(const UserDefaults &store)
{
    if (!store.hasStoredValue(key))
        return true;
    return store.boolValue(key);
}

void setEnabled(bool enabled, UserDefaults &store)
{
    store.setValue(key, enabled);
}

} // namespace Support::AnalyticsCollectionPreference
