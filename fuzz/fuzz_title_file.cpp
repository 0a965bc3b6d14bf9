// A disc title file ("DISC n.txt"): its id check, and the rewrites that keep its titles:
// set aside and converted to the disc's id and range, stashed under its id and restored.
#include "FuzzSupport.h"
#include "platform/LineFile.h"
#include "titles/TitleFiles.h"

#include <QDir>
#include <fuzzer/FuzzedDataProvider.h>

using namespace tarvex;

namespace {

// The titles as the file's readers take them: the disc title, the artist and the track
// titles, which every rewrite keeps (a conversion adds empty ones up to its range).
struct Titles {
    QByteArray disc, artist;
    std::vector<QByteArray> tracks;
};
Titles titlesOf(const QString& path)
{
    const auto file = readTitleFile(path);
    if (!file)
        return {};
    return {file->ownValue(kKeyDiscTitle).value_or(QByteArray()), file->ownValue(kKeyArtist).value_or(QByteArray()),
            file->values(titleFileTrackKey(file->dvd()))};
}

// A control byte in a value becomes a blank on its way out, as every writer writes it.
QByteArray blanked(QByteArray v)
{
    for (char& c : v)
        if (uint8_t(c) < 32)
            c = ' ';
    return v;
}

bool sameTitles(Titles before, Titles after)
{
    before.disc = blanked(before.disc);
    before.artist = blanked(before.artist);
    for (QByteArray& t : before.tracks)
        t = blanked(t);
    while (after.tracks.size() > before.tracks.size() && after.tracks.back().isEmpty())
        after.tracks.pop_back();
    return before.disc == after.disc && before.artist == after.artist && before.tracks == after.tracks;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const DiscIdRecord id = fuzz::discId(in);
    const int minTno = in.ConsumeIntegralInRange<int>(1, 99);
    const int maxTno = in.ConsumeIntegralInRange<int>(minTno, 99);
    const std::string rest = in.ConsumeRemainingBytesAsString();
    const QByteArray content(rest.data(), qsizetype(rest.size()));

    const QString dataDir = fuzz::scratchFolder() + QStringLiteral("titles/");
    QDir(dataDir).removeRecursively();
    QDir().mkpath(dataDir);
    const QString title = titleFilePath(dataDir, id.value(1));
    fuzz::writeScratch(QStringLiteral("titles/") + QFileInfo(title).fileName(), content);

    const int check = Check_DISC_File_ID(title, id);
    fuzz::check(check == 0 || check == 5, "an id check of an existing file said there is none");
    const Titles before = titlesOf(title);
    // The file's lines as every reader splits them (a CR alone ends a line too).
    const std::vector<QByteArray> lines = readLines(title).value_or(std::vector<QByteArray>{});

    // Set aside, then converted back to the disc.
    const QString aside = setAsideFilePath(dataDir, id.value(1));
    QFile::rename(title, aside);
    // The conversion sets the id where the file has its key, before the titles.
    const auto key = std::find(lines.begin(), lines.end(), QByteArray("DISC ID ="));
    const bool idKey = key < std::find(lines.begin(), lines.end(), QByteArray("Disc Title ="));
    if (Convert_DISC_File(dataDir, aside, id, QByteArray(), minTno, maxTno)) {
        if (idKey)
            fuzz::check(Check_DISC_File_ID(title, id) == 5, "a converted file does not carry the disc's id",
                        content + "|" + fuzz::readScratch(title));
        fuzz::check(sameTitles(before, titlesOf(title)), "the titles changed in a conversion", content);
        // Stashed under its id and brought back.
        if (idKey && Stash_DISC_File(dataDir, title)) {
            fuzz::check(!QFile::exists(title), "a stashed file stayed in its slot");
            fuzz::check(Restore_DISC_File(dataDir, id, QByteArray()) == 0, "a stash of the disc's id was not restored");
            fuzz::check(sameTitles(before, titlesOf(title)), "the titles changed in the stash", content);
        }
    }
    return 0;
}
