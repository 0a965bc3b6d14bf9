/*
 * Reads a disc's CD or DVD text from the changer and turns it into that disc's title file.
 * DiscTextFile gathers the text frames in memory, merging each one into the disc title, a track or
 * title line, or the artist, and later renders them as a title file. DiscText aims the shared
 * frame parameters at the disc and receives the stream inside an exchange scope. It writes the
 * temporary text file only when the gathered text reads back as built. The loaders wait for the
 * line, take a read claim, run the read, then replace the slot's title file, send it to the
 * changer and call the optional hooks.
 */
#include "link/DiscText.h"

#include "link/ChangerLink.h"
#include "link/TitleReception.h"
#include "link/Uploads.h"
#include "platform/AtomicFile.h"
#include "platform/LineFile.h"
#include "platform/Messages.h"
#include "platform/SharedProcs.h"
#include "store/TitleFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tarvex {

namespace {

// When this bit is set in codeByte, text bytes of 127 and above are kept; when it is clear, each
// such byte becomes '?'.
constexpr uint8_t TextBit = 0x80;
// The merge takes the item from one byte.
constexpr int MaxItem = 255;
// This file sits in the program folder and exists only between a successful read and
// replaceTitleFile, which removes it.
constexpr char TextFileName[] = "tempcdt.txt";

// The header of the title file in the making, numbers plain as the disc-text readers write them.
DiscTitleFile headerOf(const DiscIdRecord& id, bool dvd, int first, int last)
{
    DiscTitleFile file;
    file.discId = discIdTextLower(id);
    file.discNo = id.value(1);
    file.dvd = dvd;
    file.minTno = first;
    file.maxTno = last;
    // The title count equals the last number: a DVD with 12 titles gets min 1, max 12 and count
    // 12.
    file.titleCount = last;
    return file;
}

} // namespace

// ---- The title file in the making ------------------------------------------------------

DiscTextFile DiscTextFile::cd(const DiscIdRecord& id, int firstTrack, int lastTrack)
{
    DiscTextFile f;
    f.head_ = headerOf(id, false, firstTrack, lastTrack);
    // Tracks below 1 never get a line, so a firstTrack of 0 starts the lines at track 1.
    f.firstItem_ = std::max(firstTrack, 1);
    return f;
}

DiscTextFile DiscTextFile::dvd(const DiscIdRecord& id, int titles)
{
    DiscTextFile f;
    f.head_ = headerOf(id, true, 1, titles);
    f.firstItem_ = 1;
    return f;
}

int16_t DiscTextFile::Store_CD_TEXT_Frame(const QByteArray& frame, uint8_t codeByte, int16_t lastTrack)
{
    return merge(frame, codeByte, lastTrack);
}

int16_t DiscTextFile::Store_DVD_TEXT_Frame(const QByteArray& frame, uint8_t codeByte, int16_t titles)
{
    return merge(frame, codeByte, titles);
}

QByteArray& DiscTextFile::trackLine(int item)
{
    // Lines are indexed from firstItem_: with firstItem_ 3, item 5 is index 2, and growing to it
    // leaves empty lines at indexes 0 and 1.
    const size_t at = size_t(item - firstItem_);
    if (tracks_.size() <= at)
        tracks_.resize(at + 1);
    return tracks_[at];
}

int16_t DiscTextFile::merge(const QByteArray& frame, uint8_t codeByte, int lastItem)
{
    // The frame layout as read here: length in bytes 3 and 4 (low byte first), block number in
    // byte 5, title kind in byte 7, item in byte 8. A length of 9 means a single code byte at 13
    // instead of text; any other length carries len - 8 text bytes from byte 12.
    const int len = unitByte(frame, 3) + 256 * unitByte(frame, 4);
    const uint8_t block = unitByte(frame, 5);
    const uint8_t kind = unitByte(frame, 7);
    const int item = unitByte(frame, 8);
    bool endMark = false;
    QByteArray text;
    if (len == 9) {
        const uint8_t code = unitByte(frame, 13);
        // Only a no-title code in block 2 or later is the end mark; in block 1 the same code just
        // yields the placeholder text.
        endMark = code == CodeNoTitle && block >= 2;
        text = code == CodeNoDisc ? QByteArray("* NO DISC *")
            : code == CodeNoTitle ? titlePlaceholder(kind)
                                  : QByteArray(1, char(code));
    } else {
        text = frame.mid(12, std::max(len - 8, 0));
        if (!(codeByte & TextBit))
            for (char& ch : text)
                if (uint8_t(ch) >= 127)
                    ch = '?';
    }
    // 255 tells readText that the end mark came; otherwise the result is 0.
    const int16_t result = endMark ? 255 : 0;
    // Block 1 starts a text anew, and later blocks append to what the item already holds.
    const bool continued = block != 1;
    // The tracks from `from` up to the last one that have no line yet get the placeholder.
    const auto fillFrom = [&](int from) {
        // Lines already received keep their text; only missing ones up to the last item, capped at
        // 255, get the placeholder. For example, with firstItem_ 1, lines for 1 to 3 and lastItem
        // 5, tracks 4 and 5 get the placeholder.
        for (int t = std::max(from, firstItem_); t <= std::min(lastItem, MaxItem); ++t)
            if (size_t(t - firstItem_) >= tracks_.size())
                trackLine(t) = titlePlaceholder(TITLE_TRACK);
    };

    switch (kind) {
    case TITLE_DISC:
        if (endMark)
            fillFrom(firstItem_);
        else
            discTitle_ = continued ? discTitle_.value_or(QByteArray()) + text : text;
        break;
    case TITLE_TRACK: {
        // A track before the disc's first has no line in the file.
        if (item < firstItem_)
            return result;
        // The end mark keeps the item's line; an item without one gets the placeholder
        // like those after it, and one past the last track adds no line.
        if (endMark)
            fillFrom(item);
        else
            trackLine(item) = continued ? trackLine(item) + text : text;
        // A track frame also marks the file as having the artist key, so titles() ends it with the
        // key even when no artist text came.
        artistKey_ = true;
        break;
    }
    case TITLE_ARTIST:
        // An end mark on the artist still makes the artist present, as empty when nothing came, so
        // the file ends as whole.
        if (endMark)
            artist_ = artist_.value_or(QByteArray());
        else
            artist_ = continued ? artist_.value_or(QByteArray()) + text : text;
        artistKey_ = true;
        break;
    // Unknown kinds change nothing and leave merged_ as it was.
    default:
        return result;
    }
    merged_ = true;
    return result;
}

DiscTitleFile DiscTextFile::titles() const
{
    using Ending = DiscTitleFile::Ending;
    DiscTitleFile file = head_;
    file.hasDiscTitle = discTitle_.has_value();
    file.discTitle = discTitle_.value_or(QByteArray());
    file.titles = tracks_;
    file.artist = artist_.value_or(QByteArray());
    // No frame merged gives a skeleton. Only disc-title frames give no ending. A track or artist
    // frame without artist text gives key only. An artist that is present gives whole.
    file.ending = !merged_ ? Ending::Skeleton : !artistKey_ ? Ending::None : artist_ ? Ending::Whole : Ending::KeyOnly;
    return file;
}

QByteArray DiscTextFile::content() const
{
    return titleFileContent(titles(), NumberForm::Plain);
}

bool DiscTextFile::readsBack(QString* error) const
{
    // The check runs on the file as it will be written and on its plain rendering, so a text that
    // would come back different is refused.
    const DiscTitleFile file = titleFileAsWritten(titles());
    return titleFileReadsBack(file, titleFileContent(file, NumberForm::Plain), error);
}

// ---- The reads -------------------------------------------------------------------------

DiscText::DiscText(ChangerLink& link, TitleReception& titles, Uploads& uploads, QString programFolder)
    : link_(link), titles_(titles), uploads_(uploads), programFolder_(std::move(programFolder))
{
}

QString DiscText::textFilePath() const
{
    return programFolder_ + QLatin1Char('/') + QLatin1String(TextFileName);
}

QString DiscText::Read_CD_TEXT(const LineClaim& claim, int16_t unit, const DiscIdRecord& id, int16_t firstTrack,
                               int16_t lastTrack, uint8_t codeByte)
{
    if (!ChangerLink::claimHeld(claim))
        return {};
    // A CD asks with group 0; a DVD asks with its title count as the group.
    aimAt(unit, id, 0);
    return readText(DiscTextFile::cd(id, firstTrack, lastTrack), false, lastTrack, codeByte);
}

QString DiscText::Read_DVD_TEXT(const LineClaim& claim, int16_t unit, const DiscIdRecord& id, int16_t titles,
                                uint8_t codeByte)
{
    if (!ChangerLink::claimHeld(claim))
        return {};
    aimAt(unit, id, titles);
    return readText(DiscTextFile::dvd(id, titles), true, titles, codeByte);
}

void DiscText::aimAt(int16_t unit, const DiscIdRecord& id, int16_t group)
{
    FrameParams& f = link_.shared().frame;
    f.FrameUnit = unit;
    f.FrameDiscNo = id.value(1);
    f.FrameGroupNo = group;
    f.FrameItemNo = 0;
    f.DataKind = READ_ONE_DISC;
}

QString DiscText::readText(DiscTextFile file, bool dvd, int16_t items, uint8_t codeByte)
{
    Shared& s = link_.shared();
    bool endMark = false;
    {
        ChangerLink::ExchangeScope scope(link_);
        const auto take = [&](const QByteArray& frame) {
            const int16_t stored = dvd ? file.Store_DVD_TEXT_Frame(frame, codeByte, items)
                                         : file.Store_CD_TEXT_Frame(frame, codeByte, items);
            // The reply marker is taken from bytes 8 and 9 of every frame, so the last frame's
            // value is the one that stays.
            titles_.ReplyMarker = int16_t(unitByte(frame, 8) + 256 * unitByte(frame, 9));
            endMark = stored == 255;
            // Returns true once the end mark has come.
            return endMark;
        };
        TitleReception::StreamRules rules;
        rules.textFramesOnly = true;
        rules.nextFrameMs = dvd ? DvdNextFrameMs : CdNextFrameMs;
        if (titles_.Receive_Title_Stream(take, {}, rules) == TitleReception::Stream::Failed) {
            // This error path serves DVD reads as well and deletes any text file left at the path.
            Read_CD_TEXT_Error();
            return {};
        }
    }
    // Reached only when the stream did not fail; the failure path returns before this line.
    s.Operation = OP_NONE;
    // The end mark: the disc's text stops short, and what came is kept.
    if (endMark)
        link_.Comm_Error_Report(messageText(458), messageText(358));

    // Written only now, in one piece: a failed read never leaves a file behind.
    // Only a text every reader gets back as it came becomes a title file.
    const QString path = textFilePath();
    QString error;
    if (!file.readsBack(&error) || !writeFileAtomic(path, file.content(), &error)) {
        link_.Comm_Error_Report(error, messageText(358));
        // CommResult is 255 here with an empty path returned, and 0 below with the written path
        // returned.
        s.CommResult = 255;
        return {};
    }
    s.CommResult = 0;
    return path;
}

void DiscText::Read_CD_TEXT_Error()
{
    link_.Failure_End(357, 358);
    QFile::remove(textFilePath());
}

// ---- The loaders -----------------------------------------------------------------------

int16_t DiscText::CD_TEXT_load_Not_CDDB(const DiscPlace& place, const DiscIdRecord& id, int16_t firstTrack,
                                        int16_t lastTrack, uint8_t codeByte)
{
    return load(id, firstTrack, {false, false, lastTrack, place}, codeByte);
}

int16_t DiscText::DVD_TEXT_load_Not_CDDB(const DiscPlace& place, const DiscIdRecord& id, int16_t titles,
                                         uint8_t codeByte)
{
    // A DVD's items run from 1, so 1 is passed as the first track.
    return load(id, 1, {true, false, titles, place}, codeByte);
}

int16_t DiscText::CD_TEXT_load_Not_CDDB_IN_ALL(const DiscPlace& place, const DiscIdRecord& id, int16_t firstTrack,
                                               int16_t lastTrack, uint8_t codeByte)
{
    return load(id, firstTrack, {false, true, lastTrack, place}, codeByte);
}

int16_t DiscText::DVD_TEXT_load_Not_CDDB_IN_ALL(const DiscPlace& place, const DiscIdRecord& id, int16_t titles,
                                                uint8_t codeByte)
{
    return load(id, 1, {true, true, titles, place}, codeByte);
}

bool DiscText::waitForFreeLine()
{
    return link_.waitForFreeLine();
}

int16_t DiscText::load(const DiscIdRecord& id, int16_t firstTrack, const Request& r, uint8_t codeByte)
{
    Shared& s = link_.shared();
    // Every early return here yields 255, the same as a failed read or replace; 0 comes only after
    // the title file is written.
    if (s.TarminalState == TARMINAL_OFFLINE || !waitForFreeLine())
        return 255;
    // Read ALL DISCS was cancelled while the line was busy.
    if (r.inAll && !s.AllReadContinue)
        return 255;
    const QString titlePath = titleFilePath(r.place.folder, id.value(1));
    if (titlePath.isEmpty())
        return 255;

    // The line was waited for just above and nothing ran since.
    const QString textPath = [&] {
        // The claim lives only inside this lambda, for the read alone; replacing and uploading the
        // title file happen after it.
        const LineClaim claim = LineClaim::take(link_, LineClaim::Use::Read);
        return r.dvd ? Read_DVD_TEXT(claim, r.place.unit, id, r.items, codeByte)
                     : Read_CD_TEXT(claim, r.place.unit, id, firstTrack, r.items, codeByte);
    }();
    if (textPath.isEmpty() || !replaceTitleFile(textPath, titlePath, r.place, id))
        return 255;
    if (titleFileWritten)
        titleFileWritten(r.place, id);

    // The titles go out with the disc's own media kind.
    uploads_.Send_DISC_File_to_changer(r.place, titlePath, codeByte);
    // Both hooks are optional and are skipped when unset.
    if (Open_Track_Title)
        Open_Track_Title(titlePath);
    return 0;
}

bool DiscText::replaceTitleFile(const QString& textPath, const QString& titlePath, const DiscPlace& place,
                                const DiscIdRecord& id)
{
    Shared& s = link_.shared();
    QString error;
    bool done = false;
    QFile text(textPath);
    if (!text.open(QIODevice::ReadOnly)) {
        error = text.errorString();
    } else {
        const QByteArray content = text.readAll();
        text.close();
        // The titles already in the slot are set aside under their own disc id first.
        const bool existing = QFileInfo::exists(titlePath);
        // Without a Stash_DISC_File hook, an existing title file is never overwritten and the
        // replacement fails with an error.
        if (existing && !(Stash_DISC_File && Stash_DISC_File(place, titlePath, id)))
            error = QStringLiteral("The title file %1 could not be set aside.").arg(titlePath);
        else
            done = writeFileAtomic(titlePath, content, &error);
    }
    // The text file is deleted whether or not the replace succeeded.
    QFile::remove(textPath);
    if (!done) {
        link_.Comm_Error_Report(error, messageText(358));
        s.CommResult = 255;
    }
    return done;
}

} // namespace tarvex
