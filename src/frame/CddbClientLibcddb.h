#pragma once

#include "frame/CddbClient.h"

#include <memory>
#include <optional>

struct cddb_conn_s;

namespace tarvex {

class CddbProxySettings;

// The CDDB client on libcddb: HTTP only, no local cache, a bounded time-out, the proxy from
// the lookup options. The service knows no registration, so every user counts as registered.
class CddbClientLibcddb : public CddbClient {
public:
    // The proxy settings are read from `kept` when first asked for and written back when set.
    explicit CddbClientLibcddb(CddbProxySettings& kept);
    // The longest answer line read whole: far beyond any title a title file keeps.
    static constexpr unsigned kLineBytes = 256 * 1024;
    // The longest record a submission can send, and one byte more (libcddb's buffer).
    static constexpr std::size_t kSubmitBytes = 4096;
    ~CddbClientLibcddb() override;

    void setClientIdentity(const CddbIdentity& identity) override;
    void setServer(const CddbServer& server) override;
    CddbServer server() const override;
    CddbLookupOptions lookupOptions() override;
    bool setLookupOptions(const CddbLookupOptions& options) override;
    int userRegistration(int prompt) override;
    CddbQueryAnswer lookupByToc(const QByteArray& tocString) override;
    bool readFullRecord(const CddbDiscRecord& candidate, CddbDiscRecord& full, QString* error) override;
    // Needs the options' e-mail address for the server's answer; none is built in.
    bool submitDisc(const CddbDiscRecord& record, QString* error) override;
    std::shared_ptr<CddbClient> callCopy() override;

    struct ConnectionDeleter {
        void operator()(cddb_conn_s* connection) const;
    };
    using Connection = std::unique_ptr<cddb_conn_s, ConnectionDeleter>;
    // A connection set up for one exchange with the server; null when libcddb cannot make one.
    Connection openConnection();

private:
    CddbProxySettings& kept_;
    CddbIdentity identity_;
    CddbServer server_;
    std::optional<CddbLookupOptions> options_;
    // Whether the options in force are kept for later starts (a keyring took the password).
    bool allKept_ = true;
};

} // namespace tarvex
