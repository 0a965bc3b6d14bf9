#pragma once

#include <QString>

namespace tarvex {

// Who the program is to the CDDB server (the hello of every request).
struct CddbIdentity {
    QString clientName;
    QString clientVersion;
};

// The CDDB server, spoken to over HTTP.
struct CddbServer {
    QString host = QStringLiteral("gnudb.gnudb.org");
    int port = 80;
    QString queryPath = QStringLiteral("/~cddb/cddb.cgi");
    int timeoutSeconds = 10;
};

// What the user sets for lookups: the HTTP proxy between the program and the server.
// No proxy name means a direct connection.
struct CddbLookupOptions {
    QString proxyName;
    int proxyPort = 0;   // 0: the proxy's usual port
    QString clientName;  // the user's name at the proxy
    QString password;    // the user's password at the proxy; never written to a plain file

    bool operator==(const CddbLookupOptions&) const = default;
};

// Every CDDB call of the program goes through this client, from the UI thread, one at a
// time. The lookups by table of contents join it with the CDDB lookup itself.
class CddbClient {
public:
    virtual ~CddbClient() = default;

    virtual void setClientIdentity(const CddbIdentity& identity) = 0;
    virtual void setServer(const CddbServer& server) = 0;

    // The options in force: until new ones are set, those kept from an earlier start.
    virtual CddbLookupOptions lookupOptions() = 0;
    // Puts the options in force and keeps them for later starts.
    virtual void setLookupOptions(const CddbLookupOptions& options) = 0;

    // The user-registration query: 1 when the user may look discs up, 0 when not. Called with
    // prompt 1 the client deals with the user's registration itself; its answer is not used.
    virtual int userRegistration(int prompt) = 0;
};

} // namespace tarvex
