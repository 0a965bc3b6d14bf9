#pragma once

// What every fuzz target shares: a Qt application, a scratch folder in memory, a changer
// link on simulated time with a user interface that answers at once, and a check that
// stops the run with a message.

#include "link/ChangerLink.h"
#include "link/DiscTypes.h"
#include "link/LinkUi.h"
#include "link/Shared.h"
#include "platform/SimPlatform.h"
#include "platform/SimSerialLine.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>

namespace tarvex::fuzz {

// Creates the application on first use (timers and files want one).
void ensureApplication();

// A folder of the run, ending in "/"; files of one input are written here.
QString scratchFolder();
// Writes bytes to name in the scratch folder and returns the path.
QString writeScratch(const QString& name, const QByteArray& bytes);
QByteArray readScratch(const QString& path);

[[noreturn]] inline void fail(const char* what, const QByteArray& detail = {})
{
    std::fprintf(stderr, "fuzz check failed: %s %s\n", what, detail.toHex(' ').constData());
    std::abort();
}
inline void check(bool ok, const char* what, const QByteArray& detail = {})
{
    if (!ok)
        fail(what, detail);
}

// Boxes close at once; nothing is shown.
class QuietLinkUi : public LinkUi {
public:
    void Show_Error_Dialog(const QString&, const QString&, int) override { ++errors; }
    int Show_Info_Dialog(const QString&, const QString&, int style) override { return style == 3 || style == 4 ? 6 : 1; }
    void Show_Progress_Dialog(const QString&, const QString&, int, int) override {}
    void setProgressValue(int) override {}
    void setProgressMaximum(int) override {}
    void Close_Progress_Dialog() override {}
    void showPlatformMessage(const QString&, const QString&, Icon) override {}
    void setBusyPointer(bool) override {}
    void Change_Data_Folder(int) override {}
    void terminate() override {}
    int errors = 0;
};

// A linked changer link on simulated time; the far end of the cable is the caller's.
struct LinkBench {
    LinkBench();
    SimPlatform sim;
    Shared shared;
    QuietLinkUi ui;
    ChangerLink link{sim, shared, ui};
};

// A disc id record: a slot number and four id numbers.
inline DiscIdRecord discId(FuzzedDataProvider& in)
{
    DiscIdRecord id;
    id.value(1) = int16_t(in.ConsumeIntegralInRange<int>(1, 400));
    for (int n = 2; n <= 5; ++n)
        id.value(n) = int16_t(in.ConsumeIntegralInRange<int>(0, 255));
    return id;
}

// STX, type, LEN, data and the checksum the PC expects.
QByteArray wholeFrame(uint8_t type, const QByteArray& data);

} // namespace tarvex::fuzz
