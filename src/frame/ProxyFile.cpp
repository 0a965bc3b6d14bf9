/*
 * Writes the proxy name, password, port and client name as four 8-bit code page lines through an
 * atomic owner-only write, and reads them back once, deleting the file after reading.
 */
#include "frame/ProxyFile.h"

#include "platform/AtomicFile.h"
#include "platform/Codec.h"
#include "platform/FileError.h"
#include "platform/LineFile.h"

#include <QFile>

namespace tarvex {

QString PROXY_File(const QString& programFolder)
{
    return programFolder + QLatin1String("/proxy.dt");
}

bool writeProxyFile(const QString& path, const QString& proxyName, const QString& password,
                    const QString& port, const QString& clientName, QString* error)
{
    LineWriter w;
    w.line(toCp1252(proxyName));
    w.line(toCp1252(password));
    w.line(toCp1252(port));
    w.line(toCp1252(clientName));
    return writeOwnerOnlyFileAtomic(path, w.content(), error);
}

std::optional<ProxySettings> readProxyFile(const QString& path, QString* error)
{
    if (error)
        error->clear();
    if (!QFile::exists(path))
        return std::nullopt;
    const auto lines = readLines(path, error);
    QFile file(path);
    // The file is deleted even when reading failed, but the delete error is only reported when
    // reading succeeded, so a read error in *error is not overwritten.
    if (!file.remove() && lines)
        setFileError(error, "Cannot delete", path, file.errorString());
    if (!lines)
        return std::nullopt;

    auto line = [&](size_t i) { return i < lines->size() ? fromCp1252((*lines)[i]) : QString(); };
    ProxySettings s;
    s.proxyName = line(0);
    s.password = line(1);
    const auto port = lines->size() > 2 ? parseNumber((*lines)[2]) : std::nullopt;
    // The port comes from the raw third line: "8080" gives 8080, while "70000", "0", text or a
    // missing line give 0.
    s.port = port && *port >= 1 && *port <= 65535 ? *port : 0;
    s.clientName = line(3);
    return s;
}

} // namespace tarvex
