#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tarvex {

// The help document in the program folder: "tarvexplus help contents.htm".
QString helpDocumentPath(const QString& programFolder);

// The help document to open: the one in the program folder, written there from the
// program's own copy when the folder has none. When the folder cannot take it, the copy is
// written into a temporary folder made in `spare`, which keeps it while it lives. Empty when
// no copy could be written anywhere.
QString provideHelpDocument(const QString& programFolder, std::unique_ptr<QTemporaryDir>& spare);

} // namespace tarvex
