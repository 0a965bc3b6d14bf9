/*
 * Carries the CDDB options between the settings store and the keyring. load rebuilds the options
 * from the settings keys, and it reads the password only when a flag saved beside them says the
 * keyring holds one. save writes the password first, so the flag it then stores tells whether that
 * write succeeded.
 */
#include "frame/CddbProxySettings.h"

#include "frame/SecretStore.h"

#include <QSettings>

namespace tarvex {

namespace {

const QString NameKey = QStringLiteral("cddb/proxyName");
const QString PortKey = QStringLiteral("cddb/proxyPort");
const QString ClientKey = QStringLiteral("cddb/clientName");
const QString ServerKey = QStringLiteral("cddb/serverHost");
const QString ServerPortKey = QStringLiteral("cddb/serverPort");
const QString SubmitKey = QStringLiteral("cddb/submitAddress");
const QString BrowserKey = QStringLiteral("cddb/browserAddress");
// Whether the keyring holds a password of ours, so that nobody is asked to unlock a keyring
// that has nothing for us.
const QString InKeyringKey = QStringLiteral("cddb/passwordInKeyring");
const QString PasswordKey = QStringLiteral("cddb-proxy-password");

} // namespace

CddbProxySettings::CddbProxySettings(QSettings& settings, SecretStore& keyring)
    : settings_(settings), keyring_(keyring)
{
}

CddbLookupOptions CddbProxySettings::load()
{
    CddbLookupOptions options;
    options.proxyName = settings_.value(NameKey).toString();
    bool isNumber = false;
    // A port that is missing or not a number loads as 0; the server port below is handled the same
    // way.
    const int port = settings_.value(PortKey).toInt(&isNumber);
    options.proxyPort = isNumber ? port : 0;
    options.clientName = settings_.value(ClientKey).toString();
    options.serverHost = settings_.value(ServerKey).toString();
    const int serverPort = settings_.value(ServerPortKey).toInt(&isNumber);
    options.serverPort = isNumber ? serverPort : 0;
    options.submitAddress = settings_.value(SubmitKey).toString();
    options.browserAddress = settings_.value(BrowserKey).toString();
    // Without the flag the keyring is never asked, and a failed read leaves the password empty.
    if (settings_.value(InKeyringKey).toBool()) {
        QString password;
        if (keyring_.read(PasswordKey, password) == SecretStore::Result::Done)
            options.password = password;
    }
    return options;
}

bool CddbProxySettings::save(const CddbLookupOptions& options)
{
    // The flag ends true only when a non-empty password reached the keyring. An empty password
    // clears the flag and is not counted as a failure.
    bool inKeyring = false;
    bool passwordKept = true;
    if (!options.password.isEmpty()) {
        inKeyring = keyring_.write(PasswordKey, options.password) == SecretStore::Result::Done;
        passwordKept = inKeyring;
    } else if (settings_.value(InKeyringKey).toBool()) {
        // Best effort: once the flag is down an old password is never read again anyway.
        keyring_.remove(PasswordKey);
    }
    settings_.setValue(NameKey, options.proxyName);
    settings_.setValue(PortKey, options.proxyPort);
    settings_.setValue(ClientKey, options.clientName);
    settings_.setValue(ServerKey, options.serverHost);
    settings_.setValue(ServerPortKey, options.serverPort);
    settings_.setValue(SubmitKey, options.submitAddress);
    settings_.setValue(BrowserKey, options.browserAddress);
    settings_.setValue(InKeyringKey, inKeyring);
    settings_.sync();
    // sync writes the store at once, so its status reflects this save. A refused password still
    // leaves every other setting saved.
    return passwordKept && settings_.status() == QSettings::NoError;
}

} // namespace tarvex
