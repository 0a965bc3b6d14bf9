#pragma once

#include "frame/SecretStore.h"

namespace tarvex {

class Platform;

// The desktop's keyring through QtKeychain, never its plain-file fallback. A keyring that does
// not answer within the bound counts as none; the wait runs events meanwhile.
class KeychainSecretStore : public SecretStore {
public:
    KeychainSecretStore(Platform& platform, QString service, int boundMs = 20000);

    Result read(const QString& key, QString& value) override;
    Result write(const QString& key, const QString& value) override;
    Result remove(const QString& key) override;

private:
    Platform& platform_;
    QString service_;
    int boundMs_;
};

} // namespace tarvex
