// A disc title file ("DISC n.txt"): its id check, and the rewrites that keep what the
// file holds: set aside and converted to the disc's id and range, stashed under its id
// and restored. The titles survive each rewrite.
#include "FuzzSupport.h"
#include "platform/LineFile.h"
#include "titles/TitleFiles.h"

#include <QDir>
#include <fuzzer/FuzzedDataProvider.h>

using namespace tarvex;

namespace {

// The lines after "Disc Title =", which every rewrite copies as they are.
std::vector<QByteArray> titlesOf(const QString& path)
{
    const auto lines = readLines(path);
    if (!lines)
        return {};
    const auto at = std::find(lines->begin(), lines->end(), QByteArray("Disc Title ="));
    return at == lines->end() ? std::vector<QByteArray>{} : std::vector<QByteArray>(at, lines->end());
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
    const std::vector<QByteArray> before = titlesOf(title);
    // The file's lines as every reader splits them (a CR alone ends a line too).
    const std::vector<QByteArray> lines = readLines(title).value_or(std::vector<QByteArray>{});

    // Set aside, then converted back to the disc.
    const QString aside = setAsideFilePath(dataDir, id.value(1));
    QFile::rename(title, aside);
    // The conversion sets the id where the file has its key, before the titles.
    const auto key = std::find(lines.begin(), lines.end(), QByteArray("DISC ID ="));
    const bool idKey = key < std::find(lines.begin(), lines.end(), QByteArray("Disc Title ="));
    if (Convert_DISC_File(dataDir, aside, id, minTno, maxTno)) {
        if (idKey)
            fuzz::check(Check_DISC_File_ID(title, id) == 5, "a converted file does not carry the disc's id",
                        content + "|" + fuzz::readScratch(title));
        fuzz::check(titlesOf(title) == before, "the titles changed in a conversion");
        // Stashed under its id and brought back.
        if (idKey && Stash_DISC_File(dataDir, title)) {
            fuzz::check(!QFile::exists(title), "a stashed file stayed in its slot");
            fuzz::check(Restore_DISC_File(dataDir, id) == 0, "a stash of the disc's id was not restored");
            fuzz::check(titlesOf(title) == before, "the titles changed in the stash");
        }
    }
    return 0;
}
