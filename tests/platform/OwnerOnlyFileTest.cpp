#include "platform/AtomicFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tarvex;

namespace {

unsigned modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0xFFFF;
}

} // namespace

TEST(OwnerOnlyFile, NewAndReplacedFilesAreOwnerOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("secret");
    ASSERT_TRUE(writeOwnerOnlyFileAtomic(path, "one"));
    EXPECT_EQ(modeOf(path), 0600u);

    // An earlier file readable by all does not pass its mode on.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                | QFileDevice::ReadOther));
    ASSERT_EQ(modeOf(path), 0644u);
    ASSERT_TRUE(writeOwnerOnlyFileAtomic(path, "two"));
    EXPECT_EQ(modeOf(path), 0600u);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "two");

    // The plain replace keeps the file's mode, as before.
    ASSERT_TRUE(writeFileAtomic(path, "three"));
    EXPECT_EQ(modeOf(path), 0600u);
}
