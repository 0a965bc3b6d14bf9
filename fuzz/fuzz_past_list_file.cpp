// The past-lookup list "pastlist.lst": any file is searched without harm; an id added is
// found afterwards, and the records before it stay.
#include "FuzzSupport.h"
#include "titles/PastList.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace tarvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const DiscIdRecord id = fuzz::discId(in);
    const std::string rest = in.ConsumeRemainingBytesAsString();
    const QByteArray content(rest.data(), qsizetype(rest.size()));
    const QString path = fuzz::writeScratch(QStringLiteral("pastlist.lst"), content);
    const int before = Check_Past_List(fuzz::scratchFolder(), id);
    fuzz::check(before == 0 || before == 255, "a search answered neither found nor not found");
    QString error;
    fuzz::check(Add_Past_List(fuzz::scratchFolder(), id, &error), "an id cannot be added", error.toUtf8());
    fuzz::check(Check_Past_List(fuzz::scratchFolder(), id) == 255, "an id added is not found");
    const QByteArray after = fuzz::readScratch(path);
    fuzz::check(after.startsWith(content.left(content.size() - content.size() % 10)), "records before the new one changed");
    return 0;
}
