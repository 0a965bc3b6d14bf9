// A data folder is the folder of its own name's bytes: a name that is no UTF-8 (byte E9h,
// as another system names a folder "Discs" with an e acute) is opened, written and
// replaced there, never in a sibling Qt would spell instead.

#include "platform/AtomicFile.h"
#include "store/DataFiles.h"
#include "store/DataFolder.h"
#include "support/DataFolder.h"
#include "store/TitleFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarvex;

namespace {

bool isDir(const QByteArray& bytes)
{
    struct stat st {};
    return ::stat(bytes.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}


struct ByteNamedFolder : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        parent = QFile::encodeName(root.path()) + "/Disc\xE9s";
        bytes = parent + "/data/";
        // What Qt makes of the name: the byte turned into U+FFFD, another folder.
        sibling = QFile::encodeName(QFile::decodeName(parent));
        ASSERT_NE(sibling, parent);
    }
    void TearDown() override
    {
        // Qt cannot name the folder to remove it: it goes by its bytes.
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(parent.toStdString()), ec);
    }
    QTemporaryDir root;
    QByteArray parent;
    QByteArray bytes;
    QByteArray sibling;
};

} // namespace

TEST_F(ByteNamedFolder, WritesReadsAndReplacesInTheFolderOfItsBytes)
{
    const DataFolder folder = DataFolder::fromBytes(bytes);
    EXPECT_EQ(folder.bytes(), bytes);
    // Its text keeps the byte, so the configuration writes the same name back.
    EXPECT_EQ(DataFolder(folder.text()).bytes(), bytes);
    EXPECT_EQ(pathBytes(folder.text()), bytes);
    EXPECT_EQ(DataFolder(folder.text()), folder);

    // Not there yet: nothing can be written in its stead.
    EXPECT_FALSE(folder.exists());
    EXPECT_FALSE(writeFileAtomic(titleFilePath(folder, 3), "early"));
    EXPECT_FALSE(isDir(sibling));

    ASSERT_TRUE(folder.create());
    EXPECT_TRUE(isDir(bytes));
    ASSERT_TRUE(writeFileAtomic(titleFilePath(folder, 3), "first"));
    EXPECT_EQ(contentAtBytes(bytes + "DISC3.txt"), "first");
    // A whole-file rewrite replaces it there.
    ASSERT_TRUE(writeFileAtomic(titleFilePath(folder, 3), "second"));
    EXPECT_EQ(contentAtBytes(bytes + "DISC3.txt"), "second");
    QFile back(discDataPath(folder));
    ASSERT_TRUE(back.open(QIODevice::WriteOnly));
    back.write("block");
    back.close();
    EXPECT_EQ(contentAtBytes(bytes + "discdata.txt"), "block");
    EXPECT_FALSE(isDir(sibling));
    // Only the two files: no temporary file stayed behind.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);

    // A copy made later (a new start) reaches the same files.
    QFile again(DataFolder::fromBytes(bytes).file(QStringLiteral("DISC3.txt")));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), "second");
}

TEST_F(ByteNamedFolder, AFolderMadeAgainUnderTheNameIsTheOneOpened)
{
    const DataFolder folder = DataFolder::fromBytes(bytes);
    ASSERT_TRUE(folder.create());
    ASSERT_TRUE(writeFileAtomic(folder.file(QStringLiteral("a.txt")), "old"));
    ASSERT_EQ(::unlink((bytes + "a.txt").constData()), 0);
    ASSERT_EQ(::rmdir(bytes.constData()), 0);
    ASSERT_TRUE(folder.create());
    ASSERT_TRUE(writeFileAtomic(folder.file(QStringLiteral("a.txt")), "new"));
    EXPECT_EQ(contentAtBytes(bytes + "a.txt"), "new");
}

TEST(DataFolderValue, APathQtSpellsIsUsedAsItIs)
{
    const DataFolder folder(QStringLiteral("/tmp/caf\u00e9/data"));
    EXPECT_EQ(folder.bytes(), QByteArray("/tmp/caf\xC3\xA9/data/"));
    EXPECT_EQ(folder.path(), QStringLiteral("/tmp/caf\u00e9/data/"));
    EXPECT_EQ(folder + QStringLiteral("ufn.txt"), QStringLiteral("/tmp/caf\u00e9/data/ufn.txt"));
}
