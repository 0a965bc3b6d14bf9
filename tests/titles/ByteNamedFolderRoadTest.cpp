// A data folder named with byte E9h (as another system names "Discs" with an e acute): the
// Edit tab loads from it and saves into that very folder, and a new start reads it there.

#include "titles/EditTabRig.h"

#include "frame/Configuration.h"
#include "platform/AtomicFile.h"
#include "store/DataFolder.h"
#include "support/DataFolder.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

using namespace tarvex;
using namespace tarvex::test;

TEST(ByteNamedFolder, TheEditTabSavesIntoTheVeryFolderAndANewStartReadsIt)
{
    EditTabRig rig;
    ASSERT_TRUE(rig.started);
    rig.changer.model.database.slot(12) = memoryCd();
    const QByteArray parent = QFile::encodeName(rig.home.path()) + "/Disc\xE9s";
    const QByteArray bytes = parent + "/data/";
    const QString sibling = QFile::decodeName(parent); // the byte as U+FFFD: another folder
    ASSERT_TRUE(DataFolder::fromBytes(bytes).create());

    // The configuration names the folder byte for byte; the start takes it from there.
    rig.config.settings.DataDir = DataFolder::fromBytes(bytes).text();
    ASSERT_TRUE(writeFileAtomic(rig.config.configPath(), configFileContent(rig.config.settings)));
    ASSERT_TRUE(rig.config.LOAD_CONFIG());
    rig.shared.DataDir = rig.config.dataFolder();
    rig.window->dataFolderChanged();
    ASSERT_EQ(rig.shared.DataDir.bytes(), bytes);

    ASSERT_TRUE(rig.knownDisc(12, 3));
    EXPECT_TRUE(contentAtBytes(bytes + "DISC12.txt").contains("PC Title"));
    ASSERT_TRUE(rig.inPlayer(12));
    ASSERT_TRUE(rig.chooseDisc(12));
    ASSERT_EQ(rig.tab().TxtDTitle1()->text(), "PC Title");
    // The status line names the title file by the folder's own name.
    EXPECT_EQ(rig.window->lbBackTextInfo()->text(), DataFolder::fromBytes(bytes).text() + "DISC12.txt");
    rig.type(rig.tab().TxtDTitle1(), "Saved beside the e acute");
    rig.answers = {"YES"};
    rig.tab().saveButton()->click();
    EXPECT_FALSE(rig.tab().model().TextChanged);
    EXPECT_TRUE(contentAtBytes(bytes + "DISC12.txt").contains("Saved beside the e acute"));
    EXPECT_TRUE(contentAtBytes(bytes + "discdata.txt").contains("UFILE_12"));
    EXPECT_FALSE(QFileInfo::exists(sibling));

    // A new start of the program reads the configuration again: the same folder, the
    // saved titles.
    Configuration restarted(rig.config.programFolder());
    ASSERT_TRUE(restarted.LOAD_CONFIG());
    EXPECT_EQ(restarted.dataFolder().bytes(), bytes);
    QFile saved(titleFilePath(restarted.dataFolder(), 12));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("Saved beside the e acute"));
    EXPECT_FALSE(QFileInfo::exists(sibling));

    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(parent.toStdString()), ec);
}
