#include "link/TitleBlock.h"

#include "link/ChangerTextFile.h"
#include "link/FrameCodec.h"
#include "platform/LineFile.h"
#include "platform/RecordFile.h"
#include "platform/SharedProcs.h"

#include <algorithm>

namespace tarvex {

namespace {


int lenOf(const QByteArray& frame)
{
    return unitByte(frame, 3) + 256 * unitByte(frame, 4);
}

// The text of a frame whose text is one byte: a code, or a title of one character.
QByteArray singleByteText(uint8_t code, uint8_t kind)
{
    if (code == CodeNoDisc)
        return "* NO DISC *";
    if (code == CodeNoTitle)
        return titlePlaceholder(kind);
    return QByteArray(1, char(code));
}

// A text frame keeps printable bytes only; the others become blanks.
QByteArray filtered(QByteArray text)
{
    for (char& ch : text) {
        const auto b = uint8_t(ch);
        if (b < 32 || (b >= 128 && b <= 159) || b >= 240)
            ch = ' ';
    }
    return text;
}

// The record kind of a title kind; none for a kind that has no header.
std::optional<ChangerText::Kind> recordKind(uint8_t kind)
{
    switch (kind) {
    case TITLE_DISC:
        return ChangerText::Kind::DiscTitle;
    case TITLE_TRACK:
        return ChangerText::Kind::Track;
    case TITLE_ARTIST:
        return ChangerText::Kind::Artist;
    default:
        return std::nullopt;
    }
}

} // namespace

void TitleBlock::add(uint8_t kind, int item, QByteArray text, const QByteArray& frame, int attributesAt)
{
    records_.push_back({kind, item, recordKind(kind).has_value(), std::move(text), unitByte(frame, attributesAt),
                        unitByte(frame, attributesAt + 1), unitByte(frame, attributesAt + 2)});
}

void TitleBlock::Store_Title_Frame(const QByteArray& frame)
{
    const int len = lenOf(frame);
    const uint8_t kind = unitByte(frame, 6);
    const int item = unitByte(frame, 7) + 256 * unitByte(frame, 8);
    QByteArray text;
    if (len == 8) {
        const uint8_t code = unitByte(frame, 12);
        text = kind == TITLE_USER_FILE && code <= CodeNoTitle
            ? "USER FILE " + QByteArray::number(Top_Bit_Number(unitByte(frame, 7)))
            : singleByteText(code, kind);
    } else if (len > 8) {
        text = frame.mid(11, len - 7);
    }
    if (kind <= TITLE_ARTIST) {
        if (!userFileNames_)
            add(kind, item, text, frame, 9);
    } else if (kind == TITLE_USER_FILE && userFileNames_) {
        // No bit set names no record; a record 0 would overwrite the file's start.
        const int record = Top_Bit_Number(unitByte(frame, 7));
        if (record >= 1)
            names_[record] = text;
    }
}

int16_t TitleBlock::Store_Text_Frame(const QByteArray& frame)
{
    const int len = lenOf(frame);
    const uint8_t block = unitByte(frame, 5);
    const uint8_t kind = unitByte(frame, 7);
    const int item = unitByte(frame, 8) + 256 * unitByte(frame, 9);
    bool endMark = false;
    QByteArray text;
    if (len == 9) {
        const uint8_t code = unitByte(frame, 13);
        endMark = code == CodeNoTitle && block >= 2;
        text = singleByteText(code, kind);
    } else {
        text = filtered(frame.mid(12, len - 8));
    }
    if (block == 1) {
        if (!userFileNames_)
            add(kind, item, text, frame, 10);
        return 0;
    }
    // A continuation, or the end mark, goes to the title its first block started; one
    // whose first block never came changes nothing.
    const auto it = std::find_if(records_.rbegin(), records_.rend(), [&](const Record& r) {
        return r.hasHeader && r.kind == kind && r.item == item;
    });
    if (it != records_.rend()) {
        it->text = endMark ? titlePlaceholder(kind) : it->text + text;
        it->media = unitByte(frame, 10);
        it->userFile = unitByte(frame, 11);
        it->musicType = unitByte(frame, 12);
    }
    return endMark ? 255 : 0;
}

QByteArray TitleBlock::content() const
{
    if (userFileNames_) {
        std::vector<QByteArray> texts(size_t(names_.empty() ? 0 : names_.rbegin()->first));
        for (const auto& [record, name] : names_)
            texts[size_t(record - 1)] = name;
        return RecordFile::encodeAll(texts);
    }
    std::vector<ChangerText::FileRecord> records;
    for (const Record& r : records_)
        records.push_back({recordKind(r.kind), r.item, r.text, r.media, r.userFile, r.musicType});
    return ChangerText::content(records);
}

} // namespace tarvex
