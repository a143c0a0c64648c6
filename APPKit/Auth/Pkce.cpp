#include "Pkce.h"

#include "APPKit/Support/Base64Url.h"
#include "APPKit/Support/Hashing.h"
#include "APPKit/Support/SecureRandom.h"

namespace Pkce {

std::optional<QString> randomURLSafe()
{
    const auto bytes = Support::secureRandomBytes(48);
    if (!bytes)
        return std::nullopt;
    return Support::Base64::encodeUrlUnpadded(*bytes);
}

QString s256(const QString &verifier)
{
    return Support::Base64::encodeUrlUnpadded(Support::sha256(verifier.toUtf8()));
}

} // namespace Pkce
