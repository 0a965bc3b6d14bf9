#include "link/DiscReads.h"

#include "link/ChangerLink.h"
#include "link/ProgramPlayFile.h"
#include "platform/Messages.h"
#include "platform/SharedProcs.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tarvex {

namespace {

using ReplyAction = ChangerLink::ReplyAction;
using Outcome = ChangerLink::Outcome;


constexpr uint8_t DataKindDiscId = 11;

// Frame lengths, checksum included, that the decoders read up to.
constexpr int BlockHeaderLength = 6;   // STX, type, LEN, LEN, block number, checksum
constexpr int CdIdBlockLength = 12;    // bytes up to the last track (11)
constexpr int OtherIdBlockLength = 22; // bytes up to the last id digit (21)
constexpr int TrackRangeLength = 10;   // bytes up to the media kind (9)
constexpr int ByteReplyLength = 9;     // bytes up to byte 8
constexpr int ProgramListLength = 7;   // bytes up to the step count (6)

// DVD titles whose chapter counts one block of the track range reply carries.
constexpr int TitlesPerBlock = 76;

bool isDigit(uint8_t b)
{
    return b >= '0' && b <= '9';
}

// Decodes the blocks of a disc id reply into the caller's outputs.
class DiscIdDecoder {
public:
    DiscIdDecoder(TocTable& toc, int16_t& first, int16_t& last, int16_t& kind)
        : toc_(toc), first_(first), last_(last), kind_(kind)
    {
    }

    ReplyAction operator()(const QByteArray& f)
    {
        if (unitByte(f, 5) != 1)
            return furtherBlock(f);
        if (f.size() < CdIdBlockLength)
            return ReplyAction::Reject;
        kind_ = unitByte(f, 9);
        if (!isAudioCd(kind_))
            return idNumbers(f);
        first_ = unitByte(f, 10);
        last_ = unitByte(f, 11);
        if (last_ == 0) {
            // No tracks: an empty table, so no id is ever made from an older disc's rows.
            toc_.rows.clear();
            return ReplyAction::Accept;
        }
        const int n = (int(f.size()) - 5 - 7) / 3;
        const int rows = last_ - first_ + 2;
        const bool more = n < rows;
        const int rowCount = more ? last_ + 1 : (first_ - 1) + n;
        if (rowCount < 0)
            return ReplyAction::Abort;
        toc_.rows.assign(size_t(rowCount), TocRow{});
        if (!putTriples(f, 12, n, first_))
            return ReplyAction::Abort;
        nextRow_ = first_ + n;
        return more ? ReplyAction::AcceptMore : ReplyAction::Accept;
    }

private:
    // Entry i of another disc's id is the number its two ASCII digits in bytes 12 + 2i and
    // 13 + 2i write; anything but a digit fails the read.
    ReplyAction idNumbers(const QByteArray& f)
    {
        if (f.size() < OtherIdBlockLength)
            return ReplyAction::Reject;
        std::array<uint8_t, 4> numbers{};
        for (int i = 1; i <= 4; ++i) {
            const uint8_t tens = unitByte(f, 12 + 2 * i);
            const uint8_t ones = unitByte(f, 13 + 2 * i);
            if (!isDigit(tens) || !isDigit(ones))
                return ReplyAction::Abort;
            numbers[size_t(i - 1)] = uint8_t((tens - '0') * 10 + (ones - '0'));
        }
        toc_.rows.clear();
        toc_.idNumbers = numbers;
        return ReplyAction::Accept;
    }

    // The triples of a further block continue the rows where the first block ended; a
    // further block that no first block announced has no rows to continue.
    ReplyAction furtherBlock(const QByteArray& f)
    {
        if (nextRow_ == 0)
            return ReplyAction::Abort;
        const int n = (int(f.size()) - 5 - 1) / 3;
        if (!putTriples(f, 6, n, nextRow_))
            return ReplyAction::Abort;
        return ReplyAction::Accept;
    }

    // n triples of BCD bytes from byte `from` into rows `row` onwards; false when a row
    // lies outside the table.
    bool putTriples(const QByteArray& f, int from, int n, int row)
    {
        for (int j = 0; j < n; ++j, ++row) {
            if (row < 1 || row > toc_.rowCount())
                return false;
            const int at = from + 3 * j;
            toc_.row(row) = {uint8_t(BCD_to_Decimal(unitByte(f, at))), uint8_t(BCD_to_Decimal(unitByte(f, at + 1))),
                             uint8_t(BCD_to_Decimal(unitByte(f, at + 2)))};
        }
        return true;
    }

    TocTable& toc_;
    int16_t& first_;
    int16_t& last_;
    int16_t& kind_;
    int nextRow_ = 0; // the first row of a further block, 0 while none is expected
};

} // namespace

DiscReads::DiscReads(ChangerLink& link) : link_(link) {}

bool DiscReads::Read_DISC_ID_TOC(const LineClaim& claim, int16_t unit, int16_t discNo, TocTable& toc,
                                 int16_t& firstTrack, int16_t& lastTrack, int16_t& mediaKind)
{
    if (!ChangerLink::claimHeld(claim))
        return false;
    ChangerLink::ExchangeScope scope(link_);
    Shared& s = link_.shared();
    s.frame.FrameUnit = unit;
    s.frame.FrameDiscNo = discNo;
    s.Operation = OP_DISC_ID;
    s.frame.FrameGroupNo = 0;
    s.frame.FrameItemNo = 0;
    s.frame.DataKind = DataKindDiscId;
    DiscIdDecoder decode(toc, firstTrack, lastTrack, mediaKind);
    const Outcome outcome = link_.Request_With_Reply(CMD_READ_DISC_ID, DISC_ID_Reply, BlockHeaderLength, decode);
    if (outcome == Outcome::Failed)
        link_.Failure_End(428, 429); // Read_DISC_ID_TOC_Error
    return outcome == Outcome::Done;
}

bool DiscReads::Read_MinMax_TNO(const LineClaim& claim, int16_t unit, int16_t discNo, int16_t& groups,
                                int16_t& lowest, int16_t& highest, int16_t& mediaKind)
{
    if (!ChangerLink::claimHeld(claim))
        return false;
    ChangerLink::ExchangeScope scope(link_);
    Shared& s = link_.shared();
    s.frame.FrameUnit = unit;
    s.frame.FrameDiscNo = discNo;
    s.Operation = OP_TRACK_RANGE;
    // The 16-bit chapter count of title c, whose entry in this block is the index-th.
    const auto chapters = [&](const QByteArray& f, int index) {
        const int at = 11 + 2 * (index - 1);
        if (f.size() < at + 2)
            return false;
        highest = int16_t(unitByte(f, at) + 256 * unitByte(f, at + 1));
        return true;
    };
    const auto decode = [&](const QByteArray& f) {
        mediaKind = unitByte(f, 9);
        switch (mediaKind & 0x32) {
        case 0x10: {
            if (f.size() < TrackRangeLength + 1)
                return ReplyAction::Reject;
            int16_t& title = s.status.CurTitleNo;
            lowest = 1;
            if (unitByte(f, 5) != 1) {
                // A further block carries the chapter counts of titles 77 on, laid out as
                // in the first block.
                groups = unitByte(f, 10);
                if (title > TitlesPerBlock && !chapters(f, title - TitlesPerBlock))
                    return ReplyAction::Reject;
                return ReplyAction::Accept;
            }
            if (title == 0)
                title = 1;
            groups = unitByte(f, 10);
            if (groups == 0) {
                groups = 1;
                highest = 1;
                return ReplyAction::Accept;
            }
            if (title >= 1 && title <= TitlesPerBlock && !chapters(f, title))
                return ReplyAction::Reject;
            return ReplyAction::Accept;
        }
        case 0x20:
            if (f.size() < 12)
                return ReplyAction::Reject;
            groups = 1;
            lowest = unitByte(f, 10);
            highest = unitByte(f, 11);
            return ReplyAction::Accept;
        case 0x22:
            if (f.size() < 13)
                return ReplyAction::Reject;
            groups = 1;
            lowest = 1;
            highest = int16_t(unitByte(f, 11) + 256 * unitByte(f, 12));
            return ReplyAction::Accept;
        default:
            // Taken, and then the changer's EOT ends the read in failure.
            return ReplyAction::AcceptMore;
        }
    };
    const Outcome outcome = link_.Request_With_Reply(CMD_READ_TNO, TNO_Reply, TrackRangeLength, decode);
    if (outcome == Outcome::Failed)
        link_.Failure_End(440, 441); // Read_MinMax_TNO_Error
    return outcome == Outcome::Done;
}

void DiscReads::startPlainRead(OperationCode operation)
{
    Shared& s = link_.shared();
    s.Operation = operation;
    s.frame.FrameItemNo = 0;
    s.frame.DataKind = 0;
    s.frame.FrameMusicType = 0;
}

std::optional<uint8_t> DiscReads::readDiscByte(const LineClaim& claim, int16_t unit, int16_t discNo,
                                               OperationCode operation, CommandCode command, uint8_t replyType,
                                               int message, int caption)
{
    if (!ChangerLink::claimHeld(claim))
        return std::nullopt;
    ChangerLink::ExchangeScope scope(link_);
    Shared& s = link_.shared();
    s.frame.FrameUnit = unit;
    s.frame.FrameDiscNo = discNo;
    s.frame.FrameGroupNo = 0;
    startPlainRead(operation);
    uint8_t out = 0;
    const auto decode = [&](const QByteArray& f) {
        out = unitByte(f, 8);
        return ReplyAction::Accept;
    };
    const Outcome outcome = link_.Request_With_Reply(command, replyType, ByteReplyLength, decode);
    if (outcome == Outcome::Done)
        return out;
    if (outcome == Outcome::Failed)
        link_.Failure_End(message, caption);
    return std::nullopt;
}

std::optional<uint8_t> DiscReads::Read_UF_Byte(const LineClaim& claim, int16_t unit, int16_t discNo)
{
    return readDiscByte(claim, unit, discNo, OP_USER_FILE, CMD_READ_USER_FILE, User_File_Reply, 430, 431);
}

std::optional<uint8_t> DiscReads::Read_Music_Type(const LineClaim& claim, int16_t unit, int16_t discNo)
{
    return readDiscByte(claim, unit, discNo, OP_MUSIC_TYPE, CMD_READ_MUSIC_TYPE, Music_Type_Reply, 432, 433);
}

bool DiscReads::Read_PGM_List(const LineClaim& claim, const DiscPlace& place)
{
    if (!ChangerLink::claimHeld(claim))
        return false;
    Shared& s = link_.shared();
    int steps = 0;
    {
        ChangerLink::ExchangeScope scope(link_);
        s.frame.FrameUnit = place.unit;
        startPlainRead(OP_DISC_ID);
        // The records are collected and the file replaced only once the read has ended
        // well, so no step of an older program survives and a failed read keeps the file.
        std::vector<QByteArray> records;
        const auto decode = [&](const QByteArray& f) {
            const int n = unitByte(f, 6);
            if (f.size() < 4 * n + 7)
                return ReplyAction::Reject;
            steps = n;
            records.clear();
            // The file holds a program of at most 32 steps.
            for (int k = 0; k < std::min(n, MaxProgramSteps); ++k) {
                const int at = 7 + 4 * k;
                records.push_back(programRecordText(unitByte(f, at) + 256 * unitByte(f, at + 1),
                                                    unitByte(f, at + 2), unitByte(f, at + 3)));
            }
            return ReplyAction::Accept;
        };
        // Read_PGM_List_Error, also when the file cannot be written.
        if (link_.Request_With_Reply(CMD_READ_PGM, PGM_List_Frame, ProgramListLength, decode) == Outcome::Failed
            || !writeProgramPlayFile(programPlayFilePath(place.folder), records)) {
            link_.Failure_End(442, 443);
            return false;
        }
    }
    // Told once the exchange is over, so the changer is answered while the box shows.
    if (steps > MaxProgramSteps)
        link_.ui().Show_Error_Dialog(programStepsDroppedText(steps), messageText(443), 3);
    return true;
}

QString programStepsDroppedText(int steps)
{
    return QStringLiteral("The changer's program has %1 steps; only the first %2 were kept.")
        .arg(steps)
        .arg(MaxProgramSteps);
}

} // namespace tarvex
