#pragma once
// When the application may make an anonymous backend session: only while no
// account is linked, so a signed-in session is never replaced by one that
// isn't.

namespace AccountSessionPolicy {

// True exactly when `hasLinkedAccount` is false.
bool mayEstablishAnonymous(bool hasLinkedAccount);

} // namespace AccountSessionPolicy
