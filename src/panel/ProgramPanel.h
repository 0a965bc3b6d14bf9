#pragma once

#include "link/Shared.h"
#include "panel/PanelList.h"
#include "panel/ProgramPanelWidget.h"
#include "platform/Timer.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>


namespace tarvex {

class ChangerLink;
class ControlTab;
class DiscReads;
class TabPanels;
class TitleReception;
class Uploads;
struct Shared;

// The program panel's behaviour (its widgets are ProgramPanelWidget, laid over the Control
// tab): the discs that can be programmed, the
// tracks of the disc chosen there and the program steps (at most 32), with ADD, DEL,
// ALL DEL, SET (the steps into "temppgm.txt" and to the changer) and CLEAR (no program).
//
// Its changer requests run under AUDIO claims of the line. A handler that needs the serial line drops
// its action when the line is owned or a wait runs below it; the user presses again.
class ProgramPanel
{
public:
    ProgramPanel(TabPanels& window, ControlTab& tab, DiscReads& reads, TitleReception& titles, Uploads& uploads);
    ~ProgramPanel();
    ProgramPanel(const ProgramPanel&) = delete;
    ProgramPanel& operator=(const ProgramPanel&) = delete;

    // ---- Widgets ------------------------------------------------------------------------

    // The panel with its lists and buttons.
    QPointer<ProgramPanelWidget> picPgmSetting;

    // Keeps the controls' enabled states while the panel is open.
    Timer tmcheck;

    // ---- Panel state ----------------------------------------------------------------------

    // The disc whose tracks the track list shows.
    int16_t PgsDiscNo = 0;
    int16_t PgsGroupCount = 0;
    int16_t PgsMinTno = 0;
    int16_t PgsMaxTno = 0;
    // The track list is being rebuilt.
    bool PgsLoading = false;

    // ---- The panel (opening, lists, closing) -----------------------------------------------

    void cmdPGMPlay_Click();
    void cmdPGSQuit_Click();
    void lstPGSDNO_Click();
    void tmcheck_Timer();
    void cmdPGMPlay_LostFocus();
    void cmdPGSQuit_LostFocus();

    void Open_Program_Setting();
    void Close_Program_Setting();
    void Create_PGS_Track_List();
    void Open_DISC_File_PGS(const QString& path);
    void Open_Changer_Text_PGS(const QString& path);

    // ---- Steps, SET and CLEAR ---------------------------------------------------------

    void cmdPGSADD_Click();
    void cmdPGSDEL_Click();
    void cmdPGSDELALL_Click();
    void cmdPGSSET_Click();
    void cmdPGSClear_Click();
    void lstPGSTNO_DblClick();
    void lstPGSPGM_DblClick();
    // A track dropped on the step list, a step dropped on the track list.
    void lstPGSPGM_OLEDragDrop(const QByteArray& text);
    void lstPGSTNO_OLEDragDrop(const QByteArray& text);

    void Add_PGS_List(const QByteArray& discField, const QByteArray& groupField, const QByteArray& trackField);
    void Renumber_PGS_List();
    // The permission and the upload for the place's unit, the program from its folder.
    void Send_PGM_to_changer(const DiscPlace& place, int16_t& result);

    // Whether a field is a number right-aligned in three columns between brackets; only
    // such fields make a step ("[ALL]" and foreign text do not).
    static bool isNumberField(const QByteArray& field);
    // "P-01" to "P-32".
    static QByteArray stepTag(int n);
    // The most tracks a list is filled with, whatever a file or the changer says.
    static constexpr int MaxTrackItems = 999;

private:
    ProgramPanelWidget& ui() const { return *picPgmSetting; }
    bool stopped() const;
    // The first 5 characters of an item: its bracketed number or "[ALL]".
    static QByteArray field(const QByteArray& item) { return item.left(5); }
    // The text of an item from its 7th character on.
    static QByteArray titleOf(const QByteArray& item) { return item.mid(6); }
    static int16_t discNumberOf(const QByteArray& item);
    void selectQuietly(PanelList* list, int index);
    QString dataDir() const;

    TabPanels& m_window;
    ChangerLink& m_link;
    Shared& m_shared;
    ControlTab& m_tab;
    DiscReads& m_reads;
    TitleReception& m_titles;
    Uploads& m_uploads;
    // The set-up runs (with its changer requests): a second press starts no second one.
    bool m_opening = false;
    QObject m_receiver;
};

} // namespace tarvex
