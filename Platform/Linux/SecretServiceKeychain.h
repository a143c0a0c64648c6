#pragma once
// The keychain on the desktop's Secret Service (through QtKeychain). The
// plaintext fallback of QtKeychain stays off: when no Secret Service answers,
// operations fail instead of writing secrets to a file.

#include "Platform/Keychain.h"

namespace Platform {

class SecretServiceKeychain : public Keychain {
public:
    QCoro::Task<ReadResult> read(QString service, QString account) override;
    QCoro::Task<WriteResult> write(QString service, QString account, QByteArray data) override;
    QCoro::Task<WriteResult> remove(QString service, QString account) override;
};

} // namespace Platform
