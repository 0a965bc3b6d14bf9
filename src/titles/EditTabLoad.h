#pragma once

#include "link/Shared.h"
#include "link/DiscTypes.h"
#include "platform/Timer.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace tarvex {

class CddbLookup;
class DiscReads;
class DiscText;
class EditTabModel;
class EditTabSources;
class EditTabWindow;
class TextEditTab;
class TitleReception;
struct Shared;

// The Edit tab's first visit, its disc number box and the load and reload of one disc: the
// changer's user-file byte and music type, the PC side from the best title source (the
// title file with this disc's id, a stash, a set-aside ".tmp", the disc's own text, a CDDB
// lookup), the changer side from the changer's title memory.
//
// Every road into a load or reload (the buttons, Enter in the box, the first visit, the
// CDDB menu) holds the same guard: nothing while FormBusy is set or while the serial line
// is owned or a wait runs below (the load waits for the line and would wait for itself);
// FormBusy and the disabled buttons keep a second one out while one runs.
class EditTabLoad
{
public:
    EditTabLoad(TextEditTab& tab, DiscReads& reads, TitleReception& titles, DiscText& text, CddbLookup& cddb);
    ~EditTabLoad();
    EditTabLoad(const EditTabLoad&) = delete;
    EditTabLoad& operator=(const EditTabLoad&) = delete;

    void Init_Text_Edit_Tab();

    void cmdLoad_Click();
    void cmdReload_Click();
    // The CDDB menu's roads (Submit Changes, New Disc Submit) run under the guard of the
    // Reload button: nothing while a load runs, the line is owned or a wait runs below.
    void guardedFromMenu(const std::function<void()>& action);
    // Submit Changes' step on the Edit tab for the disc last looked up (slot and id),
    // which the submission has just written into its title file: the loaded disc shows its
    // new titles; another disc is loaded through the load first (the save question for the
    // loaded disc's edits included), or a message says it can no longer be loaded and
    // nothing changes. The loaded disc never gets another disc's titles.
    void showSubmittedDisc(const DiscIdRecord& disc);
    // Before new titles of `disc` are written: when it is the loaded disc with unsaved
    // edits, the save question; false on Cancel (the edits stay on the tab).
    bool mayReplaceEdits(const DiscIdRecord& disc);
    // The program's data folder changed: the loaded disc is loaded again from the new folder
    // (the save question first, its save into the disc's own folder); nothing while a
    // sequence runs or the line is taken: it follows once they are free.
    void dataFolderChanged();
    void cmbTextDno_Click();
    // Key codes 13, 8, 46, 38, 40 as the box's key-down handler takes them.
    void cmbTextDno_KeyDown(int key);
    // True when the typed character is swallowed.
    bool cmbTextDno_KeyPress(QChar typed) const;
    // The user changed the box's text: a number Check_DNO_in_List accepts enables Load as a
    // chosen item does; any other leaves Load disabled and the status line says why.
    void cmbTextDno_Typed();

    // Load or reload the disc whose number stands in the box (unguarded: the roads guard).
    void Load_Disc_Text();
    void Reload_Disc_Text();

    // The changer's titles of EditDiscNo from a file of the title read into the changer
    // side, cut to 20 characters; the file is deleted. False when there was no file.
    bool Open_Changer_Text(const QString& path);
    void Clear_Text_Edit();

    // The exchange file of the changer's titles, "texttmp.txt" in the program folder.
    QString changerTextPath() const;

    // How long a load waits for the disc to become ready, and a reload for the changer to
    // leave a play mode.
    static constexpr int kDiscWaitMs = 60000;
    static constexpr int kPlayModeWaitMs = 60000;
    static constexpr int kFolderFollowMs = 200;

private:
    class KeyFilter;
    enum class Road { LoadButton, ReloadButton, Enter };

    Shared& shared();
    // Runs a load or reload with the guard of its road.
    void guarded(Road road, const std::function<void()>& action);
    // The box's text read as a number: 0 when it is empty or no number.
    int boxNumber() const;
    void selectLoadedItem();
    // The start of a load or reload of disc n: the loaded disc's values and fields emptied,
    // status line 900 + statusId.
    void startLoad(int n, int statusId);
    // The user-file byte and music-type code of disc n from the changer (0 offline or
    // after a failed read), shown in the list and the music type.
    void readChangerValues(int n, uint8_t& userFile, uint8_t& musicType);
    // The play request that loads disc n, with the labels that say so.
    bool requestDisc(int n, QString& savedCaption);
    // Waits up to a minute for the disc; false (and lbTextDNO back to savedCaption) when
    // it did not become ready.
    bool waitForDisc(const QString& savedCaption);
    // The disc id read and made; false when it failed.
    bool readDiscId(int n, TocTable& toc);
    // The PC side from the disc data file's block (the load's step with a disc data file).
    void loadFromDiscData(int n, TocTable& toc);
    int16_t lookUp(const TocTable& toc);
    // Opens the slot's title file when it exists, else an empty grid of the disc's range.
    void openTitleFile(int n, bool found);
    // The changer side from the changer's title memory; the model learns whether it was read.
    void readChangerTitles(int n);
    // Whether the disc data file still gives slot disc.value(1) the id of disc (or, without
    // one, whether the slot is the disc in the player, whose id the load reads).
    bool slotStillHolds(const DiscIdRecord& disc) const;
    void cannotLoad(int n);
    void finish();

    TextEditTab& m_tab;
    EditTabModel& m_model;
    EditTabWindow& m_window;
    DiscReads& m_reads;
    TitleReception& m_titles;
    DiscText& m_text;
    CddbLookup& m_cddb;
    KeyFilter* m_keyFilter = nullptr;
    // The place as the running load began: every request of the load asks its unit and its
    // files are written into its folder, also when the changer reports another unit
    // meanwhile. None before the first load.
    std::optional<DiscPlace> m_place;
    std::unique_ptr<EditTabSources> m_sources;
    // Tries the change of data folder again while a sequence holds the tab or the line.
    std::unique_ptr<Timer> m_folderFollow;
};

} // namespace tarvex
