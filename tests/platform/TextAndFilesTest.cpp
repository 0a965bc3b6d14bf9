#include "platform/AtomicFile.h"
#include "platform/Codec.h"
#include "platform/FileError.h"
#include "platform/LineFile.h"
#include "platform/RecordFile.h"
#include "support/FileSizeLimit.h"
#include "support/ReplaceSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarvex;

namespace {

using Lines = std::vector<QByteArray>;

class FilesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& name) const { return dir.filePath(name); }

    void put(const QString& name, const QByteArray& content) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }

    QByteArray get(const QString& name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
};

} // namespace

// --- codec

TEST(Codec, EveryByteRoundTripsThroughItsOwnCharacter)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = fromCp1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(QSet<QChar>(text.begin(), text.end()).size(), 256);
    EXPECT_EQ(toCp1252(text), all);
}

TEST(Codec, KnownMappings)
{
    const std::pair<unsigned char, char16_t> cases[] = {
        {0x00, 0x0000}, {0x41, u'A'},   {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081},
        {0x8A, 0x0160}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x92, 0x2019},
        {0x99, 0x2122}, {0x9D, 0x009D}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9},
        {0xFF, 0x00FF},
    };
    for (const auto& [byte, unit] : cases) {
        const QByteArray bytes(1, static_cast<char>(byte));
        EXPECT_EQ(fromCp1252(bytes), QString(QChar(unit))) << int(byte);
        EXPECT_EQ(toCp1252(QString(QChar(unit))), bytes) << int(byte);
    }
}

TEST(Codec, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    const std::pair<QString, QByteArray> cases[] = {
        {QString::fromUtf8("a\xe4\xb8\xad" "b"), "a?b"},         // CJK
        {QString(QChar(0x0080)), "?"},                            // C1 control that 80h does not stand for
        {QString(QChar(0x0100)), "?"},                            // just past Latin-1
        {QString::fromUtf8("x\xf0\x9f\x8e\xb5y"), "x?y"},         // beyond the BMP: one '?', not two
        {QString(QChar(0xD800)) + 'z', "?z"},                     // lone surrogate
        {QString::fromUtf8("\xe2\x82\xac 5"), "\x80 5"},
    };
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(toCp1252(text), bytes) << text.toStdString();
}

TEST(Codec, CaseInsensitiveOrderOfBytesIsThatOfTheirDecodedTexts)
{
    const auto sign = [](int c) { return (c > 0) - (c < 0); };
    const auto expectSameOrder = [&](const QByteArray& a, const QByteArray& b) {
        EXPECT_EQ(sign(compareCp1252NoCase(a, b)), sign(fromCp1252(a).compare(fromCp1252(b), Qt::CaseInsensitive)))
            << a.toHex().toStdString() << " " << b.toHex().toStdString();
    };
    // Every pair of characters, the high half and the undefined bytes included.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b)
            expectSameOrder(QByteArray(1, char(a)), QByteArray(1, char(b)));
    }
    // Texts: case alone, a prefix, letters beyond ASCII that fold (\xC9 \xE9, \x8C \x9C,
    // \x8A \x9A, \x9F \xFF) or fold beyond Latin-1 (\xB5), a difference after an equal fold.
    const QByteArray texts[] = {"", "a", "A", "ab", "aB", "abc", "Blue", "blue", "BLUE_@_[  3]", "blue_@_[  4]",
                                "\xC9t\xE9", "\xE9t\xE9", "eta", "\x8C" "uvre", "\x9C" "uvre", "oeuvre", "\x8A" "a",
                                "\x9A" "a", "\x9F", "\xFF", "\xB5", "\xDF", "ss", "Z", "_@_[ 40]0", "[ 50] ", "\x81",
                                "\x80 5"};
    for (const QByteArray& a : texts) {
        for (const QByteArray& b : texts)
            expectSameOrder(a, b);
    }
}

// --- line files

TEST_F(FilesTest, ReaderSplitsCrLfAndLfFiles)
{
    const std::pair<QByteArray, Lines> cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nlast", {"a", "last"}},
        {"a\n\n", {"a", ""}},
        {"\r\n", {""}},
        // A CR alone ends a line as an LF does; a byte-order mark is no part of the first line.
        {"in\rside\r\r\n", {"in", "side", ""}},
        {"a\rb\rc", {"a", "b", "c"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\r", {"a", ""}},
        {"0123456789abcdefghij\rklmnopqrstuvwxyz0123\r\r\nABCDEFGHIJKLMNOP\r\nQ\r",
         {"0123456789abcdefghij", "klmnopqrstuvwxyz0123", "", "ABCDEFGHIJKLMNOP", "Q"}},
        {"\xEF\xBB\xBF" "a\r\nb", {"a", "b"}},
        {"\xEF\xBB\xBF\xEF\xBB\xBF" "\r\n\xEF\xBB\xBF", {"", "\xEF\xBB\xBF"}},
        // A line longer than any value is cut, its line end kept, also across the pieces
        // the file is read in.
        {QByteArray(kLineFileMaxLine, 'x') + "\r\nb", {QByteArray(kLineFileMaxLine, 'x'), "b"}},
        {QByteArray(kLineFileMaxLine + 1, 'x') + "\r\n\r\n", {QByteArray(kLineFileMaxLine, 'x'), ""}},
        {"a\n" + QByteArray(200000, 'y') + "\nz", {"a", QByteArray(kLineFileMaxLine, 'y'), "z"}},
    };
    for (const auto& [content, lines] : cases) {
        put("f.txt", content);
        QString error;
        const auto read = readLines(path("f.txt"), &error);
        ASSERT_TRUE(read) << error.toStdString();
        EXPECT_EQ(*read, lines) << content.toStdString();
        // The same lines straight from the bytes (those past the marks a reader skips).
        QByteArrayView bytes(content);
        while (bytes.startsWith("\xEF\xBB\xBF"))
            bytes = bytes.sliced(3);
        Lines straight;
        forEachFileLine(bytes, [&straight](QByteArrayView line) { straight.push_back(line.toByteArray()); });
        EXPECT_EQ(straight, lines) << content.toStdString();
    }
}

// Two lone CRs where a piece of the read ends: each ends a line, none stays in one.
TEST_F(FilesTest, LoneCrsWhereAPieceEndsEndTheirLines)
{
    const qsizetype firstPiece = 4 * 1024 * 1024;
    QByteArray content = QByteArray("abc\n").repeated(firstPiece / 4 - 1) + "yz\r\rnext";
    ASSERT_EQ(content.indexOf("\r\r"), firstPiece - 2);
    put("f.txt", content);
    const auto read = readLines(path("f.txt"));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), size_t(firstPiece / 4 + 2));
    EXPECT_EQ(std::vector<QByteArray>(read->end() - 3, read->end()), (std::vector<QByteArray>{"yz", "", "next"}));
}

// Lines of every length around the bound, with either line end, across the pieces the
// file is read in: each line keeps its first kLineFileMaxLine bytes and its line end.
TEST_F(FilesTest, LongLinesAreCutWhereverThePiecesEnd)
{
    std::mt19937 random(7);
    const qsizetype lengths[] = {0, 1, 80, kLineFileMaxLine - 1, kLineFileMaxLine, kLineFileMaxLine + 1,
                                 kLineFileMaxLine + 2, 3 * kLineFileMaxLine, 70000};
    for (int round = 0; round < 4; ++round) {
        QByteArray content, expected;
        while (content.size() < 300000) {
            const qsizetype length = random() % 3 == 0 ? lengths[random() % std::size(lengths)] : random() % 200;
            QByteArray line(length, char('a' + random() % 26));
            if (random() % 2 && !line.isEmpty())
                line.back() = '\r';
            content += line + '\n';
            expected += line.left(kLineFileMaxLine) + '\n';
        }
        put("cut.txt", content);
        const auto read = readLineContent(path("cut.txt"));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->size(), expected.size()) << "round " << round;
        EXPECT_TRUE(*read == expected) << "round " << round;

        // A regular file is read in one piece; a pipe hands it over in pieces that end
        // anywhere, a CR LF split between two of them too.
        const QByteArray fifo = QFile::encodeName(path("cut.fifo"));
        ::unlink(fifo.constData());
        ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
        std::thread writer([&fifo, &content, round] {
            const int fd = ::open(fifo.constData(), O_WRONLY);
            const qsizetype chunk = 997 + round * 3001;
            for (qsizetype at = 0; fd >= 0 && at < content.size(); at += chunk) {
                const qsizetype n = std::min(chunk, content.size() - at);
                if (::write(fd, content.constData() + at, size_t(n)) != ssize_t(n))
                    break;
                std::this_thread::yield();
            }
            if (fd >= 0)
                ::close(fd);
        });
        const auto piped = readLineContent(path("cut.fifo"));
        writer.join();
        ASSERT_TRUE(piped);
        EXPECT_TRUE(*piped == expected) << "round " << round << " through a pipe";
    }
}

TEST_F(FilesTest, ReaderReportsMissingFile)
{
    QString error;
    EXPECT_FALSE(readLines(path("none.txt"), &error));
    EXPECT_TRUE(error.contains("none.txt")) << error.toStdString();
}

TEST_F(FilesTest, ContentIsReadWholeWhateverItsSize)
{
    QByteArray big;
    for (int i = 0; big.size() < 300000; ++i)
        big += "line " + QByteArray::number(i) + "\r\n";
    for (const QByteArray& content : {QByteArray(), QByteArray("x"), big}) {
        put("c.txt", content);
        EXPECT_EQ(readContent(path("c.txt")), content);
        EXPECT_EQ(readLineContent(path("c.txt")), content);
    }
    // A system file that tells no size and comes a page at a time is read to its end.
    const auto maps = readContent(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps);
    EXPECT_GT(maps->size(), 4096);
    EXPECT_TRUE(maps->endsWith('\n'));
    EXPECT_TRUE(maps->contains("[stack]"));
    // A folder is no file.
    QString error;
    EXPECT_FALSE(readContent(dir.path(), &error));
    EXPECT_TRUE(error.contains(dir.path())) << error.toStdString();
}

TEST_F(FilesTest, WriterKeepsEachValueOnOneLine)
{
    LineWriter w;
    w.line("Title\r\nwith break");
    w.line(QByteArray("nul\0tab\tend", 11));
    w.line("\xe9\x7f kept");
    w.line("");
    w.number(12);
    w.plain(-3);
    EXPECT_EQ(w.content(), QByteArray("Title  with break\r\n"
                                      "nul tab end\r\n"
                                      "\xe9\x7f kept\r\n"
                                      "\r\n"
                                      " 12 \r\n"
                                      "-3\r\n"));

    ASSERT_TRUE(writeLinesAtomic(path("w.txt"), w));
    EXPECT_EQ(readLines(path("w.txt")), (Lines{"Title  with break", "nul tab end", "\xe9\x7f kept", "", " 12 ", "-3"}));
}

TEST(LineNumbers, PrintedAndPlainForms)
{
    const std::tuple<int, const char*, const char*> cases[] = {
        {12, " 12 ", "12"}, {-3, "-3 ", "-3"}, {0, " 0 ", "0"},
        {INT_MAX, " 2147483647 ", "2147483647"}, {INT_MIN, "-2147483648 ", "-2147483648"},
    };
    for (const auto& [n, printed, plain] : cases) {
        EXPECT_EQ(printedNumber(n), QByteArray(printed));
        EXPECT_EQ(plainNumber(n), QByteArray(plain));
        EXPECT_EQ(parseNumber(printedNumber(n)), n);
    }
}

TEST(LineNumbers, ParseAcceptsOnlyOneNumberWithBlanks)
{
    const std::pair<const char*, std::optional<int>> cases[] = {
        {" 12 ", 12},          {"-3 ", -3},           {"+7", 7},          {"0", 0},
        {"  007", 7},          {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
        {"2147483648", {}},    {"-2147483649", {}},   {"99999999999999999999", {}},
        {"", {}},              {"   ", {}},            {"-", {}},           {"- 3", {}},
        {"1 2", {}},           {"12a", {}},           {"abc", {}},         {"1.5", {}},
        {"--1", {}},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(parseNumber(text), value) << '"' << text << '"';
}

TEST_F(FilesTest, AppendAddsLinesAndReportsFailure)
{
    LineWriter first;
    first.line("one");
    LineWriter second;
    second.line("two\nlines");
    ASSERT_TRUE(appendLines(path("log.txt"), first));
    ASSERT_TRUE(appendLines(path("log.txt"), second));
    EXPECT_EQ(get("log.txt"), QByteArray("one\r\ntwo lines\r\n"));

    put("plain", "x");
    QString error;
    EXPECT_FALSE(appendLines(path("plain/log.txt"), first, &error));
    EXPECT_FALSE(error.isEmpty());
}

// --- atomic replace

TEST_F(FilesTest, AtomicWriteReplacesWholeFile)
{
    put("data.txt", "old content that is longer");
    QString error;
    ASSERT_TRUE(writeFileAtomic(path("data.txt"), "new", &error)) << error.toStdString();
    EXPECT_EQ(get("data.txt"), QByteArray("new"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"data.txt"});
}

TEST_F(FilesTest, AtomicWriteFailsWhereNoFileCanBe)
{
    put("plain", "x");
    for (const QString& target : {path("plain/data.txt"), path("missing/data.txt")}) {
        QString error;
        EXPECT_FALSE(writeFileAtomic(target, "new", &error)) << target.toStdString();
        EXPECT_TRUE(error.contains("data.txt")) << error.toStdString();
    }
    EXPECT_EQ(get("plain"), QByteArray("x"));
}

TEST_F(FilesTest, FailedAtomicWriteLeavesOldFileIntact)
{
    // A large write fails at once; a small one sits in the write buffer until the end.
    for (const int size : {64 * 1024, 6000}) {
        put("data.txt", "old");
        QString error;
        bool written = true;
        {
            FileSizeLimit limit(4096);
            written = writeFileAtomic(path("data.txt"), QByteArray(size, 'n'), &error);
        }
        EXPECT_FALSE(written) << size;
        EXPECT_EQ(error, "Cannot write " + path("data.txt") + ": there is no space left on the disk.");
        EXPECT_EQ(get("data.txt"), QByteArray("old"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"data.txt"});
    }
}

TEST_F(FilesTest, EveryWriterSaysWhyInWordsAUserUnderstands)
{
    // A full disk, through a file size limit, for the three ways files are written.
    put("log.txt", "");
    LineWriter lines;
    lines.line(QByteArray(8192, 'l'));
    QString appended, recorded;
    {
        FileSizeLimit limit(4096);
        EXPECT_FALSE(appendLines(path("log.txt"), lines, &appended));
        RecordFile records(path("records.dat"));
        EXPECT_FALSE(records.write(40, "far beyond the limit", &recorded));
    }
    EXPECT_EQ(appended, "Cannot write " + path("log.txt") + ": there is no space left on the disk.");
    EXPECT_EQ(recorded, "Cannot write " + path("records.dat") + ": there is no space left on the disk.");

    // A missing folder; the reasons of the system's other errors.
    QString error;
    EXPECT_FALSE(writeFileAtomic(path("gone/data.txt"), "x", &error));
    EXPECT_EQ(error, "Cannot write " + path("gone/data.txt") + ": the folder does not exist.");
    const std::pair<int, const char*> reasons[] = {
        {ENOSPC, "there is no space left on the disk."},
        {EDQUOT, "there is no space left on the disk."},
        {EROFS, "the disk is read-only."},
        {EACCES, "you have no permission to write there."},
        {EPERM, "you have no permission to write there."},
    };
    for (const auto& [number, words] : reasons)
        EXPECT_EQ(fileFailureReason(number), words) << number;
}

// Through a link to a file in another folder, the temporary file stands beside the link: a
// kill at the rename leaves it where the clean-up of that folder finds it, and none beside
// the target.
TEST_F(FilesTest, AKillAtARewriteThroughALinkLeavesItsTemporaryFileBesideTheLink)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("data"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("elsewhere"));
    put("elsewhere/DISC12.txt", "old");
    ASSERT_TRUE(QFile::link(path("elsewhere/DISC12.txt"), path("data/DISC12.txt")));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        detail::beforeReplaceRename = [](const QString&) { ::_exit(0); };
        writeFileAtomic(path("data/DISC12.txt"), "new");
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(QDir(path("elsewhere")).entryList(QDir::Files | QDir::Hidden), QStringList{"DISC12.txt"});
    EXPECT_EQ(removeReplaceLeftovers(path("data")).size(), 1);
    EXPECT_EQ(QDir(path("data")).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"DISC12.txt"});
    EXPECT_EQ(get("elsewhere/DISC12.txt"), QByteArray("old"));

    // Without a kill the target is replaced and the link stays.
    ASSERT_TRUE(writeFileAtomic(path("data/DISC12.txt"), "new"));
    EXPECT_TRUE(QFileInfo(path("data/DISC12.txt")).isSymLink());
    EXPECT_EQ(get("elsewhere/DISC12.txt"), QByteArray("new"));
}

TEST_F(FilesTest, FilesReplacedTogetherGoInTheirOrderAndNoneIsLeftHalfDone)
{
    put("first.txt", "old first");
    put("second.txt", "old second");
    put("third.txt", "old third");
    const auto hiddenFiles = [this] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(); };
    {
        // Staged files change nothing until they are replaced; the rest go with the object.
        FileReplaces files;
        ASSERT_TRUE(files.stage(path("first.txt"), "new first"));
        ASSERT_TRUE(files.stage(path("second.txt"), "new second"));
        EXPECT_EQ(get("first.txt"), QByteArray("old first"));
        EXPECT_EQ(hiddenFiles(), 5);
        ASSERT_TRUE(files.replaceNext());
        EXPECT_EQ(get("first.txt"), QByteArray("new first"));
        EXPECT_EQ(get("second.txt"), QByteArray("old second"));
        EXPECT_TRUE(files.pending());
    }
    EXPECT_EQ(get("second.txt"), QByteArray("old second"));
    EXPECT_EQ(hiddenFiles(), 3);

    // A file that cannot be replaced at its rename is told and stays as it was; the next
    // one still goes, and no temporary file is left.
    detail::beforeReplaceRename = [](const QString& temp) {
        if (temp.contains("first.txt")) {
            QFile::remove(QFileInfo(temp).path() + "/first.txt");
            QDir().mkdir(QFileInfo(temp).path() + "/first.txt");
        }
    };
    FileReplaces files;
    ASSERT_TRUE(files.stage(path("first.txt"), "newer first"));
    QString error;
    EXPECT_FALSE(files.stage(path("missing/x.txt"), "nowhere", &error));
    EXPECT_TRUE(error.startsWith("Cannot write " + path("missing/x.txt"))) << qPrintable(error);
    ASSERT_TRUE(files.stage(path("third.txt"), "new third"));
    EXPECT_FALSE(files.replaceNext(&error));
    detail::beforeReplaceRename = nullptr;
    EXPECT_TRUE(error.startsWith("Cannot write " + path("first.txt"))) << qPrintable(error);
    EXPECT_TRUE(QFileInfo(path("first.txt")).isDir());
    EXPECT_TRUE(files.replaceNext());
    EXPECT_FALSE(files.pending());
    EXPECT_EQ(get("third.txt"), QByteArray("new third"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"second.txt", "third.txt"}));
}

// A rename lasts through a power cut only once its folder is synced: each folder a replace
// renamed into is synced once, after the last rename and before the replace reports done.
TEST_F(FilesTest, AReplaceSyncsEachOfItsFoldersOnceAfterItsLastRename)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("sub"));
    const QString top = QDir::cleanPath(dir.path());
    const QString sub = top + "/sub";
    put("first.txt", "old first");
    test::ReplaceSteps record;
    {
        FileReplaces files;
        ASSERT_TRUE(files.stage(path("first.txt"), "new first"));
        ASSERT_TRUE(files.stage(path("sub/second.txt"), "new second"));
        ASSERT_TRUE(files.stage(path("third.txt"), "new third"));
        ASSERT_TRUE(files.replaceNext());
        ASSERT_TRUE(files.replaceNext());
        EXPECT_EQ(record.steps, (QStringList{"rename first.txt", "rename second.txt"}));
        ASSERT_TRUE(files.replaceNext());
        EXPECT_EQ(record.steps, (QStringList{"rename first.txt", "rename second.txt", "rename third.txt",
                                             "sync " + top, "sync " + sub}));
        EXPECT_EQ(get("sub/second.txt"), QByteArray("new second"));
    }
    // Nothing more when the object goes.
    EXPECT_EQ(record.steps.size(), 5);

    // A caller that stops early still has what it renamed synced when the object goes.
    record.steps.clear();
    {
        FileReplaces files;
        ASSERT_TRUE(files.stage(path("first.txt"), "newer first"));
        ASSERT_TRUE(files.stage(path("third.txt"), "newer third"));
        ASSERT_TRUE(files.replaceNext());
        EXPECT_EQ(record.steps, QStringList{"rename first.txt"});
    }
    EXPECT_EQ(record.steps, (QStringList{"rename first.txt", "sync " + top}));
    EXPECT_EQ(get("third.txt"), QByteArray("new third"));

    // A folder that cannot be synced fails the replace: the file is new, but the disk may
    // not hold it yet.
    record.steps.clear();
    record.syncFailure = EIO;
    QString error;
    EXPECT_FALSE(writeFileAtomic(path("sub/second.txt"), "newer second", &error));
    EXPECT_EQ(error, "Cannot write " + sub + ": the disk reported an error.");
    EXPECT_EQ(record.steps, (QStringList{"rename second.txt", "sync " + sub}));
    // A failed rename and a failed sync are both told.
    record.steps.clear();
    FileReplaces files;
    ASSERT_TRUE(files.stage(path("first.txt"), "newest first"));
    ASSERT_TRUE(files.stage(path("third.txt"), "newest third"));
    ASSERT_TRUE(QFile::remove(path("third.txt")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("third.txt"));
    EXPECT_TRUE(files.replaceNext());
    EXPECT_FALSE(files.replaceNext(&error));
    EXPECT_EQ(error, "Cannot write " + path("third.txt") + ": a folder of that name is in the way.\nCannot write " + top
                         + ": the disk reported an error.");
    EXPECT_EQ(record.steps, (QStringList{"rename first.txt", "rename third.txt", "sync " + top}));
}

TEST_F(FilesTest, AtomicWriteKeepsWhatTheFileWas)
{
    // A new file gets the mode any new file gets; a link is followed and stays a link.
    const mode_t mask = ::umask(027);
    const bool written = writeFileAtomic(path("new.txt"), "new");
    ::umask(mask);
    ASSERT_TRUE(written);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path("new.txt")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    put("target.txt", "old");
    ASSERT_TRUE(QFile::link(path("target.txt"), path("link.txt")));
    ASSERT_TRUE(writeFileAtomic(path("link.txt"), "through the link"));
    EXPECT_TRUE(QFileInfo(path("link.txt")).isSymLink());
    EXPECT_EQ(get("target.txt"), QByteArray("through the link"));

    // A file the user made read-only is not replaced (the superuser may write anything).
    put("locked.txt", "kept");
    ASSERT_TRUE(QFile::setPermissions(path("locked.txt"), QFileDevice::ReadOwner));
    if (::geteuid() != 0) {
        QString error;
        EXPECT_FALSE(writeFileAtomic(path("locked.txt"), "new", &error));
        EXPECT_EQ(error, "Cannot write " + path("locked.txt") + ": you have no permission to write there.");
        EXPECT_EQ(get("locked.txt"), QByteArray("kept"));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}
