#include "titles/EditTabSources.h"

#include "frame/Configuration.h"
#include "link/LinkUi.h"
#include "platform/Messages.h"
#include "store/DataFiles.h"
#include "titles/DiscData.h"
#include "titles/EditTabModel.h"
#include "titles/PastList.h"
#include "titles/SlotCheck.h"
#include "titles/TitleFiles.h"

#include <QDir>
#include <QFileInfo>

namespace tarvex {

EditTabSources::EditTabSources(EditTabModel& model, const std::optional<DiscPlace>& place, const ConfigSettings& settings,
                               LinkUi& ui)
    : m_model(model), m_place(place), m_settings(settings), m_ui(ui)
{
}

void EditTabSources::showFileError(const QString& error)
{
    if (!error.isEmpty())
        m_ui.Show_Error_Dialog(error, messageText(396), 0);
}

bool EditTabSources::askForLookup()
{
    const QString caption = messageText(324) + QString::number(m_model.EditDiscId.value(1));
    return m_ui.Show_Info_Dialog(messageLines(325, 326), caption, 4) == 6;
}

const QByteArray& EditTabSources::sig() const
{
    return m_model.EditDiscSig;
}

bool EditTabSources::takeSetAside(int n, bool slotUnknownBefore, bool legacy)
{
    const QString setAside = setAsideFilePath(folder(), n);
    if (!QFileInfo::exists(setAside))
        return false;
    const std::optional<SetAsideHolder> holder = readSetAsideHolder(folder(), n);
    QString error;
    const bool convert = !holder ? legacy
                         : holder->disc() ? sameDisc(holder->id, holder->sig, m_model.EditDiscId, sig())
                                          : slotUnknownBefore;
    if (convert) {
        if (!stashOtherDiscTitles(n))
            return false;
        if (!Convert_DISC_File(folder(), setAside, m_model.EditDiscId, sig(), m_model.EditMinTno, m_model.EditMaxTno,
                               &error))
            showFileError(error);
        return QFileInfo::exists(titleFilePath(folder(), n)) && !QFileInfo::exists(setAside);
    }
    if (!holder)
        return false;
    // The slot has held another disc, or been reported empty, since the titles were set
    // aside: they stay their disc's, and this disc keeps its own.
    QString kept;
    if (!keepSetAside(folder(), n, *holder, &kept, &error)) {
        showFileError(error);
        return false;
    }
    if (!holder->disc())
        m_ui.Show_Info_Dialog(
            QStringLiteral("The titles saved for slot %1 while its disc was not known were not given to this disc: "
                           "the slot has held another disc, or none, since.\rThey are kept in the file %2.")
                .arg(n)
                .arg(QDir::toNativeSeparators(QFileInfo(kept).absoluteFilePath())),
            messageText(396), 0);
    return false;
}

bool EditTabSources::forThePlayersDisc(int n, const TocTable& toc, int userFile, int musicType)
{
    int16_t result = 255;
    QString error;
    if (Restore_DISC_File(folder(), m_model.EditDiscId, sig(), &error) == 0) {
        result = 0;
    } else {
        showFileError(error);
        // A title file of this disc already in the slot holds its newest titles (maybe the
        // user's): the form shows it, and neither a source nor a save replaces it unseen.
        if (Check_DISC_File_ID(titleFilePath(folder(), n), m_model.EditDiscId) == 5)
            result = 0;
        else if (stashOtherDiscTitles(n))
            result = textOrLookup(toc, 255, false);
    }
    writeDiscData(toc, userFile, musicType);
    return result != 255;
}

bool EditTabSources::forAReload(int n, const TocTable& toc, int userFile, int musicType)
{
    const QString path = titleFilePath(folder(), n);
    const QString setAside = setAsideFilePath(folder(), n);
    // What the slot held before this reload records the disc: a set-aside file of a disc
    // without an id is this disc's only while the slot was still unknown.
    const bool unknownBefore =
        QFileInfo::exists(setAside) && slotHolder(folder(), n).state == SlotHolder::State::Unknown;
    writeDiscData(toc, userFile, musicType);
    QString error;
    if (Restore_DISC_File(folder(), m_model.EditDiscId, sig(), &error) == 0)
        return true;
    showFileError(error);
    // Nothing is written over another disc's titles that could not be stashed.
    if (!stashOtherDiscTitles(n))
        return false;
    if (QFileInfo::exists(setAside)) {
        if (takeSetAside(n, unknownBefore, true))
            return true;
        if (QFileInfo::exists(setAside))
            return QFileInfo::exists(path);
    }
    const bool matching = Check_DISC_File_ID(path, m_model.EditDiscId) == 5;
    return textOrLookup(toc, matching ? 0 : 255, true) != 255;
}

int16_t EditTabSources::textOrLookup(const TocTable& toc, int16_t kept, bool mp3Kept)
{
    const int kind = m_model.EditDiscKind;
    const bool text = kind & 0x80;
    if (isAudioCd(kind)) {
        if (text)
            return cdText ? cdText() : kept;
        if (m_settings.NoWebSearch != 0)
            return kept;
        // A lookup given up or without a result leaves the titles the slot kept.
        if (m_settings.AlwaysWebSearch != 0 || askForLookup())
            return look(toc) == 0 ? int16_t(0) : kept;
        return kept;
    }
    if (mp3Kept && (kind & 0x32) == 0x22)
        return kept;
    if (text)
        return dvdText ? dvdText() : kept;
    return kept;
}

bool EditTabSources::stashOtherDiscTitles(int n)
{
    const QString path = titleFilePath(folder(), n);
    if (!holdsOtherDiscTitles(path, m_model.EditDiscId))
        return true;
    QString error;
    if (Stash_DISC_File(folder(), path, m_model.slotAtLoad, m_model.slotAtLoadSig, &error))
        return true;
    showFileError(error);
    return false;
}

void EditTabSources::writeDiscData(const TocTable& toc, int userFile, int musicType)
{
    QString error;
    if (!Write_DISCDATA(folder(), m_model.EditDiscId, toc, m_model.EditMinTno, m_model.EditMaxTno, userFile,
                        musicType, m_model.EditDiscKind, &error))
        showFileError(error);
}

bool EditTabSources::fromDiscData(int n, TocTable& toc)
{
    m_model.EditMinTno = 1;
    m_model.EditMaxTno = 1;
    m_model.EditDiscId.value(1) = int16_t(n);
    titleFileRead.reset();
    // What the slot holds, as this one read of the file finds it: the load's end takes it from
    // here while the file stays as read.
    const QString discData = discDataPath(folder());
    m_model.slotSeen.take(discData);
    Get_DISCDATA_Record(m_model.slotSeen.block(n), m_model.EditDiscId, toc, m_model.EditMinTno, m_model.EditMaxTno,
                        m_model.EditDiscKind);
    m_model.slotAtLoad = m_model.EditDiscId.value(1) != 0 ? m_model.EditDiscId : DiscIdRecord{};
    m_model.EditDiscSig = m_model.EditDiscId.value(1) != 0 ? discSignature(toc, m_model.EditDiscKind) : QByteArray();
    m_model.slotAtLoadSig = m_model.EditDiscSig;
    if (m_model.EditDiscId.value(1) == 0) {
        m_ui.Show_Info_Dialog(messageLines(397, 398), messageText(396), 0);
        return false;
    }

    const QString path = titleFilePath(folder(), n);
    const QString setAside = setAsideFilePath(folder(), n);
    QString error;
    const bool audioLookup = isAudioCd(m_model.EditDiscKind) && m_settings.NoWebSearch == 0;
    // Titles set aside for this disc (saved while its id was not read) are newer than its
    // title file; set aside for another disc, they go to that disc.
    if (takeSetAside(n, false, false))
        return true;
    // Titles kept in the stash for this disc come back; over the slot's own title file of
    // this disc only when they are edits kept from this slot after it.
    if (Restore_DISC_File(folder(), m_model.EditDiscId, sig(), &error) == 0)
        return true;
    showFileError(error);
    error.clear();
    if (QFileInfo::exists(path)) {
        std::optional<TitleFileParse> read;
        if (Check_DISC_File_ID(path, m_model.EditDiscId, &read) == 5) {
            titleFileRead = std::move(read);
        } else {
            // Another disc's titles go to the stash under their own id, looked up or not;
            // a file without an id stays this slot's unless a lookup replaces it.
            const bool stashed = stashOtherDiscTitles(n);
            if (stashed && audioLookup && (m_settings.AlwaysWebSearch == 1 || askForLookup())) {
                error.clear();
                if (Stash_DISC_File(folder(), path, m_model.EditDiscId, sig(), &error)) {
                    look(toc);
                    writeDiscData(toc, 0, 0);
                } else {
                    showFileError(error);
                }
            }
        }
    } else if (QFileInfo::exists(setAside)) {
        takeSetAside(n, false, true);
    } else {
        if (Check_Past_List(folder(), m_model.EditDiscId) != 255) {
            m_ui.Show_Info_Dialog(messageLines(399, 400), messageText(393), 64);
            if (audioLookup && (m_settings.AlwaysWebSearch != 0 || askForLookup()))
                look(toc);
        }
    }
    return true;
}

} // namespace tarvex
