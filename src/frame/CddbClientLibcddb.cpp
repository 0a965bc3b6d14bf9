#include "frame/CddbClientLibcddb.h"

#include "frame/CddbProxySettings.h"

#include <cddb/cddb.h>

#include <algorithm>

namespace tarvex {

CddbClientLibcddb::CddbClientLibcddb(CddbProxySettings& kept) : kept_(kept)
{
}

CddbClientLibcddb::~CddbClientLibcddb() = default;

void CddbClientLibcddb::setClientIdentity(const CddbIdentity& identity)
{
    identity_ = identity;
}

void CddbClientLibcddb::setServer(const CddbServer& server)
{
    server_ = server;
}

CddbLookupOptions CddbClientLibcddb::lookupOptions()
{
    if (!options_)
        options_ = kept_.load();
    return *options_;
}

void CddbClientLibcddb::setLookupOptions(const CddbLookupOptions& options)
{
    // Unchanged options are not written again (no keyring prompt at every start).
    if (options == lookupOptions())
        return;
    options_ = options;
    kept_.save(options);
}

int CddbClientLibcddb::userRegistration(int)
{
    return 1;
}

void CddbClientLibcddb::ConnectionDeleter::operator()(cddb_conn_s* connection) const
{
    cddb_destroy(connection);
}

CddbClientLibcddb::Connection CddbClientLibcddb::openConnection()
{
    Connection connection(cddb_new());
    if (!connection)
        return nullptr;
    cddb_conn_t* c = connection.get();
    cddb_cache_disable(c);
    cddb_http_enable(c);
    cddb_set_server_name(c, server_.host.toUtf8().constData());
    cddb_set_server_port(c, server_.port);
    cddb_set_http_path_query(c, server_.queryPath.toUtf8().constData());
    cddb_set_timeout(c, unsigned(std::max(1, server_.timeoutSeconds)));
    if (!identity_.clientName.isEmpty())
        cddb_set_client(c, identity_.clientName.toUtf8().constData(), identity_.clientVersion.toUtf8().constData());

    const CddbLookupOptions options = lookupOptions();
    if (!options.proxyName.isEmpty()) {
        cddb_http_proxy_enable(c);
        cddb_set_http_proxy_server_name(c, options.proxyName.toUtf8().constData());
        // Without a usable port libcddb keeps its usual proxy port (8080).
        if (options.proxyPort > 0 && options.proxyPort <= 65535)
            cddb_set_http_proxy_server_port(c, options.proxyPort);
        if (!options.clientName.isEmpty() || !options.password.isEmpty())
            cddb_set_http_proxy_credentials(c, options.clientName.toUtf8().constData(),
                                            options.password.toUtf8().constData());
    }
    return connection;
}

} // namespace tarvex
