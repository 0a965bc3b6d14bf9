/*
 * Parses a tab-separated numbered message table into a map, and serves message texts from one copy
 * loaded from the program's resources.
 */
#include "platform/Messages.h"

#include "platform/LineFile.h"
#include "platform/ProgramResources.h"

#include <QFile>

namespace tarvex {

namespace {

QString unescape(const QString& raw)
{
    QString text;
    text.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        const QChar next = i + 1 < raw.size() ? raw[i + 1] : QChar();
        // Only these three escapes are read; a backslash before any other character, or at the
        // end, stays as it is.
        if (c == u'\\' && (next == u'r' || next == u't' || next == u'\\')) {
            text += next == u'r' ? QChar(u'\r') : next == u't' ? QChar(u'\t') : QChar(u'\\');
            ++i;
        } else {
            text += c;
        }
    }
    return text;
}

} // namespace

std::map<int, QString> parseMessageTable(const QByteArray& content)
{
    std::map<int, QString> table;
    for (const QByteArray& line : splitLines(content)) {
        const qsizetype tab = line.indexOf('\t');
        // A tab at position 0 means no number and -1 means no tab; both lines are skipped.
        if (tab <= 0)
            continue;
        const auto number = parseNumber(line.left(tab));
        if (!number)
            continue;
        // A number given twice keeps its last text.
        table[*number] = unescape(QString::fromUtf8(line.mid(tab + 1)));
    }
    return table;
}

QString messageText(int number)
{
    // Built on the first call; if the resource cannot be opened, the table stays empty and every
    // message is empty.
    static const std::map<int, QString> table = [] {
        ensureProgramResources();
        QFile file(QStringLiteral(":/messages.tsv"));
        return file.open(QIODevice::ReadOnly) ? parseMessageTable(file.readAll()) : std::map<int, QString>();
    }();
    const auto it = table.find(number);
    return it == table.end() ? QString() : it->second;
}

QString messageLines(int first, int second)
{
    return messageText(first) + QLatin1Char('\r') + messageText(second);
}

} // namespace tarvex
