/*
 * Checks the user-file name store, which keeps fixed 128-byte records in "ufn.txt" under the given
 * folder. The reset writes the eight built-in names byte for byte. name(n) reads record n back and
 * yields an empty array when that record is absent or shorter than 128 bytes. writeNames turns
 * control bytes into blanks, and records after the eighth survive a reset.
 */
#include "link/UfnFile.h"
#include "support/DataFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarvex;

namespace {

// Byte 0 holds the text length and byte 1 stays zero. The text starts at byte 2, and zeros fill
// the rest of the 128 bytes.
QByteArray record(const QByteArray& text)
{
    QByteArray r(128, '\0');
    r[0] = char(text.size());
    r.replace(2, text.size(), text);
    return r;
}

} // namespace

TEST(UfnFile, ResetWritesEightNamesWithoutABlankByteForByte)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UfnFile ufn(dir.path() + "/");
    EXPECT_EQ(ufn.path(), dir.path() + "/ufn.txt");
    ASSERT_TRUE(ufn.resetNames());

    QByteArray expected;
    for (int n = 1; n <= 8; ++n)
        expected += record("USER FILE" + QByteArray::number(n));
    EXPECT_EQ(fileBytes(ufn.path()), expected);
    // "USER FILE1" has 10 bytes, so the record opens with length 0x0a, a zero, the ten text bytes
    // and then padding: 1 + 1 + 10 + 2 = 14.
    EXPECT_EQ(expected.left(14), QByteArray("\x0a\x00USER FILE1\0\0", 14));
}

TEST(UfnFile, DefaultNamesHaveABlankAndRecordsPastTheEighthStay)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UfnFile ufn(dir.path() + "/");
    UfnFile::Names names;
    for (int n = 1; n <= 8; ++n)
        names[n - 1] = UfnFile::defaultName(n);
    ASSERT_TRUE(ufn.writeNames(names));
    EXPECT_EQ(ufn.name(1), "USER FILE 1");
    EXPECT_EQ(ufn.name(8), "USER FILE 8");

    // A ninth record, then the reset: only records 1 to 8 change.
    QFile file(ufn.path());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(record("KEEP"));
    file.close();
    ASSERT_TRUE(ufn.resetNames());
    EXPECT_EQ(ufn.name(3), "USER FILE3");
    // Byte 8 * 128 = 1024 is where the ninth record begins, and it must come back exactly as
    // appended.
    EXPECT_EQ(fileBytes(ufn.path()).mid(8 * 128), record("KEEP"));
}

TEST(UfnFile, MissingRecordsReadEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UfnFile ufn(dir.path() + "/");
    EXPECT_EQ(ufn.name(1), QByteArray());
    QFile file(ufn.path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file holds all 128 bytes of the first record but only 60 of the second. The partial
    // record counts as missing, and so does every record after it.
    file.write(record("ONLY") + record("TWO").left(60)); // the second record is cut short
    file.close();
    EXPECT_EQ(ufn.name(1), "ONLY");
    EXPECT_EQ(ufn.name(2), QByteArray());
    EXPECT_EQ(ufn.name(8), QByteArray());
}

TEST(UfnFile, ControlBytesOfANameBecomeBlanksInTheRecord)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UfnFile ufn(dir.path() + "/");
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"Rock\r\nPop", "Rock  Pop"},
        {QByteArray("Ja\0zz", 5), "Ja zz"},
        {"\tTabbed\r", " Tabbed "},
        {"\x01\x1f\x7f\xe9", "  \x7f\xe9"}, // below 32 only: DEL and the code page stay
    };
    UfnFile::Names names;
    for (size_t i = 0; i < std::size(cases); ++i)
        names[i] = cases[i].first;
    ASSERT_TRUE(ufn.writeNames(names));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // names[i] lands in record i + 1, because name() counts from 1.
        EXPECT_EQ(ufn.name(int(i) + 1), cases[i].second) << i;
        EXPECT_EQ(fileBytes(ufn.path()).mid(qsizetype(i) * 128, 128), record(cases[i].second)) << i;
    }
}
