// The user-file-name file "ufn.txt": names read from any file; written back, the same
// names are read, and records past the eighth stay as they were.
#include "FuzzSupport.h"
#include "link/UfnFile.h"

using namespace tarvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    fuzz::writeScratch(QStringLiteral("ufn.txt"), content);
    UfnFile file(fuzz::scratchFolder());
    UfnFile::Names names;
    for (int n = 1; n <= UfnFile::NameCount; ++n)
        names[size_t(n - 1)] = file.name(n);
    QString error;
    fuzz::check(file.writeNames(names, &error), "names read cannot be written back", error.toUtf8());
    for (int n = 1; n <= UfnFile::NameCount; ++n)
        fuzz::check(file.name(n) == names[size_t(n - 1)], "a name changed on its way through the file", names[size_t(n - 1)]);
    const QByteArray after = fuzz::readScratch(file.path());
    if (content.size() > 8 * 128)
        fuzz::check(after.mid(8 * 128) == content.mid(8 * 128), "records past the eighth were touched");
    return 0;
}
