/*
 * Tests for CddbClientLibcddb: how its proxy options last across program starts, the libcddb
 * connections it opens, and the HTTP request those connections send through a proxy. Each Start
 * builds its own QSettings, CddbProxySettings and client over one ini file and one
 * FakeSecretStore, standing in for one run of the program. The proxy host and user land in the ini
 * file, while the password goes only to the keyring, or stays in memory for the session when no
 * keyring is available. A one-shot loopback server captures the real request head, and a last test
 * bounds how long KeychainSecretStore takes to answer.
 */
#include "frame/CddbClientLibcddb.h"
#include "frame/CddbProxySettings.h"
#include "frame/KeychainSecretStore.h"
#include "support/FakeSecretStore.h"

#include "platform/Platform.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cddb/cddb.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace tarvex;

namespace {

const CddbLookupOptions Proxy{"proxy.example", 3128, "alice", "s3cret pass"};

class CddbClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    QString iniPath() const { return home.filePath("settings.ini"); }

    // One start of the program: its own settings object and client, the same keyring.
    struct Start {
        // Members are built in declaration order: the settings, then the kept proxy settings over
        // them and the keyring, then the client over those.
        Start(const QString& ini, SecretStore& keyring)
            : settings(ini, QSettings::IniFormat), kept(settings, keyring), client(kept)
        {
        }
        QSettings settings;
        CddbProxySettings kept;
        CddbClientLibcddb client;
    };

    QTemporaryDir home;
    FakeSecretStore keyring;
};

TEST_F(CddbClientTest, ProxySettingsAreKeptForTheNextStartWithThePasswordOnlyInTheKeyring)
{
    {
        Start first(iniPath(), keyring);
        EXPECT_EQ(first.client.lookupOptions(), CddbLookupOptions{});
        // Before anything is stored the client gives empty options, and the keyring is not queried
        // at all.
        EXPECT_TRUE(keyring.calls.isEmpty()); // nothing kept yet: the keyring is not asked
        first.client.setLookupOptions(Proxy);
        EXPECT_EQ(first.client.lookupOptions(), Proxy);
    }
    QFile ini(iniPath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray stored = ini.readAll();
    EXPECT_TRUE(stored.contains("proxy.example"));
    // The ini file holds the proxy host, but no part of the password.
    EXPECT_FALSE(stored.contains("s3cret"));

    Start second(iniPath(), keyring);
    EXPECT_EQ(second.client.lookupOptions(), Proxy);
    const qsizetype callsBefore = keyring.calls.size();
    second.client.setLookupOptions(Proxy); // unchanged: not written again
    EXPECT_EQ(keyring.calls.size(), callsBefore);
}

TEST_F(CddbClientTest, WithoutAKeyringThePasswordServesThisSessionOnly)
{
    keyring.available = false;
    {
        Start first(iniPath(), keyring);
        // false reports that the password could not be stored, yet the client keeps it for this
        // session.
        EXPECT_FALSE(first.client.setLookupOptions(Proxy));
        // Kept for the whole session: asked again, set again unchanged, or copied for a call.
        EXPECT_FALSE(first.client.setLookupOptions(Proxy));
        EXPECT_EQ(first.client.lookupOptions().password, "s3cret pass");
        EXPECT_EQ(first.client.callCopy()->lookupOptions().password, "s3cret pass");
    }
    keyring.available = true;
    Start second(iniPath(), keyring);
    CddbLookupOptions expected = Proxy;
    expected.password.clear();
    // The next start gets back everything but the password, which was never stored.
    EXPECT_EQ(second.client.lookupOptions(), expected);
    EXPECT_TRUE(keyring.calls.filter("read").isEmpty()); // it knows there is nothing to read
}

TEST_F(CddbClientTest, ClearingThePasswordTakesItOutOfTheKeyring)
{
    {
        Start first(iniPath(), keyring);
        first.client.setLookupOptions(Proxy);
    }
    ASSERT_EQ(keyring.secrets.size(), 1u);
    {
        Start second(iniPath(), keyring);
        CddbLookupOptions noPassword = Proxy;
        noPassword.password.clear();
        second.client.setLookupOptions(noPassword);
    }
    // Setting the same options with an empty password removes the stored secret, so a later start
    // reads none.
    EXPECT_TRUE(keyring.secrets.empty());
    Start third(iniPath(), keyring);
    EXPECT_TRUE(third.client.lookupOptions().password.isEmpty());
}

TEST_F(CddbClientTest, ConnectionsSpeakHttpWithoutCacheToTheServerSet)
{
    Start start(iniPath(), keyring);
    // The fields are host, port, CGI path and timeout in seconds.
    start.client.setServer({"cddb.example", 8080, "/cgi/cddb.cgi", 7});
    start.client.setLookupOptions(Proxy);
    auto connection = start.client.openConnection();
    ASSERT_TRUE(connection);
    cddb_conn_t* c = connection.get();
    EXPECT_TRUE(cddb_is_http_enabled(c));
    EXPECT_EQ(cddb_cache_mode(c), CACHE_OFF);
    EXPECT_STREQ(cddb_get_server_name(c), "cddb.example");
    EXPECT_EQ(cddb_get_server_port(c), 8080u);
    EXPECT_STREQ(cddb_get_http_path_query(c), "/cgi/cddb.cgi");
    // A second more than set: the library's whole seconds can cut a wait short.
    EXPECT_EQ(cddb_get_timeout(c), 8u);
    EXPECT_TRUE(cddb_is_http_proxy_enabled(c));
    EXPECT_STREQ(cddb_get_http_proxy_server_name(c), "proxy.example");
    EXPECT_EQ(cddb_get_http_proxy_server_port(c), 3128u);

    // Empty options turn the proxy off on connections opened afterwards.
    start.client.setLookupOptions({});
    EXPECT_FALSE(cddb_is_http_proxy_enabled(start.client.openConnection().get()));
}

// Accepts one connection on 127.0.0.1, keeps the request head and answers an empty site list.
class OneRequestServer {
public:
    // Binding to port 0 on loopback lets the system pick a free port, which getsockname then reads
    // back. If any step fails, port stays 0 and no thread starts, and the test's assertion catches
    // that.
    OneRequestServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 1) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // shutdown wakes an accept that is still waiting, so the join cannot hang when no client ever
    // connected.
    ~OneRequestServer()
    {
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        ::close(listener_);
    }
    // The request head, once the client has returned.
    std::string request()
    {
        // Joining first means request_ is complete and no longer written by the serving thread.
        if (thread_.joinable())
            thread_.join();
        return request_;
    }

    int port = 0;

private:
    void serve()
    {
        const int peer = ::accept(listener_, nullptr, nullptr);
        if (peer < 0)
            return;
        char buffer[4096];
        // Reads until the blank line that ends an HTTP head, or until the peer closes; a body is
        // never read.
        while (request_.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request_.append(buffer, size_t(n));
        }
        // A CDDB site-list reply with no sites, ended by a lone dot, wrapped in an HTTP/1.0
        // response. MSG_NOSIGNAL keeps a peer that is already gone from raising SIGPIPE.
        const std::string answer = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n"
                                   "210 Ok.  Site information follows (until terminating `.')\r\n.\r\n";
        ::send(peer, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(peer);
    }

    int listener_ = -1;
    std::thread thread_;
    std::string request_;
};

TEST_F(CddbClientTest, RequestsGoThroughTheProxyWithItsCredentials)
{
    OneRequestServer proxy;
    ASSERT_NE(proxy.port, 0);
    Start start(iniPath(), keyring);
    start.client.setClientIdentity({"tarvexplus", "0.1"});
    start.client.setServer({"cddb.example", 80, "/~cddb/cddb.cgi", 5});
    start.client.setLookupOptions({"127.0.0.1", proxy.port, "alice", "s3cret pass"});
    auto connection = start.client.openConnection();
    ASSERT_TRUE(connection);
    EXPECT_EQ(cddb_sites(connection.get()), 1);
    const std::string request = proxy.request();
    // A request through a proxy names the full http URL of the CDDB server, and the query carries
    // the client name and version set above.
    EXPECT_EQ(request.rfind("GET http://cddb.example", 0), 0u) << request;
    EXPECT_NE(request.find("/~cddb/cddb.cgi?cmd=sites"), std::string::npos) << request;
    EXPECT_NE(request.find("+tarvexplus+0.1"), std::string::npos) << request;
    const QByteArray credentials = QByteArray("alice:s3cret pass").toBase64();
    // Basic proxy authentication sends base64 of user:password, space included.
    EXPECT_NE(request.find("Proxy-Authorization: Basic " + credentials.toStdString()), std::string::npos) << request;
}

TEST_F(CddbClientTest, EveryUserCountsAsRegistered)
{
    Start start(iniPath(), keyring);
    // Registration is 1 whatever the argument.
    EXPECT_EQ(start.client.userRegistration(0), 1);
    EXPECT_EQ(start.client.userRegistration(1), 1);
}

TEST(KeychainSecretStore, AnswersWithinItsBound)
{
    auto platform = makeRealPlatform();
    // 2000 is the store's bound in ms; the test allows twice that.
    KeychainSecretStore store(*platform, QStringLiteral("tarvexplus-tests"), 2000);
    QElapsedTimer clock;
    clock.start();
    QString value = QStringLiteral("untouched");
    const SecretStore::Result result = store.read(QStringLiteral("no-such-key"), value);
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_NE(result, SecretStore::Result::Done);
    // A lookup that fails leaves the output value untouched.
    EXPECT_EQ(value, "untouched");
}

} // namespace
