#pragma once

#include <QByteArray>

#include <cstdint>
#include <map>
#include <vector>

namespace tarvex {

// The titles one read of the changer's title memory has received, kept in memory until
// the read has ended well and then written to the caller's file in one piece.
//
// A read of the user-file names keeps each name as the 128-byte record of its user-file
// bit (the layout of "ufn.txt"). Every other read keeps line records in the order the
// frames came: a header line ("##" and the disc for a disc title, "#" and the track for a
// track title, "###" and the disc for an artist), the text, then the media kind, the
// user-file byte and the music-type code. A frame that does not belong in the read's file
// is taken and not kept, so the file is never a mixture of both layouts.
//
// A frame of a kind that has no marks (a title frame of kind 0) gives a record without a
// header line, which no reader looks up. A continuation block goes to the record its first
// block started, whatever its block number; one whose record never came changes nothing.
class TitleBlock {
public:
    enum class Layout { Lines, UserFileNames };
    explicit TitleBlock(Layout layout) : userFileNames_(layout == Layout::UserFileNames) {}

    // A Title_Frame (FEh), whole and at least 12 bytes long.
    void Store_Title_Frame(const QByteArray& frame);
    // A Text_Frame (FDh), whole and at least 13 bytes long. Returns 255 for the end mark
    // (the changer sends no more titles), else 0.
    int16_t Store_Text_Frame(const QByteArray& frame);

    // Nothing kept: the caller's file is left as it was.
    bool empty() const { return records_.empty() && names_.empty(); }
    // The file's content: CR LF after every line, control bytes in a text turned into
    // blanks, so a title never splits its record.
    QByteArray content() const;

private:
    struct Record {
        uint8_t kind;
        int item;
        bool hasHeader;
        QByteArray text;
        uint8_t media;
        uint8_t userFile;
        uint8_t musicType;
    };
    void add(uint8_t kind, int item, QByteArray text, const QByteArray& frame, int attributesAt);

    bool userFileNames_;
    std::vector<Record> records_;
    std::map<int, QByteArray> names_; // by record number 1 to 8
};

} // namespace tarvex
