#pragma once

#include "link/Shared.h"
#include "link/DiscTypes.h"
#include "store/TitleFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tarvex {

class ChangerLink;
class LineClaim;
class TitleReception;
class Uploads;

// A disc title file built from the text a disc carries (CD-TEXT or DVD text), kept in
// memory while the changer sends it. It starts as the skeleton of a title file: the
// header, "Disc Title =", the track key and the capital "ARTIST =", which the first
// merged frame removes. Each text frame fills its place: the disc title, a track (or DVD
// title) by its item number, or the artist; a continued block adds to its title, the end
// mark fills the missing tracks with "* NO TITLE *". A frame out of the usual order
// (disc title, tracks ascending, artist) replaces only its own line, so nothing merged
// earlier is lost.
class DiscTextFile {
public:
    // MIN TNO and MAX TNO of an audio CD.
    static DiscTextFile cd(const DiscIdRecord& id, int firstTrack, int lastTrack);
    // MAX DIR, the number of DVD titles; the track key is "Title Title =".
    static DiscTextFile dvd(const DiscIdRecord& id, int titles);

    // A Text_Frame (FDh), whole and at least 13 bytes long. codeByte is the disc's media
    // kind: with its bit 80h every text byte is kept, without it a byte of 127 or more
    // becomes "?". Returns 255 for the end mark, else 0. A frame of a kind other than
    // 1, 2 or 3 changes nothing.
    int16_t Store_CD_TEXT_Frame(const QByteArray& frame, uint8_t codeByte, int16_t lastTrack);
    int16_t Store_DVD_TEXT_Frame(const QByteArray& frame, uint8_t codeByte, int16_t titles);

    // The file's bytes: CR LF after every line, control bytes turned into blanks.
    QByteArray content() const;
    // Whether every reader gets the text's titles back from content(); false with *error.
    bool readsBack(QString* error = nullptr) const;

private:
    DiscTitleFile titles() const;
    int16_t merge(const QByteArray& frame, uint8_t codeByte, int lastItem);
    // The track line of item, created (empty) with every line before it.
    QByteArray& trackLine(int item);

    DiscTitleFile head_; // the id, the slot number, the range or title count
    int firstItem_ = 1;
    bool merged_ = false;    // a frame has replaced the skeleton's "ARTIST ="
    bool artistKey_ = false; // "Artist =" stands after the tracks
    std::optional<QByteArray> discTitle_;
    std::vector<QByteArray> tracks_;
    std::optional<QByteArray> artist_;
};

// The disc text reads and the loaders that turn a disc's text into its title file.
//
// The reads run under the caller's held claim of the line for the disc of the id's slot
// number; the loaders take the line themselves, write the title file of the disc's slot in the
// data folder, upload it into an empty title memory of the changer and show it on the
// Control tab. An existing title file is stashed under its own disc id before it is
// replaced; a failed read or file step leaves it as it was.
class DiscText {
public:
    DiscText(ChangerLink& link, TitleReception& titles, Uploads& uploads, QString programFolder);

    // The disc's text into "tempcdt.txt" of the program folder. Returns its path when the
    // read ended normally or at the end mark (after the box 458/358); the empty text after
    // a failure (box 357/358, no "tempcdt.txt").
    QString Read_CD_TEXT(const LineClaim& claim, int16_t unit, const DiscIdRecord& id, int16_t firstTrack,
                         int16_t lastTrack, uint8_t codeByte);
    QString Read_DVD_TEXT(const LineClaim& claim, int16_t unit, const DiscIdRecord& id, int16_t titles,
                          uint8_t codeByte);

    // 0 done, 255 not done: no changer, no slot number in the id, a failed read or file
    // step. place: the unit and folder the calling sequence took as it began; the read,
    // the title file and the upload all go there. The loaders for Read ALL DISCS return
    // 255 without reading when AllReadContinue was cleared while they waited.
    int16_t CD_TEXT_load_Not_CDDB(const DiscPlace& place, const DiscIdRecord& id, int16_t firstTrack,
                                  int16_t lastTrack, uint8_t codeByte);
    int16_t DVD_TEXT_load_Not_CDDB(const DiscPlace& place, const DiscIdRecord& id, int16_t titles, uint8_t codeByte);
    int16_t CD_TEXT_load_Not_CDDB_IN_ALL(const DiscPlace& place, const DiscIdRecord& id, int16_t firstTrack,
                                         int16_t lastTrack, uint8_t codeByte);
    int16_t DVD_TEXT_load_Not_CDDB_IN_ALL(const DiscPlace& place, const DiscIdRecord& id, int16_t titles,
                                          uint8_t codeByte);

    // Filled by the title store: sets the title file at path (in the place's folder) aside
    // under its disc id, `id` being the disc whose text replaces it; true when there was
    // none or it is safely set aside. Without it an existing title file is never replaced.
    std::function<bool(const DiscPlace& place, const QString& path, const DiscIdRecord& id)> Stash_DISC_File;
    // Filled by the title store: the disc's title file now holds its newest titles, so its
    // older kept ones give way.
    std::function<void(const DiscPlace& place, const DiscIdRecord& id)> titleFileWritten;
    // Filled by the Control tab: shows the title file's titles in its lists.
    std::function<void(const QString& path)> Open_Track_Title;

    // How long the changer may take for each next frame.
    static constexpr int CdNextFrameMs = 10000;
    static constexpr int DvdNextFrameMs = 5000;

    QString textFilePath() const;

private:
    struct Request {
        bool dvd;
        bool inAll;
        int16_t items; // last track, or the number of DVD titles
        const DiscPlace& place;
    };
    void aimAt(int16_t unit, const DiscIdRecord& id, int16_t group);
    QString readText(DiscTextFile file, bool dvd, int16_t items, uint8_t codeByte);
    void Read_CD_TEXT_Error();
    int16_t load(const DiscIdRecord& id, int16_t firstTrack, const Request& r, uint8_t codeByte);
    bool waitForFreeLine();
    bool replaceTitleFile(const QString& textPath, const QString& titlePath, const DiscPlace& place,
                          const DiscIdRecord& id);

    ChangerLink& link_;
    TitleReception& titles_;
    Uploads& uploads_;
    QString programFolder_;
};

} // namespace tarvex
