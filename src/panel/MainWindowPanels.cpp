/*
 * Builds the main window's panel objects and wires them together. The initializer list gives each
 * object references to the link, the window and the objects it uses. The constructor body then
 * registers the two tabs with the window and fills each std::function hook with a lambda that
 * captures this, so calls from one panel to another go through these members. The destructor
 * unhooks the TM232c tick, clears the CDDB menu and takes the tab pointers back from the window,
 * so that the window no longer calls into the panels.
 */
#include "panel/MainWindowPanels.h"

#include <QFileInfo>

#include "frame/Configuration.h"
#include "frame/FrmOrn.h"
#include "titles/EditTabChanges.h"
#include "titles/SlotCheck.h"
#include "titles/TitleFiles.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <algorithm>

namespace tarvex {

MainWindowPanels::MainWindowPanels(frmOrn& window)
    : m_window(window),
      m_titleReception(window.link()),
      m_discReads(window.link()),
      m_discList(window.shared(), changerDiscListReads(window.link(), m_titleReception, m_discReads)),
      m_editTab(window),
      m_controlTab(window),
      m_idleTick(window, m_discList, *m_editTab.cmbTextDno(), m_controlTab),
      m_keys(window.link(), m_controlTab.tab(), window.tmContinue_disable, keysHooks(window)),
      m_uploads(window.link(), m_titleReception),
      m_discText(window.link(), m_titleReception, m_uploads, window.config().programFolder()),
      m_program(window, m_controlTab.tab(), m_discReads, m_titleReception, m_uploads),
      m_statusDisplay(window, m_controlTab, m_discReads),
      m_presentation(window, m_controlTab, m_keys, m_discReads, m_titleReception),
      m_choice(window.link(), m_controlTab.tab(), m_controlTab.state(), choiceHooks()),
      m_cddbDialogs(window.link().platform(), &window),
      m_cddbLookup(window.shared(), window.ui(), window.CddbControl(), m_cddbDialogs,
                   [this](const DiscPlace& place, const QString& path) {
                       // The CDDB lookup sends a disc's title file to the changer through the same
                       // uploads object that the other panels use.
                       m_uploads.Send_DISC_File_to_changer(place, path);
                   }),
      m_cddbMenu(*window.mnuCDDB2(), m_cddbLookup, cddbMenuNeeds()),
      m_ufnEditor(window, m_uploads, m_editTab.cmdUFEdit()),
      m_editLoad(m_editTab, m_discReads, m_titleReception, m_discText, m_cddbLookup),
      m_allDiscRead(window, m_discReads, m_discText, m_cddbLookup, m_discList, allDiscReadNeeds())
{
    // The window only holds pointers to the tabs, and the destructor sets them back to nullptr.
    window.setEditTab(&m_editTab);
    window.setControlTab(&m_controlTab);
    // The idle tick refreshes nothing until this hook is set. The value it returns, whether there
    // is more to draw, decides whether the tick keeps running.
    m_idleTick.Refresh_Status_Display = [this] { return m_statusDisplay.Refresh_Status_Display(); };
    m_controlTab.Reset_Status_Cache = [this] { m_statusDisplay.Reset_Status_Cache(); };
    m_controlTab.Show_Current_Disc_No = [this] { m_statusDisplay.Show_Current_Disc_No(); };
    m_controlTab.Show_Current_Track_No = [this] { m_statusDisplay.Show_Current_Track_No(); };
    m_statusDisplay.Show_Loaded_Disc = [this] { m_presentation.Show_Loaded_Disc(); };
    // From here on every TM232c tick runs the idle tick, until the destructor empties the hook.
    window.link().TM232c.onTick = [this] { m_idleTick.TM232c_Timer(); };
    m_presentation.sources.stopEnableTM = [this] { m_choice.EnableTM.stop(); };
    m_editTab.Open_Track_Title = [this](const QString& path) { return m_controlTab.lists().Open_Track_Title(path); };
    m_statusDisplay.showEditDiscNo = [this](const QString& n) { m_editTab.lbTextDNO()->setText(n); };
    m_editTab.ufEditShown = [this] { return m_ufnEditor.picUFEdit()->isVisible(); };
    m_ufnEditor.setUserFileList(m_editTab.lstTextUFile());
    m_ufnEditor.musicTypeIndex = [this] { return EditTabModel::musicTypeIndex(m_editTab.model().musicType); };
    m_ufnEditor.UFListindex_byte = [this] { return m_editTab.model().userFile; };
    m_editTab.changes().uploads = &m_uploads;
    // The user-file editor's first box is offered only while PANEL_UFEDIT_OPEN is set and the
    // panel is enabled; otherwise nullptr.
    m_editTab.changes().ufEditFirstBox = [this]() -> QWidget* {
        QWidget* panel = m_ufnEditor.picUFEdit();
        return (m_window.shared().PanelFlags & PANEL_UFEDIT_OPEN) && panel->isEnabled() ? m_ufnEditor.Text1(1) : nullptr;
    };

    // The stash lies in the folder the loading sequence took. The slot's file of the disc
    // read is kept as that disc's, told by the table its slot record keeps.
    const auto slotSig = [](const DiscPlace& place, const DiscIdRecord& id) {
        // Gives the signature of the slot's record only when the slot holds a disc with this id,
        // and an empty QByteArray otherwise.
        const SlotHolder holder = slotHolder(place.folder, id.value(1));
        return holder.state == SlotHolder::State::Disc && sameDisc(holder.id, {}, id, {}) ? holder.sig : QByteArray();
    };
    // The stash goes into the place's folder and is tagged with the slot signature.
    m_discText.Stash_DISC_File = [slotSig](const DiscPlace& place, const QString& path, const DiscIdRecord& id) {
        return Stash_DISC_File(place.folder, path, id, slotSig(place, id));
    };
    m_discText.titleFileWritten = [slotSig](const DiscPlace& place, const DiscIdRecord& id) {
        // Once a title file is written, the stashes of the same id in that folder are superseded,
        // using that slot's signature.
        supersedeStashes(place.folder, id, slotSig(place, id));
    };
    m_discText.Open_Track_Title = [this](const QString& path) { m_controlTab.lists().Open_Track_Title(path); };

    LoadedDiscPresentation::Sources& sources = m_presentation.sources;
    sources.CD_TEXT_load_Not_CDDB = [this](const DiscPlace& place, const DiscIdRecord& id, int16_t first,
                                           int16_t last, int16_t kind) {
        // The kind is narrowed to its low 8 bits for the disc-text reader.
        return m_discText.CD_TEXT_load_Not_CDDB(place, id, first, last, uint8_t(kind));
    };
    sources.DVD_TEXT_load_Not_CDDB = [this](const DiscPlace& place, const DiscIdRecord& id, int16_t titles,
                                            int16_t kind) {
        return m_discText.DVD_TEXT_load_Not_CDDB(place, id, titles, uint8_t(kind));
    };
    sources.Web_search_CDDB = [this](const DiscPlace& place, const DiscIdRecord& id, const TocTable& toc,
                                     int16_t first, int16_t last) {
        return int16_t(m_cddbLookup.Web_search_CDDB(place, id, toc, first, last));
    };
    // The presentation calls this before presenting an audio disc. It is never called for a DVD.
    sources.clearCddbDiscLoaded = [this] { m_window.shared().CddbDiscLoaded = 0; };
}

CddbMenu::Needs MainWindowPanels::cddbMenuNeeds()
{
    CddbMenu::Needs needs;
    // The Edit tab's load object is made after the menu; these run only on a menu action.
    needs.guarded = [this](const std::function<void()>& action) { m_editLoad.guardedFromMenu(action); };
    needs.showSubmittedDisc = [this](const DiscIdRecord& disc) { m_editLoad.showSubmittedDisc(disc); };
    needs.mayReplaceEdits = [this](const DiscIdRecord& disc) { return m_editLoad.mayReplaceEdits(disc); };
    needs.Show_Loaded_Disc = [this] { m_presentation.Show_Loaded_Disc(); };
    needs.Reload_Disc_Text = [this] { m_editLoad.Reload_Disc_Text(); };
    // URLs from the CDDB menu are opened through the window.
    needs.openUrl = [this](const QUrl& url) { m_window.openDocument(url); };
    return needs;
}

AllDiscRead::Needs MainWindowPanels::allDiscReadNeeds()
{
    AllDiscRead::Needs needs;
    // The items are read when the hook is called, so the all-disc read sees the list as it is at
    // that moment.
    needs.cmbDTNS = [this] { return m_controlTab.tab().cmbDTNS.items(); };
    needs.cmbDTTLIndex = [this] { return m_controlTab.cmbDTTL()->listIndex(); };
    needs.presentAgain = [this] {
        // One more than the reported disc, so the shown number no longer matches the current disc:
        // with disc 5 reported it becomes 6.
        m_controlTab.state().ShownDiscNo = int16_t(m_window.shared().status.CurDiscNo + 1);
    };
    return needs;
}

PlaybackKeys::Hooks MainWindowPanels::keysHooks(frmOrn& window)
{
    PlaybackKeys::Hooks hooks;
    // The hooks capture the window by reference, so it must outlive the keys. The keys lock the
    // window's main content through picOrn.
    hooks.setMainContentEnabled = [&window](bool enabled) { window.picOrn()->setEnabled(enabled); };
    hooks.tm_display_Timer = [&window] { window.tm_display_Timer(); };
    return hooks;
}

DiscTrackChoice::Hooks MainWindowPanels::choiceHooks()
{
    DiscTrackChoice::Hooks hooks;
    hooks.Access_inhibit = [this](int16_t interval) { m_keys.Access_inhibit(interval); };
    hooks.Show_Current_Disc_No = [this] { m_statusDisplay.Show_Current_Disc_No(); };
    hooks.Show_Current_Track_No = [this] { m_statusDisplay.Show_Current_Track_No(); };
    // The status display's hook is filled only in the constructor body, and this check covers
    // calls made before that.
    hooks.showEditDiscNo = [this](const QString& n) {
        if (m_statusDisplay.showEditDiscNo)
            m_statusDisplay.showEditDiscNo(n);
    };
    return hooks;
}

MainWindowPanels::~MainWindowPanels()
{
    // The timer can no longer reach the idle tick once the panels are destroyed.
    m_window.link().TM232c.onTick = nullptr;
    // The menu's items call into the CDDB menu, which goes with these panels.
    delete m_cddbMenu.mnuURL;
    // Removes the items that are left, which would otherwise call into the CDDB menu after it is
    // gone.
    m_window.mnuCDDB2()->clear();
    // The window goes back to having no tabs, as before the panels were made.
    m_window.setEditTab(nullptr);
    m_window.setControlTab(nullptr);
}

} // namespace tarvex
