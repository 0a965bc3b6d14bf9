/*
 * Finds or writes the help document: the program folder's copy if it exists, else the embedded
 * copy written there, else the embedded copy written into a temporary folder.
 */
#include "frame/HelpDocument.h"

#include "platform/AtomicFile.h"
#include "platform/ProgramResources.h"

#include <QFile>
#include <QFileInfo>

namespace tarvex {

namespace {
const char* const HelpName = "tarvexplus help contents.htm";
}

QString helpDocumentPath(const QString& programFolder)
{
    return programFolder + QLatin1Char('/') + QLatin1String(HelpName);
}

QString provideHelpDocument(const QString& programFolder, std::unique_ptr<QTemporaryDir>& spare)
{
    const QString path = helpDocumentPath(programFolder);
    // An existing file is used as it is; its content is not compared with the embedded copy.
    if (QFileInfo(path).isFile())
        return path;

    ensureProgramResources();
    QFile own(QStringLiteral(":/help.htm"));
    if (!own.open(QIODevice::ReadOnly))
        return {};
    const QByteArray content = own.readAll();
    if (writeFileAtomic(path, content))
        return path;

    // The temporary folder is made once and kept in spare, so a second call finds the copy already
    // written and reuses it.
    if (!spare)
        spare = std::make_unique<QTemporaryDir>();
    if (!spare->isValid())
        return {};
    const QString sparePath = spare->filePath(QLatin1String(HelpName));
    if (QFileInfo(sparePath).isFile() || writeFileAtomic(sparePath, content))
        return sparePath;
    return {};
}

} // namespace tarvex
