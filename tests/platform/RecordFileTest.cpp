/*
 * Checks RecordFile, a file of fixed-size records numbered from 1. Each record holds a two-byte
 * little-endian length, then the text, then zero padding. encode and decode handle one record's
 * bytes. read, write and append reach records at offsets counted in record sizes, which are 128
 * bytes unless another size is given.
 */
#include "platform/AtomicFile.h"
#include "platform/RecordFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarvex;

namespace {

class RecordFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QByteArray bytes() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
    // This member is initialised from dir, so dir must stay declared above it, because members are
    // built in declaration order.
    QString path = dir.filePath("records.dat");
};

} // namespace

TEST(RecordEncoding, ExactBytes)
{
    // With a record size of 10, the length 2 is stored as bytes 02 00, followed by the two letters
    // and six zero bytes.
    EXPECT_EQ(RecordFile::encode("AB", 10), QByteArray("\x02\x00" "AB\0\0\0\0\0\0", 10));
    EXPECT_EQ(RecordFile::encode("", 10), QByteArray(10, '\0'));
    // Too long for the record: cut at 8 so the next record is untouched.
    EXPECT_EQ(RecordFile::encode("ABCDEFGHIJKL", 10), QByteArray("\x08\x00" "ABCDEFGH", 10));
    EXPECT_EQ(RecordFile::encode("x").size(), 128);

    // The length's high byte comes second.
    const QByteArray wide = RecordFile::encode(QByteArray(300, 'w'), 512);
    // 300 is 0x012C, stored as its low byte 2C first and then 01.
    EXPECT_EQ(wide.left(2), QByteArray("\x2c\x01", 2));
    EXPECT_EQ(RecordFile::decode(wide), QByteArray(300, 'w'));
}

TEST(RecordEncoding, StoredLengthBeyondRecordIsClamped)
{
    // A stored length above the 8 text bytes of a 10-byte record, such as FFFF or 9, is cut to 8,
    // while a smaller one such as 3 is kept.
    EXPECT_EQ(RecordFile::decode(QByteArray("\xff\xff" "ABCDEFGH", 10)), QByteArray("ABCDEFGH"));
    EXPECT_EQ(RecordFile::decode(QByteArray("\x09\x00" "ABCDEFGH", 10)), QByteArray("ABCDEFGH"));
    EXPECT_EQ(RecordFile::decode(QByteArray("\x03\x00" "ABCDEFGH", 10)), QByteArray("ABC"));
}

TEST_F(RecordFileTest, MissingFileHasNoRecords)
{
    const RecordFile file(path);
    EXPECT_EQ(file.count(), 0);
    EXPECT_FALSE(file.read(1));
}

TEST_F(RecordFileTest, WritePastEndZeroFillsTheGap)
{
    RecordFile file(path, 10);
    QString error;
    ASSERT_TRUE(file.write(1, "one", &error)) << error.toStdString();
    ASSERT_TRUE(file.write(3, "three", &error)) << error.toStdString();
    EXPECT_EQ(bytes(), RecordFile::encode("one", 10) + QByteArray(10, '\0') + RecordFile::encode("three", 10));
    EXPECT_EQ(file.count(), 3);
    EXPECT_EQ(file.read(1), QByteArray("one"));
    // Record 2 was never written, but it lies before record 3, so it is all zero bytes and reads
    // as empty text. Reads at 0 or past the count give nothing.
    EXPECT_EQ(file.read(2), QByteArray());
    EXPECT_EQ(file.read(3), QByteArray("three"));
    EXPECT_FALSE(file.read(4));
    EXPECT_FALSE(file.read(0));

    // Rewriting one record leaves its neighbours alone, also with a text too long for it.
    ASSERT_TRUE(file.write(2, "a much longer text"));
    EXPECT_EQ(file.read(1), QByteArray("one"));
    EXPECT_EQ(file.read(2), QByteArray("a much l"));
    EXPECT_EQ(file.read(3), QByteArray("three"));
}

TEST_F(RecordFileTest, TrailingPartialRecordIsIgnoredAndOverwrittenByAppend)
{
    // The file holds one whole 128-byte record and 50 bytes of a second. The partial record is not
    // counted, and append writes record 2 from offset 128, so the file ends as two full records.
    ASSERT_TRUE(writeFileAtomic(path, RecordFile::encodeAll({"a", "b"}).left(128 + 50)));
    RecordFile file(path);
    EXPECT_EQ(file.count(), 1);
    EXPECT_EQ(file.read(1), QByteArray("a"));
    EXPECT_FALSE(file.read(2));

    ASSERT_TRUE(file.append("c"));
    EXPECT_EQ(file.count(), 2);
    EXPECT_EQ(bytes(), RecordFile::encodeAll({"a", "c"}));
}

TEST_F(RecordFileTest, WholeFileRewriteReadsBackRecordByRecord)
{
    ASSERT_TRUE(writeFileAtomic(path, RecordFile::encodeAll({"x", "", "\xe9t\xe9"}, 10)));
    const RecordFile file(path, 10);
    EXPECT_EQ(file.count(), 3);
    EXPECT_EQ(file.read(3), QByteArray("\xe9t\xe9"));
}

TEST_F(RecordFileTest, WriteWhereNoFileCanBeFails)
{
    ASSERT_TRUE(writeFileAtomic(path, "x"));
    // records.dat is a plain file, so nothing can be made inside it. Both writes fail, and the
    // reason names the file.
    RecordFile file(dir.filePath("records.dat/inner.dat"));
    QString error;
    EXPECT_FALSE(file.write(1, "a", &error));
    EXPECT_FALSE(file.append("a"));
    EXPECT_TRUE(error.contains("inner.dat")) << error.toStdString();
}
