#pragma once

#include <QByteArray>
#include <QString>

#include <map>

namespace tarvex {

// The numbered message table: one line per message, "NNN<TAB>text", UTF-8.
// In the text "\r", "\t" and "\\" stand for CR, TAB and a backslash. Lines
// that do not start with a number and a TAB are ignored.
std::map<int, QString> parseMessageTable(const QByteArray& content);

// The text of a numbered message from the program's table; empty when the
// table has none under that number.
QString messageText(int number);
// Two numbered messages on two lines (CR between), as a box shows them.
QString messageLines(int first, int second);

} // namespace tarvex
