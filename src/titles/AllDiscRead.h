#pragma once

#include "link/Shared.h"
#include "frame/Boxes.h"
#include "titles/AllReadPanel.h"
#include "link/DiscTypes.h"
#include "link/LineClaim.h"
#include "store/DiscDataFile.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tarvex {

class CddbLookup;
class DiscListFile;
class DiscReads;
class DiscText;
class EditTabWindow;

// The item of the disc check list for an item of the Control tab's hidden list cmbDTNS
// (the title, "_@_", the bracketed number, the kind group): the number in three columns,
// one blank, the title ("  7 Blue"). An item without "_@_" gives its bare number.
QByteArray allReadOnlineItem(const QByteArray& hiddenItem);
// The items without a changer, one for each block of the data folder's disc data file in
// file order: the number in three digits, then the disc title of its title file and one
// blank ("007Blue "), or " * NO TITLE *". Only slot numbers are listed.
std::vector<QByteArray> allReadOfflineItems(const DataFolder& dataDir);
// The disc number in the first three characters of an item; nullopt when they hold none.
std::optional<int> allReadItemDiscNo(const QByteArray& item);

// Read ALL DISCS: for every disc ticked in the panel the changer loads it, its id, table
// of contents, track range, user-file byte and music type are read into its block of the
// disc data file, and its own CD-TEXT or DVD text into its title file; then the audio CDs
// without text are looked up in the CDDB database. The run shows the progress box with
// Cancel; Cancel or a change of the changer's mode ends it before its next step. Every run
// ends by asking the idle tick to read the disc list again.
class AllDiscRead
{
public:
    // What the run needs of the Control tab.
    struct Needs {
        // The items of the hidden list cmbDTNS, in slot order.
        std::function<std::vector<QByteArray>()> cmbDTNS;
        // The list index of the disc list cmbDTTL.
        std::function<int()> cmbDTTLIndex;
        // Makes the Control tab present the disc in the player afresh (ShownDiscNo =
        // CurDiscNo + 1).
        std::function<void()> presentAgain;
    };

    AllDiscRead(EditTabWindow& window, DiscReads& reads, DiscText& text, CddbLookup& lookup, DiscListFile& discList,
                Needs needs);
    ~AllDiscRead();
    AllDiscRead(const AllDiscRead&) = delete;
    AllDiscRead& operator=(const AllDiscRead&) = delete;

    // Fills the panel's list and shows the panel (only with the disc list read, or offline).
    void mnuAllRead_Click();
    void Show_AllRead_Panel();
    void cmdAllGo_Click();
    void cmdAllStop_Click();
    void cmdAllClear_Click();

    // The run for the ticked discs of the panel's list.
    void Execute_ALL_DISC_READ();
    // The CDDB stage of the run for these discs (those the run has read; offline, every
    // ticked disc): the audio CDs among them by their disc data blocks, those without text
    // looked up one after the other.
    // place: the unit and folder of the run (its lookups write and upload there).
    void Web_search_ALL_DISC(const DiscPlace& place, const std::vector<int>& discs);

    AllReadPanel* picAllRead() const { return m_panel; }
    // The discs ticked in the panel's list, in list order.
    std::vector<int> tickedDiscs() const;

    // The disc readers' wait for a loaded disc: three periods of tmTocOK.
    static constexpr int TocWaitMs = 60000;
    static constexpr int TocWaitPeriods = 3;
    // The longest wait for the changer's own report to end before a request takes the line.
    static constexpr int LineWaitMs = 10000;

private:
    // Loads disc n and reads it; a failed step skips the disc, a cleared AllReadContinue
    // leaves it before its next step. True when its block was written.
    bool readDisc(int n);
    // Up to three periods of tmTocOK for disc n to be reported ready; false on a time-out
    // or when the run was stopped.
    bool waitForDisc(int n);
    // One request of the run under its READ claim of the line; false when it failed or
    // the line did not come free in time.
    bool request(const std::function<bool(const LineClaim&)>& exchange);
    bool waitForLine();
    void setMenus(bool enabled);
    void removeWorkFiles() const;

    EditTabWindow& m_window;
    DiscReads& m_reads;
    DiscText& m_text;
    CddbLookup& m_lookup;
    DiscListFile& m_discList;
    Needs m_needs;
    QPointer<AllReadPanel> m_panel;
    Boxes::ProgressId m_progress = 0;
    // The unit and data folder the run took as it began: every request of the run asks
    // that unit and every file of it is written there, whatever unit the changer reports
    // meanwhile. Set while a run goes on.
    std::optional<DiscPlace> m_place;
    // The run stopped on a disc data file it could not write; that box said all.
    bool m_writeFailed = false;
    // The run's block writes, one after another into the disc data file it keeps.
    DiscDataRewriter m_discData;
};

} // namespace tarvex
