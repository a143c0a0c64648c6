#include "APPKit/Auth/AccountSessionPolicy.h"

namespace AccountSessionPolicy {

bool mayEstablishAnonymous(bool hasLinkedAccount)
{
    return !hasLinkedAccount;
}

} // namespace AccountSessionPolicy
