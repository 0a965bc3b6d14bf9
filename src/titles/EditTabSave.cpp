#include "titles/EditTabSave.h"

#include "platform/AtomicFile.h"
#include "platform/Codec.h"
#include "store/DataFiles.h"
#include "titles/DiscData.h"
#include "titles/DiscId.h"
#include "titles/EditTabModel.h"
#include "titles/SlotCheck.h"
#include "titles/TitleFiles.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace tarvex {

EditTabSave::EditTabSave(EditTabModel& model, const DiscPlace& place, LinkUi& ui, Changer* changer)
    : m_model(model), m_place(place), m_ui(ui), m_changer(changer)
{
}

QByteArray EditTabSave::titleFileBytes(EditTabModel& model)
{
    const int trackRows = model.trackRowCount();
    if (trackRows >= 1)
        model.EditMinTno = model.firstRowTrackNo();
    model.EditMaxTno = int16_t(model.EditMinTno - 1 + trackRows);

    DiscTitleFile file;
    file.discId = discIdText(model.EditDiscId);
    file.discNo = model.EditDiscNo;
    file.dvd = model.dvdTitles;
    file.minTno = model.EditMinTno;
    file.maxTno = model.EditMaxTno;
    file.titleCount = trackRows;
    file.discTitle = toCp1252(model.pc.discTitle);
    for (const EditTabModel::TrackRow& row : model.trackRows)
        file.titles.push_back(row.pc);
    file.artist = toCp1252(model.pc.artist);
    return titleFileContent(file, NumberForm::Printed);
}

bool EditTabSave::stageTitleFile(EditTabModel& model, const QString& path, QString* target, FileReplaces& files,
                                 QString* error)
{
    const DiscIdRecord& id = model.EditDiscId;
    *target = model.hasDiscId() ? path : setAsideFilePathOf(path);
    const QByteArray content = titleFileBytes(model);
    // The slot's file may still hold another disc's titles: they go to that disc's stash,
    // to come back when the disc turns up again, before this disc's titles take the slot.
    const DataFolder dataDir(QFileInfo(path).absolutePath() + QLatin1Char('/'));
    if (*target == path && Check_DISC_File_ID(path, id) == 0
        && !Stash_DISC_File(dataDir, path, model.slotAtLoad, model.slotAtLoadSig, error))
        return false;
    // A set-aside file remembers what its slot held (the disc of the slot record, or none
    // the PC knew), so that a later load gives its titles to that disc and to no other.
    if (*target != path
        && !writeFileAtomic(setAsideHolderPathOf(path), setAsideHolderContent({model.slotAtLoad, model.slotAtLoadSig}),
                            error))
        return false;
    return files.stage(*target, content, error);
}

bool EditTabSave::writeTitleFile(EditTabModel& model, const QString& path, QString* target, QString* error)
{
    FileReplaces files;
    if (!stageTitleFile(model, path, target, files, error) || !files.replaceNext(error))
        return false;
    titleFileInPlace(model, path, *target);
    return true;
}

void EditTabSave::titleFileInPlace(const EditTabModel& model, const QString& path, const QString& target)
{
    // The disc's newest titles are in its slot: older kept copies of them give way.
    if (target == path && model.hasDiscId()) {
        DiscIdRecord written = model.EditDiscId;
        written.value(1) = model.EditDiscNo;
        supersedeStashes(DataFolder(QFileInfo(path).absolutePath() + QLatin1Char('/')), written, model.EditDiscSig);
    }
}

EditTitles EditTabSave::changerTitles(const EditTabModel& model)
{
    constexpr int cut = EditTabModel::kMemoryTitleLength;
    EditTitles titles;
    titles.discTitle = toCp1252(model.changer.discTitle).left(cut);
    titles.trackTitles = model.changerTrackTitles(cut);
    titles.artist = toCp1252(model.changer.artist).left(cut);
    return titles;
}

EditTabSave::Result EditTabSave::save(QString* error)
{
    const int n = m_model.EditDiscNo;
    // The title file first: the disc list shows a title only once its file holds it.
    const QString path = titleFilePath(m_dataDir, n);
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("Disc number %1 is not a slot of the changer.").arg(n);
        return Result::FileNotWritten;
    }
    // Since the load a Read ALL DISCS run or a disc presented on the Control tab may have
    // put another disc in the slot: nothing of the slot changes, and the edits are kept
    // under the loaded disc's id, as the stash keeps any disc's titles away from its slot.
    // A disc whose id was not read is checked against what the slot held at its load.
    DiscIdRecord loaded = m_model.EditDiscId;
    loaded.value(1) = int16_t(n);
    DiscIdRecord expected = m_model.hasDiscId() ? loaded : m_model.slotAtLoad;
    expected.value(1) = int16_t(n);
    const SlotCheck slot = checkSlot(m_dataDir, expected, m_model.slotSeen, m_model.slotAtLoad);
    if (!slot.holds) {
        QString kept;
        const QByteArray idText = m_model.hasDiscId() ? discIdTextLower(loaded) : QByteArray();
        if (!keepInStash(m_dataDir, idText, m_model.hasDiscId() ? m_model.EditDiscSig : QByteArray(),
                         titleFileBytes(m_model), &kept, error))
            return Result::FileNotWritten;
        if (error)
            *error = slotChangedMessage(slot, loaded, QStringLiteral("edited"), kept);
        return Result::SlotChanged;
    }
    // All three files are written before any is synced, so that they cost the disk one
    // commit; the title file is replaced first, and only then the others.
    FileReplaces files;
    QString target;
    if (!stageTitleFile(m_model, path, &target, files, error))
        return Result::FileNotWritten;
    const auto known = [](bool isKnown, int value) { return isKnown ? std::optional<int>(value) : std::nullopt; };
    const auto titleFile = [&](QString* why) {
        if (!files.replaceNext(why))
            return false;
        titleFileInPlace(m_model, path, target);
        if (titlesWritten)
            titlesWritten(path, target);
        return true;
    };
    if (!Update_DISCDATA_TMPFile_DISC(m_dataDir, n, known(m_model.userFileKnown, m_model.userFile),
                                      known(m_model.musicTypeKnown, m_model.musicType), toCp1252(m_model.pc.discTitle),
                                      m_ui, files, titleFile, error))
        return Result::FileNotWritten;
    if (!m_changer)
        return Result::Saved;
    // The changer's titles were never read and the user put none there: an upload of the
    // empty side would erase the disc's titles in the changer.
    if (!m_model.uploadsChangerSide())
        return Result::ChangerSideKept;
    // Every title frame carries the user-file byte and the music type: one not read would
    // go into the changer as 0.
    if (!m_model.userFileKnown || !m_model.musicTypeKnown)
        return Result::ChangerValuesKept;
    // Titles go only to the unit the disc was loaded from; without one, to none.
    if (!m_place.unitKnown())
        return Result::ChangerUnitUnknown;

    TitleFrame frame;
    frame.unit = m_place.unit;
    frame.discNo = int16_t(n);
    frame.itemTotal = m_model.EditMaxTno;
    frame.musicType = int16_t(m_model.musicType);
    frame.userFile = m_model.userFile;
    if (!m_changer->permit(frame))
        return Result::ChangerFailed;
    frame.firstItem = m_model.EditMinTno;
    return m_changer->upload(frame, changerTitles(m_model)) ? Result::Saved : Result::ChangerFailed;
}

} // namespace tarvex
