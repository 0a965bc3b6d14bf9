#pragma once

#include <QString>

namespace tarvex {

// The user's keyring. Every call returns once the keyring has answered or its time is up.
class SecretStore {
public:
    enum class Result {
        Done,
        NotFound,  // read or remove of a key the keyring does not hold
        NoKeyring, // no keyring answered (none running, locked, refused, or too slow)
    };

    virtual ~SecretStore() = default;
    virtual Result read(const QString& key, QString& value) = 0;
    virtual Result write(const QString& key, const QString& value) = 0;
    virtual Result remove(const QString& key) = 0;
};

} // namespace tarvex
