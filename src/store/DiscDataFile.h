#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QFile;
struct stat;

namespace tarvex {

// The disc data file "discdata.txt" of the data folder: one block per disc, each from its
// line "_!_" & K (K the disc number in plain form) up to the next line that begins with
// "_!_". Its one parse and its rewrites; what a block's lines mean is the disc data
// module's (titles/DiscData).

inline constexpr char kDiscDataBlockStart[] = "_!_";

// The disc a line starts the block of: "_!_" and a number in plain form, the only form a
// writer writes and a key of the disc matches. Any other line, also "_!_012", names no disc
// (it still ends the block before it).
std::optional<int> discDataBlockDisc(QByteArrayView line);
// The key line name & K, K in plain form: "INFO_12".
QByteArray discDataKey(const char* name, int discNo);

// The file read once: its lines (cut as every line file's) and its blocks.
class DiscDataParse
{
public:
    explicit DiscDataParse(QByteArray content);

    // The discs whose blocks the file holds, in file order, each once.
    std::vector<int> discs() const;
    // The lines of disc k's block, its start line first; the first block of the disc counts,
    // as a search from the top finds it. Empty when the file has none.
    std::vector<QByteArray> block(int k) const;

private:
    QByteArray m_content;
};

// The content with every key line that a hand edit left with blanks around it or in lower
// case ("info_12 ") in the form the writers write, so no block or value hides from a
// search; the content itself when none is.
QByteArray discDataWithPlainKeys(QByteArray content);

// The file's content as every reader and rewrite takes it (keys in the writers' form);
// nullopt (with *error) when it is missing or cannot be read.
std::optional<QByteArray> readDiscDataContent(const QString& path, QString* error = nullptr);

// The file at path parsed; nullopt (with *error) when it is missing or cannot be read.
std::optional<DiscDataParse> readDiscData(const QString& path, QString* error = nullptr);

// The lines of disc k's block (as readDiscData(path)->block(k) gives them), found without a
// pass over every line: only the lines that may start a block are looked at, and only the
// block's own lines are put in their read form. nullopt (with *error) when the file is
// missing or cannot be read. discDataBlockIn does the same for the file's bytes as read.
std::optional<std::vector<QByteArray>> readDiscDataBlock(const QString& path, int k, QString* error = nullptr);
std::vector<QByteArray> discDataBlockIn(QByteArrayView raw, int k);

// The content with every block of disc k, and every key line of the disc outside them (a
// damaged or hand-edited file), left out and newBlock's lines added at the end. One pass;
// lines end in CR LF.
QByteArray discDataWithBlock(QByteArrayView content, int k, const std::vector<QByteArray>& newBlock);

// The disc data file as a read or write of the program left it: while the file is that one
// and unchanged (the same file, size and times; it is held open, so no other file can take
// its place under the same number), what was found in it still holds and need not be read
// again.
class DiscDataSeen
{
public:
    // Takes the file at path as it stands now; false (and nothing taken) when it is missing.
    bool take(const QString& path);
    // Whether the file at path is the one taken, unchanged.
    bool unchanged(const QString& path) const;
    // Disc k's block in the file taken, read through what is held open (as readDiscDataBlock
    // reads it); nullopt (with *error) when it cannot be read, or nothing is taken.
    std::optional<std::vector<QByteArray>> block(int k, QString* error = nullptr) const;
    void clear();

private:
    struct Stamp {
        qint64 device = -1, inode = -1, size = -1, modifiedNs = -1, changedNs = -1;
        bool operator==(const Stamp&) const = default;
    };
    struct Held;
    static Stamp stampOf(const struct stat& st);
    static std::optional<Stamp> stampOf(const QString& path);

    QString m_path;
    Stamp m_stamp;
    std::shared_ptr<Held> m_open;
};

// Replaces blocks of the disc data file one after another, as a run over many discs does: it
// keeps the content it last wrote, and while the file is still the one it wrote the next
// block replaces the old one in that content, found by the block start lines alone, with no
// read and no pass over every line. A file changed by anyone else is read again. Each write
// is an atomic replace.
class DiscDataRewriter
{
public:
    // Disc k's block (and its stray key lines) out, newBlock's lines in at the end; false
    // (with *error) when the file could not be read or written, and then it is as it was.
    bool replaceBlock(const QString& path, int k, const std::vector<QByteArray>& newBlock, QString* error = nullptr);

private:
    DiscDataSeen m_written;
    QByteArray m_content; // the file's content as this rewriter wrote it
    // Whether every key line stands in its own disc's one block: only then does a block's
    // replacement need no search for stray key lines. Unknown until a reuse asks.
    std::optional<bool> m_regular;
};

// The content with the value lines after "UFILE_" & k and "MTYPE_" & k of the disc's block
// set to userFile and musicType (printed form; a value not given keeps its line), every
// other byte kept; one pass and one copy. nullopt when the block lacks either key, or MTYPE_ does not follow UFILE_ and its
// value. A key on the block's last line gets its value line added.
std::optional<QByteArray> discDataWithValues(QByteArrayView content, int k, std::optional<int> userFile,
                                             std::optional<int> musicType);

} // namespace tarvex
