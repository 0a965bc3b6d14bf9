/*
 * Checks the configuration reader and writer against real files in temporary folders. Each test
 * writes a config.AMB, builds a Configuration on a program folder, runs LOAD_CONFIG,
 * Change_Data_Folder or rewriteProxySet, and then compares the settings, the error text, the
 * folders made and the file's bytes afterwards. The fixture's `folder` is the program folder that
 * put, get and expand all use, so a table test points it at a fresh temporary folder for each
 * case. Expected folder lines hold "%P", which is turned into that folder's path just before
 * comparing.
 */
#include "frame/Configuration.h"
#include "link/UfnFile.h"
#include "platform/AtomicFile.h"
#include "platform/LineFile.h"
#include "store/TitleFile.h"
#include "platform/Messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

using namespace tarvex;

namespace {

// Owns one temporary folder per test and gives byte-level helpers for writing and reading files in
// the program folder.
class ConfigTest : public ::testing::Test {
protected:
    // Every other helper writes into this folder, so a folder that could not be made stops the
    // test here.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // "%P" stands for the program folder.
    QByteArray expand(QByteArray text) const { return text.replace("%P", QFile::encodeName(folder)); }
    // The QString form serves the expected DataDir values, while the QByteArray form serves file
    // bytes, which take the folder through QFile::encodeName.
    QString expand(const QString& text) const { return QString(text).replace(QLatin1String("%P"), folder); }

    // Writes the bytes exactly as given, with no line-end conversion, so a test controls every
    // byte the reader sees.
    void put(const QString& name, const QByteArray& content) const
    {
        QFile file(folder + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }
    // A file that cannot be opened reads as the text "<missing>", so a test can tell a file that
    // is absent from one that is empty.
    QByteArray get(const QString& name) const
    {
        QFile file(folder + u'/' + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
    // This is declared after `dir` so that `dir` already holds its path when this is set; table
    // tests point it at a folder of their own for each case.
    QString folder = dir.path();
};

// These are the bytes expected when defaults are written: key lines and value lines alternate with
// CRLF ends, numbers are padded by one blank on each side, and WEB takes two value lines.
const QByteArray DefaultFile = "DATA DIR =\r\n%P/data/\r\nCOM No =\r\n 1 \r\nSILENT =\r\n 0 \r\nINIT =\r\n 0 \r\n"
                               "WEB =\r\n 0 \r\n 0 \r\nProxy set =\r\n 0 \r\n";
// Every value differs from DefaultFile here except the second WEB value, so a case that falls back
// to defaults shows up in each field.
const QByteArray GoodFile = "DATA DIR =\r\n%P/discs/\r\nCOM No =\r\n 3 \r\nSILENT =\r\n 1 \r\nINIT =\r\n 1 \r\n"
                            "WEB =\r\n 1 \r\n 0 \r\nProxy set =\r\n 1 \r\n";

// One row of the load table: the file to start with, or nullopt for none, and what the settings,
// the first-run flag and the file must be after the load.
struct LoadCase {
    const char* name;
    std::optional<QByteArray> file; // nullopt: no config.AMB
    ConfigSettings expected;        // DataDir with "%P"
    bool firstRun;
    QByteArray after;               // the file's bytes afterwards
};

// Arguments follow the order of the ConfigSettings aggregate, so the two WEB values map to noWeb
// and alwaysWeb in that order.
ConfigSettings settingsOf(const char* dataDir, int16_t com, int16_t silent, int16_t init, int16_t noWeb,
                          int16_t alwaysWeb, int16_t proxySet)
{
    return {QString::fromUtf8(dataDir), com, silent, init, noWeb, alwaysWeb, proxySet};
}

// Takes the text by value, so the shared constants stay unchanged while each case builds its
// variant.
QByteArray replaced(QByteArray text, const QByteArray& from, const QByteArray& to)
{
    return text.replace(from, to);
}

} // namespace

TEST_F(ConfigTest, LoadConfigTable)
{
    const ConfigSettings defaults = settingsOf("%P/data/", 1, 0, 0, 0, 0, 0);
    const ConfigSettings good = settingsOf("%P/discs/", 3, 1, 1, 1, 0, 1);
    const QByteArray lf = replaced(GoodFile, "\r\n", "\n");
    const QByteArray otherOrder = "COM No =\r\n 3 \r\nDATA DIR =\r\n%P/discs/\r\nSILENT =\r\n 1 \r\nINIT =\r\n 1 \r\n"
                                  "WEB =\r\n 1 \r\n 0 \r\nProxy set =\r\n 1 \r\n";
    // Cuts the file just before "Proxy set =", which leaves the first five keys; the expected
    // result is the defaults, with the file rewritten as DefaultFile.
    const QByteArray fiveKeys = GoodFile.left(GoodFile.indexOf("Proxy set ="));
    // A COM value that is not a number loads as 0 on a fresh object, and the file is left as it
    // was rather than rewritten.
    const QByteArray notNumber = replaced(GoodFile, "\r\n 3 \r\n", "\r\nCOM3\r\n");
    const QByteArray tooBig = replaced(GoodFile, "\r\n 3 \r\n", "\r\n 70000 \r\n");
    const QByteArray plainForms = replaced(replaced(GoodFile, " 3 ", "3"), " 1 \r\nProxy", "1\r\nProxy");
    // A folder line without its trailing slash still loads as "%P/discs/", but the file keeps the
    // line without the slash.
    const QByteArray noSlash = replaced(GoodFile, "%P/discs/", "%P/discs");
    // An empty folder line falls back to "%P/data/" and keeps the other five values as read.
    const QByteArray emptyFolder = replaced(GoodFile, "%P/discs/", "");
    // The last five bytes of GoodFile are " 1 \r\n", the Proxy set value, so removing them leaves
    // the key with no value; ProxySet then loads as 0 while the rest loads as in GoodFile.
    const QByteArray lastKeyWithoutValue = GoodFile.left(GoodFile.size() - 5);

    // Only the missing file and a broken key order or count rewrite the file; in every other row
    // the file's bytes come out as they went in.
    const std::vector<LoadCase> cases = {
        {"missing file", std::nullopt, defaults, true, DefaultFile},
        {"good file", GoodFile, good, false, GoodFile},
        {"LF line ends", lf, good, false, lf},
        {"keys in another order", otherOrder, defaults, false, DefaultFile},
        {"only five keys", fiveKeys, defaults, false, DefaultFile},
        {"value not a number", notNumber, settingsOf("%P/discs/", 0, 1, 1, 1, 0, 1), false, notNumber},
        {"value beyond 16 bits", tooBig, settingsOf("%P/discs/", 0, 1, 1, 1, 0, 1), false, tooBig},
        {"numbers without blanks", plainForms, good, false, plainForms},
        {"folder without its slash", noSlash, good, false, noSlash},
        {"empty folder line", emptyFolder, settingsOf("%P/data/", 3, 1, 1, 1, 0, 1), false, emptyFolder},
        {"last key without value", lastKeyWithoutValue, settingsOf("%P/discs/", 3, 1, 1, 1, 0, 0), false,
         lastKeyWithoutValue},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own program folder, so no file or folder left by one case can change
        // the next.
        QTemporaryDir caseDir;
        ASSERT_TRUE(caseDir.isValid());
        folder = caseDir.path();
        // GoodFile names "%P/discs/", which must exist before the load so that the folder named in
        // the file is the one used.
        ASSERT_TRUE(QDir(folder).mkdir("discs"));
        if (c.file)
            put("config.AMB", expand(*c.file));

        Configuration config(folder);
        QString error;
        EXPECT_TRUE(config.LOAD_CONFIG(&error)) << error.toStdString();
        ConfigSettings expected = c.expected;
        expected.DataDir = expand(expected.DataDir);
        EXPECT_EQ(config.settings, expected) << config.settings.DataDir.toStdString();
        EXPECT_EQ(config.FirstRun, c.firstRun);
        EXPECT_EQ(get("config.AMB"), expand(c.after));
        // The folder "data" is expected in every row, including rows whose DataDir is "discs".
        EXPECT_TRUE(QFileInfo(folder + "/data").isDir());
        // The load is expected to reset the user file names in the chosen data folder; name 8 is
        // checked as the last of them.
        EXPECT_EQ(UfnFile(config.settings.DataDir).name(8), "USER FILE8");
    }
}

TEST_F(ConfigTest, ADataFolderWithControlCharactersIsRefused)
{
    const std::pair<const char*, QByteArray> cases[] = {
        {"tab", "%P/da\tta/"},
        {"NUL", QByteArray("%P/da\0ta/", 10)},
        {"escape", "%P/da\x1bta/"},
    };
    for (const auto& [what, line] : cases) {
        SCOPED_TRACE(what);
        QTemporaryDir caseDir;
        ASSERT_TRUE(caseDir.isValid());
        folder = caseDir.path();
        put("config.AMB", expand(replaced(GoodFile, "%P/discs/", line)));
        Configuration config(folder);
        QString error;
        EXPECT_FALSE(config.LOAD_CONFIG(&error));
        EXPECT_TRUE(error.contains("control characters")) << error.toStdString();
        EXPECT_TRUE(error.contains(folder + "/data/")) << error.toStdString();
        // A refused folder line falls back to "<folder>/data/" while the numeric values of
        // GoodFile still load.
        EXPECT_EQ(config.settings, settingsOf(qPrintable(folder + "/data/"), 3, 1, 1, 1, 0, 1));
        // The file names the folder really used, so no later rewrite can name another one.
        EXPECT_EQ(get("config.AMB"), expand(replaced(GoodFile, "%P/discs/", "%P/data/")));
        EXPECT_EQ(UfnFile(config.settings.DataDir).name(1), "USER FILE1");
    }
    // The check the options dialog shares; high bytes of a name are no control characters.
    EXPECT_FALSE(dataFolderProblem("/a/b\tc/").isEmpty());
    EXPECT_TRUE(dataFolderProblem(QString::fromUtf8("/a/Sch\u00f6ne Discs/")).isEmpty());
}

// Relative folder lines are resolved against the program folder, not against the process's current
// directory, and "." and ".." are removed.
TEST_F(ConfigTest, ARelativeDataFolderLiesInTheProgramFolder)
{
    const std::pair<QByteArray, QString> cases[] = {
        {"discs/", "/discs/"},
        {"discs", "/discs/"},
        {"./more/../discs/", "/discs/"},
    };
    for (const auto& [line, expected] : cases) {
        SCOPED_TRACE(line.toStdString());
        put("config.AMB", expand(replaced(GoodFile, "%P/discs/", line)));
        Configuration config(folder);
        // The folder is made after the object exists but before the load, so only the load sees
        // it; mkpath also succeeds when a previous case already made it.
        ASSERT_TRUE(QDir(folder).mkpath("discs"));
        EXPECT_TRUE(config.LOAD_CONFIG());
        EXPECT_EQ(config.settings.DataDir, folder + expected);
        // The user-names file written by the load is expected in the resolved folder, which shows
        // the load used it.
        EXPECT_TRUE(QFileInfo::exists(folder + "/discs/ufn.txt"));
        EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + "/discs"));
    }
}

// Here SILENT holds "loud"; SilentMode was set to 1 before the load and stays 1, while DataDir is
// still taken from the file.
TEST_F(ConfigTest, ReloadKeepsAValueThatIsNotANumber)
{
    // The options dialog runs the reader again: a bad value keeps what the run had.
    put("config.AMB", expand(replaced(GoodFile, "\r\n 1 \r\nINIT", "\r\nloud\r\nINIT")));
    Configuration config(folder);
    config.settings.SilentMode = 1;
    config.settings.DataDir = folder + "/elsewhere/";
    ASSERT_TRUE(QDir(folder).mkdir("discs"));
    EXPECT_TRUE(config.LOAD_CONFIG());
    EXPECT_EQ(config.settings, settingsOf(qPrintable(folder + "/discs/"), 3, 1, 1, 1, 0, 1));
}

// A folder where config.AMB should be makes the load fail with the file named in the error, and
// the folder must not be replaced by a default file.
TEST_F(ConfigTest, AFileThatCannotBeReadIsNotReplaced)
{
    // A folder where the file should be: it exists, but cannot be read as a file.
    ASSERT_TRUE(QDir(folder).mkdir("config.AMB"));
    Configuration config(folder);
    QString error;
    EXPECT_FALSE(config.LOAD_CONFIG(&error));
    EXPECT_TRUE(error.contains("config.AMB")) << error.toStdString();
    EXPECT_TRUE(QFileInfo(folder + "/config.AMB").isDir());
    // FirstRun stays false because something exists at the file's path, even though nothing could
    // be read from it.
    EXPECT_FALSE(config.FirstRun);
    EXPECT_EQ(config.settings, config.defaults());
}

// Errors do not stop the load: each failing step adds one line to the error text, in the order
// they ran.
TEST_F(ConfigTest, EveryFailingStepIsReportedAndTheRestStillRuns)
{
    // The program folder lies under a plain file: nothing can be created or written.
    put("plain", "x");
    Configuration config(folder + "/plain/home");
    QString error;
    EXPECT_FALSE(config.LOAD_CONFIG(&error));
    const QStringList reasons = error.split(u'\n');
    // The three reasons are the program folder that cannot be created, config.AMB, and ufn.txt,
    // which are joined by '\n'.
    ASSERT_EQ(reasons.size(), 3) << error.toStdString();
    EXPECT_TRUE(reasons[0].startsWith("Cannot create folder")) << error.toStdString();
    EXPECT_TRUE(reasons[1].contains("config.AMB")) << error.toStdString();
    EXPECT_TRUE(reasons[2].contains("ufn.txt")) << error.toStdString();
    EXPECT_TRUE(config.FirstRun);
    EXPECT_EQ(config.settings, config.defaults());
}

TEST_F(ConfigTest, ProxyRewrite)
{
    // DefaultFile ends in " 0 \r\n", the Proxy set value; swapping those five bytes for " 1 \r\n"
    // gives the expected file once ProxySet is 1.
    const QByteArray answered = DefaultFile.left(DefaultFile.size() - 5) + " 1 \r\n";
    const struct {
        const char* name;
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"value replaced", DefaultFile, answered},
        {"what follows the key is dropped", DefaultFile + "extra\r\n", answered},
        {"no key: copied to the end", "DATA DIR =\r\n/x/\n", "DATA DIR =\r\n/x/\r\n"},
    };
    // In the last row the file has no Proxy set key: the lines are copied with CRLF ends and no
    // key is added.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put("config.AMB", expand(c.before));
        Configuration config(folder);
        config.settings.ProxySet = 1;
        EXPECT_TRUE(config.rewriteProxySet());
        EXPECT_EQ(get("config.AMB"), expand(c.after));
    }
}

// Each row switches from a folder to a changer unit's folder. Unit 1 maps to "data", unit 2 to
// "data1" and unit 3 to "data2", and the rows expect unit 7 to map to "data". The part from
// "/data" on is replaced, in the letter case it already has.
TEST_F(ConfigTest, ChangeDataFolderTable)
{
    struct Case {
        const char* from;
        int unit;
        const char* to;
        bool discData; // the new folder already holds discdata.txt
        int16_t initMode;
        // The first-use notice is expected exactly when the new folder has no discdata.txt and
        // InitMode is 0; for example, data to data2 with InitMode 0 shows it, and data to data1
        // with InitMode 1 does not.
        bool notice;
    };
    const std::vector<Case> cases = {
        {"%P/data/", 3, "%P/data2/", false, 0, true},
        {"%P/data2/", 1, "%P/data/", true, 0, false},
        {"%P/data/", 2, "%P/data1/", false, 1, false},
        {"%P/data1/", 7, "%P/data/", false, 0, true},
        // Letter case is kept: on this file system "Data" and "data" are two folders.
        {"%P/Discs/Data/Old/", 2, "%P/Discs/Data1/", false, 0, true},
        {"%P/Discs/DATA2/", 1, "%P/Discs/DATA/", true, 0, false},
        // Created with its parents.
        {"%P/a/b/data/", 3, "%P/a/b/data2/", false, 1, false},
        // A folder without "/data": unit 1 stays, units 2 and 3 go below it.
        {"%P/music/", 1, "%P/music/", true, 0, false},
        {"%P/music/", 3, "%P/music/data2/", false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " unit " + std::to_string(c.unit));
        QTemporaryDir caseDir;
        ASSERT_TRUE(caseDir.isValid());
        folder = caseDir.path();
        const QString to = expand(QString::fromUtf8(c.to));
        if (c.discData) {
            ASSERT_TRUE(QDir().mkpath(to));
            // put prefixes the program folder, so the folder path and its slash are removed from
            // `to` first.
            put(QString(to).remove(0, folder.size() + 1) + "discdata.txt", "x");
        }
        const QByteArray before = expand("DATA DIR =\r\n" + QByteArray(c.from) +
                                         "\r\nCOM No =\r\n 2 \r\nSILENT =\r\n 1 \r\nINIT =\r\n " +
                                         QByteArray::number(c.initMode) +
                                         " \r\nWEB =\r\n 0 \r\n 1 \r\nProxy set =\r\n 1 \r\n");
        put("config.AMB", before);

        Configuration config(folder);
        config.settings.DataDir = expand(QString::fromUtf8(c.from));
        config.settings.InitMode = c.initMode;
        std::vector<std::pair<QString, QString>> shown;
        // Every box the switch asks for goes through this callback; returning 1 answers it, and
        // style 0 is required of each box.
        const bool switched = config.Change_Data_Folder(c.unit, [&](const QString& m, const QString& cap, int style) {
            EXPECT_EQ(style, 0);
            shown.emplace_back(m, cap);
            return 1;
        });

        EXPECT_TRUE(switched);
        EXPECT_EQ(config.settings.DataDir, to);
        EXPECT_TRUE(QFileInfo(to).isDir());
        const QByteArray after = get("config.AMB");
        // Only the folder text changes in the file; every other byte, including COM 2 and the WEB
        // values, stays as it was.
        EXPECT_EQ(after, QByteArray(before).replace(expand(QByteArray(c.from)), QFile::encodeName(to)));
        ASSERT_EQ(shown.size(), c.notice ? 1u : 0u);
        if (c.notice) {
            EXPECT_EQ(shown[0].first, messageText(303) + "\r" + messageText(304));
            EXPECT_EQ(shown[0].second, " ");
        }
    }
}

// A plain file named "data1" blocks the folder for unit 2, so the switch fails and leaves the
// setting and the file untouched.
TEST_F(ConfigTest, ChangeDataFolderThatCannotBeCreatedDoesNotSwitch)
{
    put("data1", "a file in the way");
    const QByteArray before = expand(DefaultFile);
    put("config.AMB", before);
    Configuration config(folder);
    config.settings.DataDir = folder + "/data/";
    std::vector<QString> shown;
    EXPECT_FALSE(config.Change_Data_Folder(2, [&](const QString& m, const QString&, int) {
        shown.push_back(m);
        return 1;
    }));
    EXPECT_EQ(config.settings.DataDir, folder + "/data/");
    EXPECT_EQ(get("config.AMB"), before);
    ASSERT_EQ(shown.size(), 1u); // the reason, and no first-use notice
    // The message names the folder that could not be made, and it is the only box shown.
    EXPECT_TRUE(shown[0].startsWith("Cannot create folder " + folder + "/data1")) << shown[0].toStdString();
}

// Without a config file the folder still switches, no file is created, and the one box shown names
// config.AMB; InitMode 1 keeps the first-use notice away.
TEST_F(ConfigTest, ChangeDataFolderWithoutAConfigurationFileStillSwitchesAndSaysSo)
{
    Configuration config(folder);
    config.settings.DataDir = folder + "/data/";
    config.settings.InitMode = 1;
    std::vector<QString> shown;
    EXPECT_TRUE(config.Change_Data_Folder(3, [&](const QString& m, const QString&, int) {
        shown.push_back(m);
        return 1;
    }));
    EXPECT_EQ(config.settings.DataDir, folder + "/data2/");
    EXPECT_EQ(get("config.AMB"), "<missing>");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].contains("config.AMB")) << shown[0].toStdString();
}

// A data folder named by bytes that are no UTF-8 keeps its bytes through every rewrite:
// read, written back and read again, any number of times, the line does not grow.
TEST_F(ConfigTest, AFolderLineOfAnyBytesKeepsThemThroughRewrites)
{
    const QByteArray line = "/srv/Caf\xE9/\xFF\xC3(/\xE2\x82\xAC \xED\xA0\x80 \xF0\x9F\x8E\xB5/\xEF\xBB\xBF\xF3\xF3\xA0\xA0\xA0/";
    put("config.AMB", QByteArray(DefaultFile).replace("%P/data/", line));
    ConfigSettings s;
    // splitLines, readConfigLines and configFileContent are the free functions the load and the
    // rewrite are built on; the test runs them directly, without a Configuration.
    readConfigLines(splitLines(get("config.AMB")), s);
    // Five write-and-read rounds must each give back equal settings, which would fail if any step
    // re-encoded the folder bytes differently each time.
    for (int round = 0; round < 5; ++round) {
        put("config.AMB", configFileContent(s));
        ConfigSettings again;
        readConfigLines(splitLines(get("config.AMB")), again);
        EXPECT_EQ(again, s);
    }
    // On failure the file is printed in hex, since its folder line is not printable text.
    EXPECT_TRUE(get("config.AMB").startsWith("DATA DIR =\r\n" + line + "\r\n")) << get("config.AMB").toHex().constData();
    // Valid UTF-8 is read as the text it is.
    EXPECT_TRUE(s.DataDir.contains(QString::fromUtf8("/\xE2\x82\xAC ")));
    EXPECT_TRUE(s.DataDir.contains(QString::fromUtf8(" \xF0\x9F\x8E\xB5/")));
}

// A data folder named with byte E9h (no UTF-8) is the folder the program opens: the
// configuration load resets its "ufn.txt", a unit's folder is made beside it by its bytes,
// and a new start reads the very files written there. No folder Qt would spell instead
// (the byte as U+FFFD) is ever made.
TEST_F(ConfigTest, AFolderNamedWithByteE9IsTheFolderOpenedThroughARestart)
{
    // The folder name is given by raw bytes through QFile::encodeName, not through QString, so it
    // keeps the byte E9h.
    const QByteArray parent = QFile::encodeName(folder) + "/Disc\xE9s";
    const QByteArray bytes = parent + "/data/";
    // `sibling` is the name Qt would make by decoding those bytes and encoding them again; the
    // test later checks that no folder of that name exists.
    const QByteArray sibling = QFile::encodeName(QFile::decodeName(parent));
    // The data folder is created by its bytes before the load, so the load finds an existing
    // folder.
    ASSERT_TRUE(DataFolder::fromBytes(bytes).create());
    put("config.AMB", QByteArray(DefaultFile).replace("%P/data/", bytes));

    Configuration config(folder);
    ASSERT_TRUE(config.LOAD_CONFIG());
    EXPECT_EQ(config.dataFolder().bytes(), bytes);
    EXPECT_EQ(UfnFile(config.dataFolder()).name(1), "USER FILE1");
    // A title file is written through the loaded DataFolder, so the restart below can show that it
    // opens the very same folder.
    ASSERT_TRUE(writeFileAtomic(titleFilePath(config.dataFolder(), 3), "titles of disc 3"));

    // Unit 2's folder beside it, and back: each by its bytes, each written into line 2.
    ASSERT_TRUE(config.Change_Data_Folder(2, [](const QString&, const QString&, int) { return 1; }));
    EXPECT_EQ(config.dataFolder().bytes(), parent + "/data1/");
    EXPECT_TRUE(config.dataFolder().exists());
    EXPECT_TRUE(get("config.AMB").startsWith("DATA DIR =\r\n" + parent + "/data1/\r\n"));
    ASSERT_TRUE(config.Change_Data_Folder(1, [](const QString&, const QString&, int) { return 1; }));
    EXPECT_TRUE(get("config.AMB").startsWith("DATA DIR =\r\n" + bytes + "\r\n"));

    // A new start: the same folder, its names as written (the load resets records 1 to 8).
    Configuration restarted(folder);
    ASSERT_TRUE(restarted.LOAD_CONFIG());
    EXPECT_EQ(restarted.dataFolder().bytes(), bytes);
    EXPECT_EQ(restarted.settings.DataDir, config.settings.DataDir);
    EXPECT_EQ(UfnFile(restarted.dataFolder()).name(1), "USER FILE1");
    QFile disc3(titleFilePath(restarted.dataFolder(), 3));
    ASSERT_TRUE(disc3.open(QIODevice::ReadOnly));
    EXPECT_EQ(disc3.readAll(), "titles of disc 3");
    // No folder under the name Qt would spell was ever made by the load, the switches or the
    // restart.
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(sibling)));

    std::error_code ec;
    // The byte-named tree is removed through std::filesystem with the error_code overload, which
    // reports a failure instead of throwing.
    std::filesystem::remove_all(std::filesystem::path(parent.toStdString()), ec);
}
