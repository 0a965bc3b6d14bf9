#pragma once

#include "link/Shared.h"
#include "link/DiscTypes.h"
#include "link/LineClaim.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace tarvex {

class ChangerControlTab;
class DiscReads;
class PlaybackKeys;
class TabServices;
class TitleReception;

// The presentation of the disc in the player on the Control tab: its id read from the
// changer, its media kind picture, and its track list, artist and disc title from the
// first title source that works: the disc's own title file, a title file stashed under its
// id, the disc's own text, a CDDB lookup (an audio CD only), the changer's title memory.
class LoadedDiscPresentation
{
public:
    // The title sources built elsewhere. An empty one is not available: the presentation
    // goes on with the next source.
    struct Sources {
        // Read the disc's CD-TEXT or DVD text from the place's unit into its title file in
        // the place's folder and upload it there: 0 done, 255 not.
        std::function<int16_t(const DiscPlace& place, const DiscIdRecord& id, int16_t firstTrack, int16_t lastTrack,
                              int16_t kind)>
            CD_TEXT_load_Not_CDDB;
        std::function<int16_t(const DiscPlace& place, const DiscIdRecord& id, int16_t titles, int16_t kind)>
            DVD_TEXT_load_Not_CDDB;
        // 0 when titles were found and written to the disc's title file in the place's folder.
        std::function<int16_t(const DiscPlace& place, const DiscIdRecord& id, const TocTable& toc, int16_t first,
                              int16_t last)>
            Web_search_CDDB;
        // Forgets the answer of the last CDDB lookup (CddbDiscLoaded = 0).
        std::function<void()> clearCddbDiscLoaded;
        // Stops the number boxes' revert timer EnableTM.
        std::function<void()> stopEnableTM;
    };

    LoadedDiscPresentation(TabServices& window, ChangerControlTab& control, PlaybackKeys& keys, DiscReads& reads,
                           TitleReception& titles);

    void Show_Loaded_Disc();
    void Show_CD_Disc_Info() { present(false); }
    void Show_DVD_Disc_Info() { present(true); }
    // Fills the track list and the artist from a changer-memory file, then deletes it.
    void Open_Changer_Text_AUDIO(const QString& path);
    void Show_Disc_Kind_Picture(int16_t kind);

    Sources sources;

    DiscIdRecord ShownDiscId;
    TocTable Toc;
    int16_t ShownGroupCount = 0;

    // The changer-memory file in the program folder.
    QString changerTextPath() const;

private:
    void present(bool dvd);
    // The disc's text, a stash or a lookup, and the changer's memory when none gave titles.
    void titlesFromText(bool dvd, const QString& path, int16_t kind);
    void titlesWithoutText(bool dvd, const QString& path, int16_t kind);
    // Open_Track_Title, and the changer's memory when there is no file.
    void openTitleFile(bool dvd, const QString& path);
    // A read of the disc in an AUDIO bracket; false when it failed or the line was taken.
    bool audioBracket(const std::function<bool(const LineClaim& claim, int16_t unit)>& read);
    void readChangerMemory(bool dvd);
    // The disc's own title file when it carries the disc's id; false when it does not.
    bool openMatchingTitleFile(bool dvd, const QString& path);
    // The stash of the disc's id back as its title file: 0 when restored.
    int restoreStash(int16_t kind);
    bool askForLookup();
    // The slot's record: it holds the presented disc.
    void writeDiscData(int16_t kind);
    void selectPresentedDisc();
    void clearTrackList();
    // The last title request of a presentation went well (or none ran).
    bool m_titlesRequestOk = true;
    void reportFileError(const QString& error);

    TabServices& m_window;
    ChangerControlTab& m_control;
    PlaybackKeys& m_keys;
    DiscReads& m_reads;
    TitleReception& m_titles;
    int16_t m_discNo = 0;
    // The place as the presentation began: its reads ask its unit and the disc's files are
    // written into its folder, also when the changer reports another unit meanwhile.
    std::optional<DiscPlace> m_place;
};

} // namespace tarvex
