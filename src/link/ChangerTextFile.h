#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvex {

// The file a read of the changer's title memory leaves (filled by TitleBlock): records of a
// header line ("##" + disc for the disc title, "#" + track for a track title, "###" + disc
// for the artist), the text and three attribute lines. Its one writer and one reader.
struct ChangerText {
    enum class Kind { DiscTitle, Track, Artist };

    // One record as the file holds it. A title without a kind has no header line.
    struct FileRecord {
        std::optional<Kind> kind;
        int number;
        QByteArray text;
        uint8_t media;
        uint8_t userFile;
        uint8_t musicType;
    };
    // The file's bytes: CR LF after every line, control bytes in a text turned into blanks,
    // so a title never splits its record.
    static QByteArray content(const std::vector<FileRecord>& records);

    // A record as the file holds it: the kind and number of its header, then the lines
    // after it as they stand (text, media kind, user file, music type), fewer where the
    // file ends. A header is one to three marks and up to five digits alone; it takes the
    // line after it as its text, so a title never reads as a header. Other lines are
    // passed over.
    struct Entry {
        Kind kind;
        int number;
        std::vector<QByteArray> lines;
    };
    static std::vector<Entry> entries(const std::vector<QByteArray>& lines);

    struct Record {
        Kind kind;
        int number; // the disc for a disc title or artist, the track for a track title
        QByteArray text;
    };
    std::vector<Record> records;

    // The text of the first record of this kind and number (any number when number < 0).
    std::optional<QByteArray> find(Kind kind, int number = -1) const;
    // Every track title the file holds from track `first` on, in track order, whatever the
    // order of its records, the tracks left out or the first track number; of two records
    // of one track the later (the changer's last word) stands. Each entry is (track, text).
    std::vector<std::pair<int, QByteArray>> tracks(int first = 1) const;
};

// The file at path a read of one disc's titles fills. Making one removes a file an earlier
// read (or an interrupted one) left there, so what the file holds afterwards is this read's
// or nothing; take() reads it once and deletes it.
class ChangerTextFile {
public:
    explicit ChangerTextFile(QString path);
    ~ChangerTextFile();
    ChangerTextFile(const ChangerTextFile&) = delete;
    ChangerTextFile& operator=(const ChangerTextFile&) = delete;

    const QString& path() const { return m_path; }
    // The records of the file, nullopt when there is none (the read failed or got
    // nothing); the file is gone afterwards.
    std::optional<ChangerText> take();

    // Reads a changer-text file (the records above with their text) and deletes it.
    // Nullopt when there is no file.
    static std::optional<ChangerText> takeFile(const QString& path);

private:
    QString m_path;
};

} // namespace tarvex
