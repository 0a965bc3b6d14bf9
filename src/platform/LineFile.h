#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <cstring>
#include <limits>

#include <optional>
#include <utility>
#include <vector>

namespace tarvex {

// Splits file content into lines: LF ends a line, a CR before it is dropped, a
// last line without LF is kept, and empty content has no lines.
std::vector<QByteArray> splitLines(const QByteArray& content);

// The same split without a copy: calls f(QByteArrayView line) for each line in turn.
template <typename F>
void forEachLine(QByteArrayView content, F&& f)
{
    const char* at = content.data();
    const char* const end = at + content.size();
    while (at < end) {
        const char* lf = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
        const char* next = lf ? lf + 1 : end;
        const char* stop = lf ? lf : end;
        if (stop > at && stop[-1] == '\r')
            --stop;
        f(QByteArrayView(at, stop - at));
        at = next;
    }
}

// The whole file's content; nullopt (with the reason in *error) when it is missing or
// cannot be read. No more than atMost + 1 bytes are read: a longer content says the file
// is longer than atMost, and a huge file costs no more memory than that.
std::optional<QByteArray> readContent(const QString& path, QString* error = nullptr,
                                      qsizetype atMost = std::numeric_limits<qsizetype>::max() - 1);
// The same for the file open at fd, read from its start whatever its offset; size is the
// size its state told (0 when unknown), path names it in *error.
std::optional<QByteArray> readContentAt(int fd, qsizetype size, const QString& path, QString* error = nullptr,
                                        qsizetype atMost = std::numeric_limits<qsizetype>::max() - 1);

// The longest line a line file holds: a value of its formats (a title, far below 1 KB, a
// folder's path) fits. A longer line is cut to this on reading, so a huge or damaged file
// costs one pass over its bytes and never more memory than its cut lines.
inline constexpr qsizetype kLineFileMaxLine = 4096;

// A line file's content with every line cut to maxLine bytes (its line end kept), read in
// pieces; nullopt (with the reason in *error) when it is missing or cannot be read.
std::optional<QByteArray> readLineContent(const QString& path, QString* error = nullptr,
                                          qsizetype maxLine = kLineFileMaxLine);

// The same content cut from a file's bytes already read, by the same cutter.
QByteArray lineContentOf(QByteArrayView bytes, qsizetype maxLine = kLineFileMaxLine);

// The lines a line file's bytes hold, as readLineContent and forEachLine give them: calls
// f(QByteArrayView line) for each in turn.
template <typename F>
void forEachFileLine(QByteArrayView bytes, F&& f, qsizetype maxLine = kLineFileMaxLine)
{
    forEachLine(lineContentOf(bytes, maxLine), std::forward<F>(f));
}

// Reads a CR LF or LF text file into lines, each cut as readLineContent cuts it; nullopt
// (with the reason in *error) when the file is missing or cannot be read.
std::optional<std::vector<QByteArray>> readLines(const QString& path, QString* error = nullptr,
                                                qsizetype maxLine = kLineFileMaxLine);

// " 12 ", "-3 ", " 0 ": a blank (or the minus sign) before the digits, one blank after.
QByteArray printedNumber(int n);
// The digits alone: "12", "-3".
QByteArray plainNumber(int n);
// A number with optional sign and blanks around it; anything else, or a value
// outside int, gives nullopt.
std::optional<int> parseNumber(QByteArrayView text);

// Builds line file content in memory. Every line ends in CR LF, and control
// bytes below 32 inside a value become blanks, so a value can never split or
// end its line early.
class LineWriter
{
public:
    void line(QByteArrayView text);
    void reserve(qsizetype bytes) { m_content.reserve(bytes); }
    void number(int n) { line(printedNumber(n)); }
    void plain(int n) { line(plainNumber(n)); }

    const QByteArray& content() const { return m_content; }

private:
    QByteArray m_content;
};

// Adds the writer's lines at the end of the file (created if missing).
bool appendLines(const QString& path, const LineWriter& lines, QString* error = nullptr);

} // namespace tarvex
