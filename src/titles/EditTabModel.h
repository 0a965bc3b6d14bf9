#pragma once

#include "link/DiscTypes.h"
#include "link/Shared.h"
#include "store/DiscDataFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace tarvex {

struct ChangerText;

// The disc loaded on the Edit tab and what the tab knows of it, without widgets: its
// number, id, kind, track range and load state, its texts on the PC side and the changer
// side, whether they were changed, and whether the changer side holds the changer's
// titles. The load and reload start and end a disc here and write its texts into it;
// every other road (Submit Changes, New Disc Submit, Copy, Save) reads and writes the disc
// here. The widgets show the model and hand the user's edits to it.
class EditTabModel
{
public:
    // The disc loaded, 0 before the first load. Only a load or reload changes it.
    int16_t EditDiscNo = 0;
    // 0 while a load runs (and before the first), 255 once one has completed; only then
    // do edits count as changes.
    int16_t EditLoadState = 0;
    // The media kind byte of the loaded disc, 0 while it has not been read.
    int16_t EditDiscKind = 0;
    // The grid's first and last track number.
    int16_t EditMinTno = 1;
    int16_t EditMaxTno = 1;
    DiscIdRecord EditDiscId;
    // What tells the loaded disc from another of its id: its table's signature (empty when
    // not known, or for a disc told by its id alone).
    QByteArray EditDiscSig;
    // Edits that were neither saved nor dropped.
    bool TextChanged = false;

    // Whether the changer side holds what the changer's title memory holds: the load's read
    // of the changer's titles ended well. After a failed read the side is empty, and a save
    // uploading it would erase the disc's titles in the changer.
    bool changerSideRead = false;
    // Whether the user filled the changer side since the load (typed or Copy).
    bool changerSideFilled = false;
    // The tracks whose changer title the load's read gave.
    std::set<int> changerTracksRead;

    // Whether the user-file byte and the music type are the changer's (their reads ended
    // well) or what the user set on the tab. A save writes and sends only known values: a
    // failed read leaves 0 in the model, and writing it would erase the changer's value.
    bool userFileKnown = false;
    bool musicTypeKnown = false;

    // The disc data file as it stood when slotAtLoad was taken from it: while it stands so,
    // the slot still holds that disc, and a save needs no read of the file to know it.
    DiscDataSeen slotSeen;

    // The id the disc data file gave the slot when the load ended (all 0 for none): for a
    // disc whose id was not read, what the slot must still hold for a save to write it.
    DiscIdRecord slotAtLoad;
    QByteArray slotAtLoadSig;
    // Where the loaded disc lives: the unit, data folder and slot its load took. Its saves
    // write into that folder and send only to that unit. None before the first load.
    std::optional<DiscPlace> place;

    // Runs when TextChanged changes (the Save button follows it).
    std::function<void(bool)> onChangedMark;

    // The disc's texts: the PC side (the title file) and the changer side (the changer's
    // title memory), the track titles by grid row, the user-file byte and the music-type
    // code a save writes and sends. The widgets show them and hand every edit back.
    enum class Side { Pc, Changer };
    struct DiscTexts {
        QString discTitle;
        QString artist;
    };
    struct TrackRow {
        QByteArray trackNo;
        QByteArray pc;
        QByteArray changer;
        QByteArray& title(Side s) { return s == Side::Pc ? pc : changer; }
        const QByteArray& title(Side s) const { return s == Side::Pc ? pc : changer; }
    };
    DiscTexts pc;
    DiscTexts changer;
    // Grid row r (from 1) at r - 1.
    std::vector<TrackRow> trackRows;
    uint8_t userFile = 0;
    int musicType = 0;
    // The rows hold the titles of a DVD's title file, so they are saved in its layout.
    bool dvdTitles = false;

    DiscTexts& texts(Side s) { return s == Side::Pc ? pc : changer; }
    const DiscTexts& texts(Side s) const { return s == Side::Pc ? pc : changer; }
    int trackRowCount() const { return int(trackRows.size()); }
    // The track number of the first row, 0 without rows.
    int16_t firstRowTrackNo() const;

    // A road's writes, each shown at once through onShow. A row the grid lacks is left out.
    enum class Field { DiscTitle, Artist, TrackTitle, UserFile, MusicType };
    void setDiscTitle(Side s, const QString& text);
    void setArtist(Side s, const QString& text);
    void setTrackTitle(Side s, int row, const QByteArray& text);
    // Rows 1, 2, ... of side s from titles, shown as one change (onShow with row 0).
    void setTrackTitles(Side s, const std::vector<QByteArray>& titles);
    void setUserFile(uint8_t byte);
    // A code as read from the changer; the model keeps the code its entry saves.
    void setMusicType(int code);
    // Both sides' titles, the user-file byte and the music type emptied (rows stay).
    void clearTexts();
    std::function<void(Field, Side, int row)> onShow;

    // The music-type code saved and sent for a list position (0 for entry 0 and none),
    // and the position shown for a code read (entry 0 for a code without an entry).
    static int musicTypeCode(int index) { return index <= 0 ? 0 : index + 1; }
    static int musicTypeIndex(int code) { return code <= 0 || code > kMusicTypeCount ? 0 : code - 1; }
    static constexpr int kMusicTypeCount = 28;

    // A load or reload of disc n starts: nothing of the disc loaded before stays.
    void startLoad(int n);
    // The load has ended and edits count from now on.
    void finishLoad() { EditLoadState = 255; }
    bool loaded() const { return EditLoadState == 255; }

    // Set_Text_Changed: marks the titles changed once a load has completed; false when it
    // did not (a load's own writes).
    bool markChanged();
    // An edit of the changer side by the user (typed, pasted, Copy).
    void changerSideEdited();
    void clearChanged();

    // Whether a save sends the changer side: only when it holds the changer's titles or
    // what the user put there, never the empty side of a failed read.
    bool uploadsChangerSide() const { return changerSideRead || changerSideFilled; }
    // Whether the disc's id is known (values 2 to 5 not all zero).
    bool hasDiscId() const;

    // The changer side of disc n from a changer-text file: disc title and artist of this
    // disc, every track title from track 1 in track order, each cut to what the title
    // memory holds.
    struct ChangerSide {
        std::optional<QByteArray> discTitle;
        std::optional<QByteArray> artist;
        std::vector<std::pair<int, QByteArray>> tracks;
    };
    static ChangerSide changerSide(const ChangerText& text, int discNo);
    // The changer side of the loaded disc from a changer-text file: what it holds of this
    // disc goes in, each track title into the row of its track number (none without a row).
    void fillChangerSide(const ChangerText& text);
    // The changer side's track titles by row, each cut to `cut` characters, as a save
    // sends them: none for a track the read did not give whose cell is still empty, so the
    // save never writes over the changer's memory a title the user did not type.
    std::vector<std::optional<QByteArray>> changerTrackTitles(int cut) const;

    // What Submit Changes does with the disc last looked up (slot and id): show its new
    // titles when it is the disc loaded, load it first when another disc is loaded.
    enum class SubmitRoad { ShowLoaded, LoadOther };
    SubmitRoad submitRoad(const DiscIdRecord& lookedUp) const;
    // The same disc: the slot and the id agree.
    bool isLoaded(const DiscIdRecord& disc) const;

    // What the changer's title memory holds of a title.
    static constexpr int kMemoryTitleLength = 20;
};

} // namespace tarvex
