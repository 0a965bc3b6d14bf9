/*
 * Reads and writes the program's line-based configuration file, in which each key line is followed
 * by its value lines, and settles the data folder it names. LOAD_CONFIG reads the file through
 * readConfigLines and writes a file of defaults through NEW_CONFIG when the file is missing or
 * lacks a key; it then checks the data folder through takeDataDir. Later changes go through
 * rewriteConfig. Problems are gathered and reported rather than stopping the run.
 */
#include "frame/Configuration.h"

#include "frame/ProgramTitle.h"
#include "link/UfnFile.h"
#include "platform/AtomicFile.h"
#include "platform/FileError.h"
#include "platform/LineFile.h"
#include "platform/Messages.h"
#include "store/DataFiles.h"
#include "store/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>

namespace tarvex {

namespace {

const QByteArray KeyDataDir = "DATA DIR =";
const QByteArray KeyComPort = "COM No =";
const QByteArray KeySilent = "SILENT =";
const QByteArray KeyInit = "INIT =";
const QByteArray KeyWeb = "WEB =";
const QByteArray KeyProxySet = "Proxy set =";

QString withSlash(QString folder)
{
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

} // namespace

// The keys are sought in the fixed order below and the cursor only moves forward. A key that is
// missing or out of order therefore also hides every key after it, so a file without the data
// folder key yields 0. Returns how many of the six keys were found.
int readConfigLines(const std::vector<QByteArray>& lines, ConfigSettings& s)
{
    size_t at = 0;
    auto seek = [&](const QByteArray& key) {
        while (at < lines.size()) {
            if (lines[at++] == key)
                return true;
        }
        return false;
    };
    auto value = [&]() -> std::optional<QByteArray> {
        if (at < lines.size())
            return lines[at++];
        return std::nullopt;
    };
    // A value that is not a 16-bit number leaves the setting as it was.
    auto number = [&](int16_t& target) {
        // The value line is used up even when it does not parse, so the next key is sought after
        // it.
        const auto line = value();
        const auto n = line ? parseNumber(*line) : std::nullopt;
        if (n && *n >= std::numeric_limits<int16_t>::min() && *n <= std::numeric_limits<int16_t>::max())
            target = static_cast<int16_t>(*n);
    };

    int found = 0;
    if (seek(KeyDataDir)) {
        ++found;
        // An empty line would make the root folder the data folder.
        const auto line = value();
        if (line && !line->isEmpty())
            s.DataDir = withSlash(pathText(*line));
    }
    const std::pair<QByteArray, std::vector<int16_t*>> numberKeys[] = {
        {KeyComPort, {&s.ComPort}},
        {KeySilent, {&s.SilentMode}},
        {KeyInit, {&s.InitMode}},
        {KeyWeb, {&s.NoWebSearch, &s.AlwaysWebSearch}},
        {KeyProxySet, {&s.ProxySet}},
    };
    for (const auto& [key, targets] : numberKeys) {
        if (seek(key)) {
            ++found;
            for (int16_t* target : targets)
                number(*target);
        }
    }
    return found;
}

Configuration::Configuration(QString programFolder)
    : m_programFolder(std::move(programFolder))
{
}

QString Configuration::configPath() const
{
    return m_programFolder + QLatin1String("/config.AMB");
}

QString Configuration::defaultDataDir() const
{
    return m_programFolder + QLatin1String("/data/");
}

ConfigSettings Configuration::defaults() const
{
    ConfigSettings s;
    s.DataDir = defaultDataDir();
    s.ComPort = 1;
    return s;
}

// Writes the keys in the order readConfigLines seeks them, so a written file reads back with all
// six found.
QByteArray configFileContent(const ConfigSettings& s)
{
    LineWriter w;
    w.line(KeyDataDir);
    w.line(pathBytes(s.DataDir));
    w.line(KeyComPort);
    w.number(s.ComPort);
    w.line(KeySilent);
    w.number(s.SilentMode);
    w.line(KeyInit);
    w.number(s.InitMode);
    w.line(KeyWeb);
    w.number(s.NoWebSearch);
    w.number(s.AlwaysWebSearch);
    w.line(KeyProxySet);
    w.number(s.ProxySet);
    return w.content();
}

bool Configuration::NEW_CONFIG(const QString& path, QString* error)
{
    // Settings are reset first, so values half read from a damaged file do not survive.
    settings = defaults();
    return writeFileAtomic(path, configFileContent(settings), error);
}

bool Configuration::LOAD_CONFIG(QString* error)
{
    QStringList problems;
    QString reason;

    const QString dataFolder = m_programFolder + QLatin1String("/data");
    if (!QFileInfo::exists(dataFolder) && !makeFolder(dataFolder, &reason))
        problems << reason;

    const QString path = configPath();
    if (!QFileInfo::exists(path)) {
        FirstRun = true;
        if (!NEW_CONFIG(path, &reason))
            problems << reason;
    } else if (const auto lines = readLines(path, &reason)) {
        // With any key missing (fewer than six found), the whole file is replaced by defaults and
        // the values read are dropped.
        if (readConfigLines(*lines, settings) < 6) {
            if (!NEW_CONFIG(path, &reason))
                problems << reason;
        } else if (settings.DataDir.isEmpty()) {
            settings.DataDir = defaultDataDir();
        } else {
            reason.clear();
            takeDataDir(&reason);
            if (!reason.isEmpty())
                problems << reason;
        }
    } else {
        // A file that is there but cannot be read is not replaced: the user's settings
        // would be lost. The run goes on with the values it has.
        problems << reason;
        if (settings.DataDir.isEmpty())
            settings = defaults();
    }

    if (!UfnFile(settings.DataDir).resetNames(&reason))
        problems << reason;

    if (error)
        *error = problems.join(u'\n');
    return problems.isEmpty();
}

// problem must not be null. A folder without control characters is kept and, if relative, resolved
// against the program folder, but only in memory. A refused folder is replaced by the default
// folder, and that default is also written to the file.
void Configuration::takeDataDir(QString* problem)
{
    const QString refused = dataFolderProblem(settings.DataDir);
    if (refused.isEmpty()) {
        settings.DataDir = resolvedDataFolder(m_programFolder, settings.DataDir);
        return;
    }
    settings.DataDir = defaultDataDir();
    QString error;
    *problem = refused + QStringLiteral(" The folder %1 is used instead.").arg(settings.DataDir);
    if (!rewriteDataDir(&error))
        *problem += u'\n' + error;
}

bool Configuration::rewriteDataDir(QString* error)
{
    return rewriteConfig(
        [this](const std::vector<QByteArray>& lines) {
            std::vector<QByteArray> out;
            // Each line after a data folder key is replaced by the current folder; when the key is
            // the last line, the folder is appended. "DATA DIR =", "old/", "COM No =" become "DATA
            // DIR =", the new folder, "COM No =".
            for (size_t i = 0; i < lines.size(); ++i) {
                out.push_back(lines[i]);
                if (lines[i] == KeyDataDir) {
                    out.push_back(pathBytes(settings.DataDir));
                    ++i; // the old folder line is replaced
                }
            }
            return out;
        },
        error);
}

// Works on the file as it is now, so lines it does not know are kept. A read failure returns false
// before anything is written.
bool Configuration::rewriteConfig(
    const std::function<std::vector<QByteArray>(const std::vector<QByteArray>&)>& edit, QString* error)
{
    const auto lines = readLines(configPath(), error);
    if (!lines)
        return false;
    LineWriter w;
    for (const QByteArray& line : edit(*lines))
        w.line(line);
    return writeLinesAtomic(configPath(), w, error);
}

bool Configuration::rewriteProxySet(QString* error)
{
    return rewriteConfig(
        [this](const std::vector<QByteArray>& lines) {
            std::vector<QByteArray> out;
            for (const QByteArray& line : lines) {
                out.push_back(line);
                // Everything after the key, its old value included, is replaced by the one number
                // line. A file without the key is written back unchanged.
                if (line == KeyProxySet) {
                    out.push_back(printedNumber(settings.ProxySet));
                    break;
                }
            }
            return out;
        },
        error);
}

// The unit's folder is created before the switch, so a failure leaves the old folder in use. A
// failed rewrite of the file is shown, but the switch stands and true is returned.
bool Configuration::Change_Data_Folder(int unit, const InfoBoxFn& showInfo)
{
    const QString folder = unitDataFolder(settings.DataDir, unit);
    QString reason;
    if (!DataFolder(folder).create(&reason)) {
        showInfo(reason, programTitle(), 0);
        return false;
    }
    settings.DataDir = folder;

    if (!rewriteDataDir(&reason))
        showInfo(reason, programTitle(), 0);

    if (needsFirstUseNotice())
        showInfo(firstUseNotice(), QStringLiteral(" "), 0);
    return true;
}

bool Configuration::needsFirstUseNotice() const
{
    return settings.InitMode == 0 && !QFileInfo::exists(discDataPath(settings.DataDir));
}

// Units 2 and 3 get the suffixes 1 and 2; any other unit gets none. The last "/data" (in any case)
// keeps its case, the suffix follows its four letters and the rest of the path is dropped:
// "/p/Data1/" gives "/p/Data2/" for unit 3 and "/p/Data/" for unit 1.
QString unitDataFolder(const QString& dataDir, int unit)
{
    const QString digit = unit == 2 ? QStringLiteral("1") : unit == 3 ? QStringLiteral("2") : QString();
    const QString folder = withSlash(dataDir);
    const qsizetype cut = folder.lastIndexOf(QLatin1String("/data"), -1, Qt::CaseInsensitive);
    if (cut < 0)
        return digit.isEmpty() ? folder : folder + QLatin1String("data") + digit + u'/';
    return folder.left(cut) + u'/' + folder.mid(cut + 1, 4) + digit + u'/';
}

// With "/opt/p" as program folder, "data" becomes "/opt/p/data/"; cleanPath removes ".." and
// doubled slashes.
QString resolvedDataFolder(const QString& programFolder, const QString& dataDir)
{
    if (!QDir::isRelativePath(dataDir))
        return withSlash(dataDir);
    return withSlash(QDir::cleanPath(QDir(programFolder).filePath(dataDir)));
}

QString dataFolderProblem(const QString& folder)
{
    // Empty when the name holds no character below 0x20; otherwise a message showing the name with
    // each such character as "?".
    const bool control = std::any_of(folder.begin(), folder.end(), [](QChar c) { return c.unicode() < 0x20; });
    if (!control)
        return {};
    QString shown = folder;
    for (QChar& c : shown) {
        if (c.unicode() < 0x20)
            c = u'?';
    }
    return QStringLiteral("The data folder \"%1\" cannot be used: its name holds control characters "
                          "(a tab, a line break or the like, shown as \"?\").")
        .arg(shown);
}

QString firstUseNotice()
{
    return messageText(303) + u'\r' + messageText(304);
}

bool makeFolder(const QString& path, QString* error)
{
    std::error_code ec;
    // The outcome is judged by whether a folder stands at path afterwards, so an existing folder
    // counts as success; ec only chooses the message.
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), ec);
    if (QFileInfo(path).isDir())
        return true;
    setFileError(error, "Cannot create folder", path,
                 ec ? fileFailureReason(ec.value()) : QStringLiteral("a file is in the way."));
    return false;
}

} // namespace tarvex
