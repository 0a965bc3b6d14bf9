/*
 * Keeps secrets in a map for tests, logging each read, write and removal with its key in calls
 * before answering.
 */
#pragma once

#include "frame/SecretStore.h"

#include <QStringList>
#include <map>

namespace tarvex {

// A keyring in memory; `available` false makes it behave like no keyring at all.
class FakeSecretStore : public SecretStore {
public:
    Result read(const QString& key, QString& value) override
    {
        calls << QStringLiteral("read ") + key;
        // Without a keyring every call reports NoKeyring and leaves both the map and value
        // untouched, though the call is still logged.
        if (!available)
            return Result::NoKeyring;
        auto it = secrets.find(key);
        if (it == secrets.end())
            return Result::NotFound;
        value = it->second;
        return Result::Done;
    }
    Result write(const QString& key, const QString& value) override
    {
        calls << QStringLiteral("write ") + key;
        if (!available)
            return Result::NoKeyring;
        secrets[key] = value;
        return Result::Done;
    }
    Result remove(const QString& key) override
    {
        calls << QStringLiteral("remove ") + key;
        if (!available)
            return Result::NoKeyring;
        // erase returns how many entries it removed, so removing an absent key reports NotFound.
        return secrets.erase(key) ? Result::Done : Result::NotFound;
    }

    bool available = true;
    std::map<QString, QString> secrets;
    QStringList calls;
};

} // namespace tarvex
