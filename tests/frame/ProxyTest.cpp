/*
 * Exercises the proxy dialog and the proxy file reader against a configuration kept in a temporary
 * folder. Each fixture test loads the configuration, shows a frmSetProxy wired to a
 * RecordingStartupUi, and counts its stored and cancelled signals. Tests fill or type into the
 * four boxes and then press OK, Enter, Cancel or Escape, or close the dialog. They check the proxy
 * file's bytes and permission bits, the ProxySet setting and its line in the configuration file,
 * and the messages shown. The reader tests show that reading the proxy file also deletes it.
 */
#include "RecordingStartupUi.h"

#include "frame/Configuration.h"
#include "frame/FrmSetProxy.h"
#include "frame/ProxyFile.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tarvex;
using tarvex::test::RecordingStartupUi;

namespace {

// Members are built in declaration order. The folder therefore exists before the configuration
// takes its path, the configuration and ui exist before the dialog that uses them, and the dialog
// exists before the spies attach to its signals.
class ProxyDialogTest : public ::testing::Test {
protected:
    // The configuration must load before the dialog can rewrite it. Showing the dialog first lets
    // isVisible tell whether OK or Cancel hid it.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(config.LOAD_CONFIG());
        dialog.show();
    }

    // A missing file reads as "<missing>" rather than as empty, so a comparison can tell an absent
    // file from an empty one.
    QByteArray get(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Sets the four boxes directly, unlike typeText, which sends key events one character at a
    // time.
    void fill(const QString& name, const QString& port, const QString& client, const QString& password)
    {
        dialog.txtProxyName->setText(name);
        dialog.txtProxyPort->setText(port);
        dialog.txtClientName->setText(client);
        dialog.txtPassWord->setText(password);
    }

    QTemporaryDir dir;
    Configuration config{dir.path()};
    RecordingStartupUi ui;
    frmSetProxy dialog{config, ui};
    QSignalSpy stored{&dialog, &frmSetProxy::stored};
    QSignalSpy cancelled{&dialog, &frmSetProxy::cancelled};
    QString proxyPath = PROXY_File(dir.path());
};

// Types one key per character, as a keyboard would (also characters without a key code).
void typeText(QWidget* box, const QString& text)
{
    // Each press has key code 0 and carries the character only as event text. Characters that no
    // key produces still reach the box the way typing delivers them.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
}

} // namespace

// Two cases each leave one of the name or the client empty while port and password are filled.
// Each OK press must show exactly one message, clear all four boxes and keep the dialog open. It
// must write no proxy file and leave ProxySet and every byte of the configuration file unchanged.
TEST_F(ProxyDialogTest, AMissingNameAsksAgainAndWritesNothing)
{
    const QByteArray configBefore = get(config.configPath());
    for (auto [name, client] : {std::pair{"proxy.example", ""}, std::pair{"", "me"}}) {
        SCOPED_TRACE(std::string("name '") + name + "' client '" + client + "'");
        ui.messages.clear();
        fill(name, "8080", client, "secret");
        dialog.cmdOK->click();

        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, messageText(383));
        EXPECT_EQ(ui.messages[0].caption, "USER Registration");
        EXPECT_EQ(ui.messages[0].buttons, StartupUi::Buttons::Ok);
        for (QLineEdit* box : {dialog.txtProxyName, dialog.txtProxyPort, dialog.txtClientName, dialog.txtPassWord})
            EXPECT_TRUE(box->text().isEmpty()) << box->objectName().toStdString();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(QFile::exists(proxyPath));
        EXPECT_EQ(config.settings.ProxySet, 0);
        EXPECT_EQ(get(config.configPath()), configBefore);
        EXPECT_EQ(stored.count(), 0);
    }
}

TEST_F(ProxyDialogTest, OkWritesFourLinesOwnerOnlyThenMarksTheQuestionAnswered)
{
    // Enter in a box presses OK.
    fill("proxy.example", "", "me", QString::fromUtf8("p\xc3\xa4ss")); // no port: an empty third line
    // Pressing Return in the client box takes the same path as clicking OK. With the port box
    // empty, the port reads back as 0.
    QTest::keyClick(dialog.txtClientName, Qt::Key_Return);

    EXPECT_TRUE(ui.messages.empty());
    // The file holds four CRLF-ended lines in the order name, password, port, client. The
    // password's non-ASCII character is stored as a single byte, not as its two UTF-8 bytes.
    EXPECT_EQ(get(proxyPath), "proxy.example\r\np\xe4ss\r\n\r\nme\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(proxyPath).constData(), &st), 0);
    // Only the permission bits are compared: the owner may read and write, and group and others
    // get nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(config.settings.ProxySet, 1);
    EXPECT_TRUE(get(config.configPath()).endsWith("Proxy set =\r\n 1 \r\n"));
    EXPECT_EQ(stored.count(), 1);
    EXPECT_FALSE(dialog.isVisible());

    // The load reads it once: the file is gone right after.
    QString error;
    // The read returns the four fields and deletes the file. A second read therefore returns no
    // value, and it leaves the error empty, so a missing file does not count as an error.
    const auto read = readProxyFile(proxyPath, &error);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(read->proxyName, "proxy.example");
    EXPECT_EQ(read->password, QString::fromUtf8("p\xc3\xa4ss"));
    EXPECT_EQ(read->port, 0);
    EXPECT_EQ(read->clientName, "me");
    EXPECT_FALSE(QFile::exists(proxyPath));
    EXPECT_FALSE(readProxyFile(proxyPath, &error).has_value());
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(ProxyDialogTest, AFailedWriteKeepsTheDialogOpenAndTheQuestionUnanswered)
{
    // A directory with the proxy file's name makes the write fail. The message must name the file,
    // ProxySet stays 0 in memory and on disk, and the entered password is kept so the user can try
    // again.
    ASSERT_TRUE(QDir(dir.path()).mkdir("proxy.dt")); // a folder in the way
    fill("proxy.example", "3128", "me", "secret");
    dialog.cmdOK->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.contains("proxy.dt")) << ui.messages[0].text.toStdString();
    EXPECT_EQ(config.settings.ProxySet, 0);
    EXPECT_TRUE(get(config.configPath()).endsWith("Proxy set =\r\n 0 \r\n"));
    EXPECT_EQ(dialog.txtPassWord->text(), "secret");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(stored.count(), 0);
}

// Each of the three ways out emits cancelled exactly once. The dialog is shown again between them
// because each one hides it.
TEST_F(ProxyDialogTest, CancelEscAndCloseEndTheProgram)
{
    dialog.cmdCancel->click();
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_FALSE(dialog.isVisible());
    dialog.show();
    QTest::keyClick(dialog.txtProxyName, Qt::Key_Escape);
    EXPECT_EQ(cancelled.count(), 2);
    dialog.show();
    dialog.close();
    EXPECT_EQ(cancelled.count(), 3);
    EXPECT_EQ(stored.count(), 0);
    EXPECT_FALSE(QFile::exists(proxyPath));
}

// The port box refuses any digit that would push the value past 65535: typing 65536 keeps 6553,
// and for 1234567 the sixth digit would make 123456, so 12345 stays. A lone 0 is refused, and so
// are letters and signs. The password box drops characters its code page lacks and keeps the rest
// in order.
TEST_F(ProxyDialogTest, BoxesTakeOnlyWhatCanBeStored)
{
    const struct {
        QLineEdit* box;
        const char* typed;
        const char* kept;
    } cases[] = {
        {dialog.txtProxyPort, "8080", "8080"},
        {dialog.txtProxyPort, "65535", "65535"},
        {dialog.txtProxyPort, "65536", "6553"},
        {dialog.txtProxyPort, "0", ""},
        {dialog.txtProxyPort, "80a-", "80"},
        {dialog.txtProxyPort, "1234567", "12345"},
        {dialog.txtPassWord, "caf\xc3\xa9\xe2\x82\xac", "caf\xc3\xa9\xe2\x82\xac"}, // in the code page
        {dialog.txtPassWord, "\xc5\x82\xc3\xb3" "d\xc5\xba", "\xc3\xb3" "d"},          // ł and ź are not
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        c.box->clear();
        typeText(c.box, QString::fromUtf8(c.typed));
        EXPECT_EQ(c.box->text(), QString::fromUtf8(c.kept));
    }
    EXPECT_EQ(dialog.txtPassWord->echoMode(), QLineEdit::Password);
}

// Three files: a complete one with CRLF endings; one with LF endings, an out-of-range port of
// 70000 and no client line; and one with a non-numeric port and a last line with no line end.
// Missing lines read as empty, a bad port reads as 0, and each read deletes the file.
TEST(ProxyFile, ReadTakesMissingLinesAsEmptyAndABadPortAsZero)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = PROXY_File(dir.path());
    for (auto [content, port, client] : {std::tuple{"h\r\npw\r\n8080\r\nme\r\n", 8080, "me"},
                                         std::tuple{"h\npw\n70000\n", 0, ""},
                                         std::tuple{"h\r\npw\r\nport\r\nme", 0, "me"}}) {
        SCOPED_TRACE(content);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        const auto read = readProxyFile(path);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->proxyName, "h");
        EXPECT_EQ(read->password, "pw");
        EXPECT_EQ(read->port, port);
        EXPECT_EQ(read->clientName, client);
        EXPECT_FALSE(QFile::exists(path));
    }
}
