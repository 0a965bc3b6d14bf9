// config.AMB: read as the start-up reads it; what was read, written back and read again
// gives the same settings.
#include "FuzzSupport.h"
#include "frame/Configuration.h"
#include "platform/LineFile.h"

using namespace tarvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::writeScratch(QStringLiteral("config.AMB"), QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const auto lines = readLines(path);
    fuzz::check(lines.has_value(), "a written file cannot be read");
    ConfigSettings read;
    read.DataDir = QStringLiteral("/home/data/");
    readConfigLines(*lines, read);

    // As the load does: a folder it refuses gives way to the default.
    if (!dataFolderProblem(read.DataDir).isEmpty())
        read.DataDir = QStringLiteral("/home/data/");

    const QString again = fuzz::writeScratch(QStringLiteral("config2.AMB"), configFileContent(read));
    ConfigSettings reread;
    fuzz::check(readConfigLines(*readLines(again), reread) == 6, "a written configuration lacks keys");
    fuzz::check(reread == read, "the configuration changed on its way through the file",
                (read.DataDir + QLatin1Char('|') + reread.DataDir).toUtf8());
    return 0;
}
