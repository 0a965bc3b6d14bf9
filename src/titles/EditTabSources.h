#pragma once

#include "link/Shared.h"
#include "link/DiscTypes.h"
#include "store/TitleFile.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace tarvex {

class EditTabModel;
class LinkUi;
struct ConfigSettings;

// The PC side's sources of a load with a disc data file, without widgets: the disc's block
// (id, range, kind), then the slot's title file when it carries the disc's id, a stash of
// the disc's titles, the slot's set-aside ".tmp" file, or a lookup. Whatever a source gives
// ends in the slot's title file; another disc's titles there go to their own stash first.
// Questions and file errors go to the boxes of ui.
class EditTabSources
{
public:
    EditTabSources(EditTabModel& model, const std::optional<DiscPlace>& place, const ConfigSettings& settings, LinkUi& ui);

    // The lookup of the loaded disc (id, table and range from the model); a test records it.
    std::function<int16_t(const TocTable& toc)> lookUp;
    // The reads of the disc's own text (CD-TEXT, DVD text) into its title file.
    std::function<int16_t()> cdText;
    std::function<int16_t()> dvdText;

    // The block of disc n into the model and toc, then the sources. False when the disc data
    // file has no block for it (told; the model keeps the range 1 to 1).
    bool fromDiscData(int n, TocTable& toc);
    // The slot's title file as fromDiscData read it to check its id, when it carries the
    // disc's and nothing was written after: the open that follows at once takes it from here.
    std::optional<TitleFileParse> titleFileRead;
    // Without a disc data file, for the disc in the player whose id was just read: a stash
    // of its titles, else its own text or a lookup; then its block is written. True when a
    // source answered (the slot's title file is then the one to open).
    bool forThePlayersDisc(int n, const TocTable& toc, int userFile, int musicType);
    // A reload: the block written anew, then the set-aside file, else the disc's own text
    // or a lookup, keeping a title file with this id (an MP3 disc's file is kept as it is).
    bool forAReload(int n, const TocTable& toc, int userFile, int musicType);

    // The source of a disc in the player without a title file of its own: its CD-TEXT or
    // DVD text, else for an audio CD a lookup (as the settings say, or asked); `kept` (the
    // answer of the title file there) where neither runs, and for an MP3 disc with mp3Kept.
    int16_t textOrLookup(const TocTable& toc, int16_t kept, bool mp3Kept);

    bool askForLookup();
    // The slot's title file of another disc goes to the stash under that disc's id, so that
    // neither a source nor a save writes over it and it is never shown as this disc's.
    // False, the reason shown, when it stays.
    bool stashOtherDiscTitles(int n);
    // The slot's set-aside file: turned into the slot's title file while the slot still
    // holds the disc it was written for (the loaded one, or for a disc without an id a slot
    // that was `before` the load still unknown); else kept for its own disc, a box naming a
    // kept file. A set-aside file written before they remembered their slot is converted
    // only when `legacy` allows (no title file in the slot). True when converted.
    bool takeSetAside(int n, bool slotUnknownBefore, bool legacy);
    void writeDiscData(const TocTable& toc, int userFile, int musicType);
    void showFileError(const QString& error);

private:
    int16_t look(const TocTable& toc) { return lookUp ? lookUp(toc) : int16_t(255); }

    EditTabModel& m_model;
    // The running load's place: its files are read and written in its folder.
    const std::optional<DiscPlace>& m_place;
    const DataFolder& folder() const { return m_place->folder; }
    const QByteArray& sig() const;
    const ConfigSettings& m_settings;
    LinkUi& m_ui;
};

} // namespace tarvex
