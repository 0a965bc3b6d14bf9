// config.AMB: read as the start-up reads it; what was read, written back and read again
// gives the same settings.
#include "FuzzSupport.h"
#include "frame/Configuration.h"
#include "platform/LineFile.h"

#include <algorithm>

using namespace tarvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::writeScratch(QStringLiteral("config.AMB"), QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const auto lines = readLines(path);
    fuzz::check(lines.has_value(), "a written file cannot be read");
    ConfigSettings read;
    read.DataDir = QStringLiteral("/home/data/");
    readConfigLines(*lines, read);

    // A folder whose name holds control bytes is refused when the configuration is loaded;
    // it never reaches the writer, so its round trip is not asked for here.
    if (std::any_of(read.DataDir.begin(), read.DataDir.end(), [](QChar c) { return c.unicode() < 32; }))
        return 0;

    const QString again = fuzz::writeScratch(QStringLiteral("config2.AMB"), configFileContent(read));
    ConfigSettings reread;
    fuzz::check(readConfigLines(*readLines(again), reread) == 6, "a written configuration lacks keys");
    fuzz::check(reread == read, "the configuration changed on its way through the file",
                (read.DataDir + QLatin1Char('|') + reread.DataDir).toUtf8());
    return 0;
}
