// A disc title file from its writer to every reader: any titles the writer takes (a title
// that reads like a key, any letter case, any length a line keeps), in the forms the Edit
// tab, a lookup and a disc-text read write, come back from the file as they went in, or
// the writer is told the file cannot carry them.
#include "FuzzSupport.h"
#include "store/TitleFile.h"

using namespace tarvex;

namespace {

// The file's own keys, in and out of case, are likelier than anything else to break it.
QByteArray value(FuzzedDataProvider& in)
{
    static const char* const kLikely[] = {"DISC ID =", "DISC NO =", "MIN TNO =", "MAX TNO =", "MAX DIR =",
                                          "Disc Title =", "Track Title =", "Title Title =", "Artist =",
                                          "ARTIST =", "MEDIA =", "artist =", "Media =", "track title =", ""};
    if (in.ConsumeBool())
        return kLikely[in.ConsumeIntegralInRange<size_t>(0, std::size(kLikely) - 1)];
    const std::string s = in.ConsumeRandomLengthString(64);
    return QByteArray(s.data(), qsizetype(s.size()));
}

QByteArray cleaned(QByteArray v)
{
    for (char& c : v)
        if (uint8_t(c) < 32)
            c = ' ';
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Ending = DiscTitleFile::Ending;
    FuzzedDataProvider in(data, size);
    DiscTitleFile file;
    file.discId = in.ConsumeBool() ? "0B025603" : "0b025603";
    file.discNo = in.ConsumeIntegralInRange<int>(1, 400);
    file.dvd = in.ConsumeBool();
    file.minTno = in.ConsumeIntegralInRange<int>(0, 99);
    const int count = in.ConsumeIntegralInRange<int>(0, 12);
    file.maxTno = file.minTno + count - 1;
    file.titleCount = count;
    // The Edit tab and a lookup write the whole form; a disc-text read leaves out what did
    // not come, and may have fewer title lines than its range.
    const bool whole = in.ConsumeBool();
    file.hasDiscTitle = whole || in.ConsumeBool();
    file.ending = whole ? Ending::Whole : static_cast<Ending>(in.ConsumeIntegralInRange<int>(0, 3));
    const int lines = whole ? count : in.ConsumeIntegralInRange<int>(0, count);
    file.discTitle = file.hasDiscTitle ? value(in) : QByteArray();
    for (int i = 0; i < lines; ++i)
        file.titles.push_back(value(in));
    file.artist = file.ending == Ending::Whole ? value(in) : QByteArray();
    if (in.ConsumeBool() && !file.titles.empty())
        file.titles.front() = QByteArray(in.ConsumeIntegralInRange<int>(4000, 70000), 'x');
    const NumberForm form = in.ConsumeBool() ? NumberForm::Printed : NumberForm::Plain;

    const QByteArray content = titleFileContent(file, form);
    const bool fits = std::all_of(file.titles.begin(), file.titles.end(),
                                  [](const QByteArray& t) { return t.size() <= kTitleFileMaxLine; });
    const bool readsBack = titleFileReadsBack(file, content);
    if (whole)
        fuzz::check(readsBack == fits, "a whole file with titles a line keeps does not read back", content.left(400));
    if (!readsBack)
        return 0;

    // Through the file, as every reader reads it.
    const QString path = fuzz::writeScratch(QStringLiteral("DISC1.txt"), content);
    const auto parse = readTitleFile(path);
    fuzz::check(parse.has_value(), "a written title file cannot be read");
    std::vector<QByteArray> titles;
    for (const QByteArray& t : file.titles)
        titles.push_back(cleaned(t));
    // A value left out reads as empty where the file was written whole instead.
    const TitleFileForEdit edit = titleFileForEdit(*parse);
    fuzz::check(edit.dvd == file.dvd, "the Edit tab reads another kind of disc");
    fuzz::check(edit.titles == titles, "the Edit tab reads other titles", content.left(400));
    if (file.hasDiscTitle)
        fuzz::check(edit.discTitle == cleaned(file.discTitle), "the Edit tab reads another disc title", content.left(400));
    if (file.ending == Ending::Whole)
        fuzz::check(edit.artist == cleaned(file.artist), "the Edit tab reads another artist", content.left(400));

    const TitleFileForUpload upload = titleFileForUpload(*parse);
    fuzz::check(upload.tracks == titles, "the upload reads other titles", content.left(400));
    fuzz::check(upload.dvd == file.dvd, "the upload reads another kind of disc");
    if (file.hasDiscTitle)
        fuzz::check(upload.discTitle == cleaned(file.discTitle), "the upload reads another disc title");
    if (file.ending == Ending::Whole)
        fuzz::check(upload.artist == cleaned(file.artist), "the upload reads another artist");
    if (!file.dvd) {
        fuzz::check(upload.firstItem == std::max(1, file.minTno) && upload.lastItem == std::max(0, file.maxTno),
                    "the upload reads another range");
        const TitleFileForLists lists = titleFileForLists(*parse, 99);
        fuzz::check(lists.titles == titles, "the lists read other titles", content.left(400));
        if (file.hasDiscTitle)
            fuzz::check(lists.discTitle == cleaned(file.discTitle).left(kListTitleBytes), "the lists read another disc title");
        if (file.ending == Ending::Whole)
            fuzz::check(lists.artist == cleaned(file.artist), "the lists read another artist");
        const TitleFileForProgram program = titleFileForProgram(*parse);
        fuzz::check(program.titles == titles, "the program panel reads other titles", content.left(400));
    }
    fuzz::check(titleFileCarriesId(*parse, "0b025603"), "the file does not carry its id");
    return 0;
}
