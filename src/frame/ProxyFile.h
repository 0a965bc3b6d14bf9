#pragma once

#include <QString>

#include <optional>

namespace tarvex {

// The proxy settings the proxy dialog hands to the main window's load.
struct ProxySettings {
    QString proxyName;
    QString password;
    int port = 0; // 0 when the port box was left empty
    QString clientName;
};

// The one-shot proxy file: the program folder and "/proxy.dt".
QString PROXY_File(const QString& programFolder);

// Writes the four box texts in the file's order (proxy name, password, port, client name),
// each a CR LF line in the 8-bit code page. The file is readable by its owner only.
bool writeProxyFile(const QString& path, const QString& proxyName, const QString& password,
                    const QString& port, const QString& clientName, QString* error = nullptr);

// Reads the proxy file and deletes it, so the password does not stay on disk. Missing lines
// read as empty, a port that is not a number 1 to 65535 as 0. nullopt when there is no file
// (*error empty) or it cannot be read (*error says why); settings with *error set when it
// could not be deleted.
std::optional<ProxySettings> readProxyFile(const QString& path, QString* error = nullptr);

} // namespace tarvex
