/*
 * Checks the program play file helpers. It covers the record text of three bracketed,
 * right-aligned three-digit fields, writing steps to a file and reading them back, parsing a
 * record into disc, group and track, and the file being removed when a program has no steps.
 */
#include "link/ProgramPlayFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarvex;

TEST(ProgramPlayFile, RecordTextsAndReadingBack)
{
    EXPECT_EQ(programRecordText(5, 1, 12), QByteArray("[  5][  1][ 12]"));
    EXPECT_EQ(programRecordText(123, 0, 3), QByteArray("[123][  0][  3]"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = programPlayFilePath(dir.path() + '/');
    EXPECT_TRUE(path.endsWith("/temppgm.txt"));

    // SET writes the group as "[000]".
    const std::vector<QByteArray> steps = {"[  7][000][  2]", "[ 12][000][ 10]", "[400][000][ 99]"};
    ASSERT_TRUE(writeProgramPlayFile(path, steps));
    // Three steps give 384 bytes, so each record takes one 128-byte block.
    EXPECT_EQ(QFileInfo(path).size(), 3 * 128);
    EXPECT_EQ(readProgramPlayFile(path), steps);
    const ProgramStep last = programStepFromRecord(readProgramPlayFile(path).back());
    EXPECT_EQ(last.disc, 400);
    EXPECT_EQ(last.group, 0);
    EXPECT_EQ(last.track, 99);

    // A partly written last block still counts as a record.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    // Appends 17 bytes, less than a block. The explicit length keeps the embedded zero byte in the
    // data.
    file.write(QByteArray("\x0f\x00[  1][  0][  1]", 17));
    file.close();
    EXPECT_EQ(readProgramPlayFile(path).size(), 4u);

    // A program of no steps leaves no file, and then there is no record.
    ASSERT_TRUE(writeProgramPlayFile(path, {}));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(readProgramPlayFile(path).empty());
}

TEST(ProgramPlayFile, FieldsWithoutNumbersCountAsZero)
{
    // Each field counts as its leading digits: "abc" and blanks give 0, " 1x" gives 1.
    const ProgramStep s = programStepFromRecord("[abc][ 1x][   ]");
    EXPECT_EQ(s.disc, 0);
    EXPECT_EQ(s.group, 1);
    EXPECT_EQ(s.track, 0);
    // A record holding only its first field leaves group and track at 0.
    const ProgramStep shortRecord = programStepFromRecord("[ 9]");
    EXPECT_EQ(shortRecord.disc, 9);
    EXPECT_EQ(shortRecord.track, 0);
}
