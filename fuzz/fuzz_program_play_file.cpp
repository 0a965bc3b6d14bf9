// The program-play file "temppgm.txt": records read from any file and their steps;
// written back, the same records are read.
#include "FuzzSupport.h"
#include "link/ProgramPlayFile.h"

using namespace tarvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::writeScratch(QStringLiteral("temppgm.txt"), QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const std::vector<QByteArray> records = readProgramPlayFile(path);
    for (const QByteArray& r : records) {
        const ProgramStep s = programStepFromRecord(r);
        // A step written from what was read reads as the same step.
        const ProgramStep again = programStepFromRecord(programRecordText(s.disc, s.group, s.track));
        fuzz::check(again.disc == s.disc && again.group == s.group && again.track == s.track,
                    "a step changed on its way through its record", r);
    }
    QString error;
    fuzz::check(writeProgramPlayFile(path, records, &error), "records read cannot be written back", error.toUtf8());
    fuzz::check(readProgramPlayFile(path) == records, "records changed on their way through the file");
    return 0;
}
