#include "panel/LoadedDiscPresentation.h"

#include "frame/Configuration.h"
#include "frame/DiscKindPicture.h"
#include "frame/TabWindow.h"
#include "frame/ProgramTitle.h"
#include "link/ChangerLink.h"
#include "link/ChangerTextFile.h"
#include "link/DiscReads.h"
#include "link/LinkUi.h"
#include "link/TitleReception.h"
#include "panel/ChangerControlTab.h"
#include "panel/PlaybackKeys.h"
#include "platform/LineFile.h"
#include "platform/Messages.h"
#include "platform/SharedProcs.h"
#include "titles/DiscData.h"
#include "titles/DiscId.h"
#include "titles/PastList.h"
#include "titles/SlotCheck.h"
#include "titles/TitleFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <map>
#include <optional>

namespace tarvex {

LoadedDiscPresentation::LoadedDiscPresentation(TabServices& window, ChangerControlTab& control, PlaybackKeys& keys,
                                               DiscReads& reads, TitleReception& titles)
    : m_window(window), m_control(control), m_keys(keys), m_reads(reads), m_titles(titles)
{
}

QString LoadedDiscPresentation::changerTextPath() const
{
    return m_window.config().programFolder() + QStringLiteral("/audiotmp.txt");
}

void LoadedDiscPresentation::Show_Loaded_Disc()
{
    Shared& shared = m_window.shared();
    const ChangerStatus& status = shared.status;
    std::optional<FormBusyScope> busy(std::in_place, shared.FormBusy);
    // The input lock of a disc choice ends with the presentation of the disc, before any read.
    if (m_keys.tmNot_access.enabled())
        m_keys.Access_Enable();
    // The disc as reported now is the one presented: should the changer move on during the
    // reads, the next refresh finds the new disc not yet presented.
    m_discNo = status.CurDiscNo;
    m_place = shared.place(m_discNo);
    if (m_discNo > shared.MaxDiscNo) {
        ControlTab::setText(m_control.tab().txtDTTL, "[" + QByteArray::number(m_discNo)
                                                         + "] * This DISC Slot cannot be supported. *");
    } else {
        switch (status.DiscKind & 0x33) {
        case 0x10:
        case 0x11:
        case 0x22:
            Show_DVD_Disc_Info();
            break;
        case 0x20:
        case 0x21:
            Show_CD_Disc_Info();
            break;
        default:
            // The changer has looked into the slot and reports it without media (not a disc
            // still loading): the PC knows no disc there any more.
            if (status.DiscKind == 0 && status.DiscReady == 1 && isSlotNumber(m_discNo)) {
                QString error;
                if (!recordSlotsEmpty(m_place->folder, {m_discNo}, &error))
                    reportFileError(error);
            }
            break;
        }
    }
    busy.reset();
    m_control.state().ShownDiscNo = m_discNo;
}

bool LoadedDiscPresentation::audioBracket(const std::function<bool(const LineClaim&, int16_t unit)>& read)
{
    const LineClaim claim = LineClaim::ifFree(m_window.link(), LineClaim::Use::Audio);
    return claim && read(claim, m_place->unit);
}

void LoadedDiscPresentation::present(bool dvd)
{
    Shared& shared = m_window.shared();
    PanelState& state = m_control.state();
    ControlTab& tab = m_control.tab();
    if (sources.stopEnableTM)
        sources.stopEnableTM();
    std::optional<FormBusyScope> busy;
    if (dvd)
        busy.emplace(shared.FormBusy);
    else if (sources.clearCddbDiscLoaded)
        sources.clearCddbDiscLoaded();
    ShownDiscId = DiscIdRecord{};
    ShownDiscId.value(1) = m_discNo;

    int16_t kind = 0;
    const bool idRead = audioBracket([&](const LineClaim& claim, int16_t unit) {
        return m_reads.Read_DISC_ID_TOC(claim, unit, m_discNo, Toc, state.ShownMinTno, state.ShownMaxTno, kind);
    });
    if (!dvd) {
        // An id that cannot be made from the table would match no file rightly: the
        // presentation ends as after a failed read.
        if (!idRead || !Make_DISC_ID(Toc, ShownDiscId, kind))
            return;
    } else {
        if (idRead) {
            for (int v = 0; v < 4; ++v)
                ShownDiscId.value(v + 2) = Toc.idNumbers[size_t(v)];
        }
        const bool rangeRead = audioBracket([&](const LineClaim& claim, int16_t unit) {
            return m_reads.Read_MinMax_TNO(claim, unit, m_discNo, ShownGroupCount, state.ShownMinTno,
                                           state.ShownMaxTno, kind);
        });
        if (!idRead || !rangeRead) {
            state.ShownDiscNo = m_discNo;
            return;
        }
    }

    // Whatever the titles come from, the slot now holds this disc.
    writeDiscData(kind);
    clearTrackList();
    if (!dvd)
        tab.cmbTTTL->setEnabled(false);
    ControlTab::setText(tab.txtArtistAUDIO, {});
    ControlTab::setText(tab.txtTTTL, {});

    const QString path = titleFilePath(m_place->folder, m_discNo);
    Show_Disc_Kind_Picture(kind);
    m_titlesRequestOk = true;
    if (kind & 0x80)
        titlesFromText(dvd, path, kind);
    else
        titlesWithoutText(dvd, path, kind);

    // A title request that failed leaves the disc to be presented again.
    if (m_titlesRequestOk)
        state.ShownDiscNo = m_discNo;
    selectPresentedDisc();
    if (shared.status.PlayMode == 0) {
        tab.txtTTTL->hide();
        tab.cmbTTTL->setEnabled(true);
    }
    if (dvd)
        state.ShownDiscNo = m_discNo;
}

void LoadedDiscPresentation::titlesFromText(bool dvd, const QString& path, int16_t kind)
{
    const PanelState& state = m_control.state();
    // Titles kept in the stash for this disc are its newest: they come back first.
    const int restored = restoreStash(kind);
    if (restored != 0 && openMatchingTitleFile(dvd, path))
        return;
    if (restored != 0) {
        if (dvd && sources.DVD_TEXT_load_Not_CDDB)
            m_titlesRequestOk = sources.DVD_TEXT_load_Not_CDDB(*m_place, ShownDiscId, ShownGroupCount, kind) == 0;
        else if (!dvd && sources.CD_TEXT_load_Not_CDDB)
            m_titlesRequestOk =
                sources.CD_TEXT_load_Not_CDDB(*m_place, ShownDiscId, state.ShownMinTno, state.ShownMaxTno, kind) == 0;
    }
    clearTrackList();
    // A text read that failed leaves the slot's file as it was: it may name another disc.
    if (Check_DISC_File_ID(path, ShownDiscId) == 5)
        openTitleFile(dvd, path);
    else
        readChangerMemory(dvd);
}

void LoadedDiscPresentation::titlesWithoutText(bool dvd, const QString& path, int16_t kind)
{
    const DataFolder& dataDir = m_place->folder;
    const PanelState& state = m_control.state();
    if (restoreStash(kind) == 0) {
        openTitleFile(dvd, path);
        return;
    }
    if (openMatchingTitleFile(dvd, path))
        return;
    // No lookup for a DVD or an MP3 disc, for an id looked up before, when lookups are
    // forbidden, or while there is no lookup to make.
    if (dvd || Check_Past_List(dataDir, ShownDiscId) != 0 || m_window.config().settings.NoWebSearch == 1
        || !sources.Web_search_CDDB || !askForLookup()) {
        readChangerMemory(dvd);
        return;
    }
    clearTrackList();
    const int16_t r = sources.Web_search_CDDB(*m_place, ShownDiscId, Toc, state.ShownMinTno, state.ShownMaxTno);
    // A lookup given up or without a result leaves the title file of this disc as it was.
    if (r == 0 || Check_DISC_File_ID(path, ShownDiscId) == 5)
        openTitleFile(dvd, path);
    else
        readChangerMemory(dvd);
}

bool LoadedDiscPresentation::openMatchingTitleFile(bool dvd, const QString& path)
{
    if (Check_DISC_File_ID(path, ShownDiscId) != 5)
        return false;
    clearTrackList();
    openTitleFile(dvd, path);
    return true;
}

int LoadedDiscPresentation::restoreStash(int16_t kind)
{
    QString error;
    const int restored = Restore_DISC_File(m_place->folder, ShownDiscId, discSignature(Toc, kind), &error);
    reportFileError(error);
    return restored;
}

bool LoadedDiscPresentation::askForLookup()
{
    if (m_window.config().settings.AlwaysWebSearch == 1)
        return true;
    const QString message = messageText(325) + QLatin1Char('\r') + messageText(326);
    const QString caption = messageText(324) + QString::number(ShownDiscId.value(1));
    return m_window.ui().Show_Info_Dialog(message, caption, 4) == 6;
}

void LoadedDiscPresentation::openTitleFile(bool dvd, const QString& path)
{
    if (m_control.lists().Open_Track_Title(path) == 255)
        readChangerMemory(dvd);
}

void LoadedDiscPresentation::readChangerMemory(bool dvd)
{
    Shared& shared = m_window.shared();
    LineClaim claim = LineClaim::ifFree(m_window.link(), LineClaim::Use::Audio);
    if (!claim)
        return;
    TitleRequest request;
    request.unit = m_place->unit;
    request.discNo = m_discNo;
    request.groupNo = dvd ? shared.status.CurTitleNo : int16_t(0);
    request.itemTotal = m_control.state().ShownMaxTno;
    // A file left behind by an earlier read must not stand in for this disc's titles.
    const ChangerTextFile file(changerTextPath());
    const QString& path = file.path();
    m_titlesRequestOk = m_titles.Read_Changer_Text_to_File(claim, request, path);
    claim.release();
    Open_Changer_Text_AUDIO(path);
}

void LoadedDiscPresentation::Open_Changer_Text_AUDIO(const QString& path)
{
    const auto text = ChangerTextFile::takeFile(path);
    if (!text)
        return;
    ControlTab& tab = m_control.tab();
    const PanelState& state = m_control.state();
    if (const auto artist = text->find(ChangerText::Kind::Artist))
        ControlTab::setText(tab.txtArtistAUDIO, *artist);
    // Every track the read gave, in track order, whatever tracks it left out.
    std::map<int, QByteArray> items;
    for (const auto& [t, title] : text->tracks(1))
        items.emplace(t, Bracket_Number(int16_t(t)) + title);
    // The changer keeps 20 track titles a disc; the tracks after them are named so.
    const int twentieth = state.ShownMinTno + 19;
    const int last = std::min<int>(state.ShownMaxTno, DiscTrackLists::HighestTrackNo);
    if (items.lower_bound(twentieth) != items.end() && state.ShownMaxTno - state.ShownMinTno + 1 > 20) {
        for (int k = twentieth + 1; k <= last; ++k)
            items.emplace(k, Bracket_Number(int16_t(k)) + "* CAN'T MEMORY *");
    }
    for (const auto& [t, item] : items)
        tab.cmbTTTL->addItem(item);
}

void LoadedDiscPresentation::Show_Disc_Kind_Picture(int16_t kind)
{
    QLabel* picture = m_control.tab().picCDTEXT;
    const QPixmap pixmap = discKindPicture(kind, picture->width());
    if (pixmap.isNull())
        picture->clear();
    else
        picture->setPixmap(pixmap);
    picture->show();
}

void LoadedDiscPresentation::writeDiscData(int16_t kind)
{
    const PanelState& state = m_control.state();
    QString error;
    if (!recordSlotDisc(m_place->folder, ShownDiscId, Toc, state.ShownMinTno, state.ShownMaxTno, kind, &error))
        reportFileError(error);
}

void LoadedDiscPresentation::selectPresentedDisc()
{
    PanelState& state = m_control.state();
    ControlTab& tab = m_control.tab();
    // Before any disc was presented there is none to point at (a tag "[  0]" is no disc).
    if (!isSlotNumber(state.ShownDiscNo))
        return;
    const int i = m_control.lists().Find_Disc_List_Index(state.ShownDiscNo, 0);
    state.CurDiscIndex = int16_t(i);
    state.SuppressListClick = true;
    tab.cmbDTTL->setListIndex(i);
    state.SuppressListClick = false;
    state.SelectedDiscNo = state.ShownDiscNo;
    ControlTab::setText(tab.txtDTTL, tab.cmbDTTL->text());
}

void LoadedDiscPresentation::clearTrackList()
{
    m_control.tab().cmbTTTL->clearItems();
}

void LoadedDiscPresentation::reportFileError(const QString& error)
{
    if (!error.isEmpty())
        m_window.ui().Show_Error_Dialog(error, programTitle(), 0);
}

} // namespace tarvex
