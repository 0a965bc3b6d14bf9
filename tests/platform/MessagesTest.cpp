/*
 * Checks the message table. parseMessageTable maps the number before a tab to the text after it.
 * messageText looks numbers up in the table built into the program's resources and gives empty
 * text for any number the table lacks.
 */
#include "platform/Messages.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tarvex;

TEST(MessageTable, ParsesNumbersTextsAndEscapes)
{
    // Backslash-r, backslash-t and a doubled backslash become CR, tab and one backslash, while
    // backslash-n stays as written. A CR before the LF is dropped, lines lacking a number or a tab
    // are skipped, and 306 keeps an empty text.
    const QByteArray content = "302\tDisc not found\n"
                               "303\tLine one\\rLine two\n"
                               "304\tA\\tB \\\\ C \\n stays\n"
                               "\n"
                               "no number\there\n"
                               "305 without tab\n"
                               "306\t\n"
                               "900\tCaf\xc3\xa9 \xe2\x82\xac\r\n"
                               "901\ttrailing blank \n";
    const auto table = parseMessageTable(content);
    const std::map<int, QString> expected = {
        {302, "Disc not found"},
        {303, "Line one\rLine two"},
        {304, "A\tB \\ C \\n stays"},
        {306, ""},
        {900, QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac")},
        {901, "trailing blank "},
    };
    EXPECT_EQ(table, expected);
}

TEST(MessageTable, UnknownNumberGivesEmptyText)
{
    EXPECT_TRUE(messageText(99999).isEmpty());
    // The lookup must reach the table compiled into the program, not find nothing.
    EXPECT_TRUE(QFile::exists(":/messages.tsv"));
}

TEST(MessageTable, RealTextsKeepTheirExactForm)
{
    EXPECT_EQ(tarvex::messageText(368), QString("COM PORT ERROR"));
    EXPECT_EQ(tarvex::messageText(907), QString("You are loading the data from disc No  ").replace("loading", "reloading"));
    EXPECT_EQ(tarvex::messageText(360), QString("READ DISC Number : "));
    EXPECT_TRUE(tarvex::messageText(460).contains("\"Options\""));
    EXPECT_TRUE(tarvex::messageText(305).isEmpty());
}
