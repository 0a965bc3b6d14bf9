#pragma once

#include "frame/CddbClient.h"

#include <QStringList>

namespace tarvex {

// A CDDB client that answers from memory and notes what it was asked.
class FakeCddbClient : public CddbClient {
public:
    void setClientIdentity(const CddbIdentity& value) override
    {
        identity = value;
        calls << QStringLiteral("setClientIdentity");
    }
    void setServer(const CddbServer& value) override
    {
        server = value;
        calls << QStringLiteral("setServer");
    }
    CddbLookupOptions lookupOptions() override
    {
        calls << QStringLiteral("lookupOptions");
        return options;
    }
    void setLookupOptions(const CddbLookupOptions& value) override
    {
        options = value;
        calls << QStringLiteral("setLookupOptions");
    }
    int userRegistration(int prompt) override
    {
        calls << QStringLiteral("userRegistration %1").arg(prompt);
        return registered ? 1 : 0;
    }

    CddbIdentity identity;
    CddbServer server;
    CddbLookupOptions options;
    bool registered = true;
    QStringList calls;
};

} // namespace tarvex
