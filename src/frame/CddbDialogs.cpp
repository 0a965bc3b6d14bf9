#include "frame/CddbDialogs.h"

#include "platform/Codec.h"
#include "platform/Platform.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tarvex {

namespace {

QDialogButtonBox* buttons(QDialog& dialog, QDialogButtonBox::StandardButtons which)
{
    auto* box = new QDialogButtonBox(which, &dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return box;
}

QString candidateText(const CddbDiscRecord& r)
{
    return QStringLiteral("%1 / %2  (%3 %4)")
        .arg(fromCp1252(r.artist), fromCp1252(r.title), fromCp1252(r.category), fromCp1252(r.discId));
}

} // namespace

CddbDialogs::CddbDialogs(Platform& platform, QWidget* mainWindow) : platform_(platform), mainWindow_(mainWindow)
{
}

bool CddbDialogs::run(QDialog& dialog)
{
    dialog.setWindowModality(Qt::ApplicationModal);
    bool done = false;
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&done] { done = true; });
    dialog.show();
    if (onOpened)
        onOpened(&dialog);
    platform_.waitUntil([&done] { return done; });
    if (!done)
        dialog.reject(); // a wait that could never end (nothing left on a simulated clock)
    return dialog.result() == QDialog::Accepted;
}

int CddbDialogs::chooseCandidate(const std::vector<CddbDiscRecord>& candidates)
{
    QDialog dialog(mainWindow_);
    dialog.setObjectName(QStringLiteral("dlgCddbChoice"));
    dialog.setWindowTitle(QStringLiteral("CDDB: several discs match"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("lstCandidates"));
    for (const CddbDiscRecord& r : candidates)
        list->addItem(candidateText(r));
    if (!candidates.empty())
        list->setCurrentRow(0);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    layout->addWidget(new QLabel(QStringLiteral("Choose the disc:"), &dialog));
    layout->addWidget(list);
    layout->addWidget(buttons(dialog, QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
    if (!run(dialog))
        return -1;
    return list->currentRow();
}

void CddbDialogs::showAbout(const CddbServer& server)
{
    QDialog dialog(mainWindow_);
    dialog.setObjectName(QStringLiteral("dlgCddbAbout"));
    dialog.setWindowTitle(QStringLiteral("About CDDB"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QStringLiteral("Disc titles are looked up in the CDDB database at %1 (port %2).")
                                 .arg(server.host)
                                 .arg(server.port),
                             &dialog);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    layout->addWidget(buttons(dialog, QDialogButtonBox::Ok));
    run(dialog);
}

void CddbDialogs::showExtendedInfo(const CddbDiscRecord& r)
{
    QDialog dialog(mainWindow_);
    dialog.setObjectName(QStringLiteral("dlgCddbExtended"));
    dialog.setWindowTitle(QStringLiteral("Extended Info"));
    auto* layout = new QVBoxLayout(&dialog);
    QString text = QStringLiteral("Artist: %1\nTitle: %2\nCategory: %3\nDisc id: %4\nGenre: %5\nYear: %6\n")
                       .arg(fromCp1252(r.artist), fromCp1252(r.title), fromCp1252(r.category), fromCp1252(r.discId),
                            fromCp1252(r.genre), r.year ? QString::number(r.year) : QString());
    for (std::size_t i = 0; i < r.trackTitles.size(); ++i)
        text += QStringLiteral("\n%1. %2").arg(i + 1).arg(fromCp1252(r.trackTitles[i]));
    if (!r.extendedData.isEmpty())
        text += QStringLiteral("\n\n") + fromCp1252(r.extendedData);
    auto* view = new QPlainTextEdit(text, &dialog);
    view->setObjectName(QStringLiteral("txtExtended"));
    view->setReadOnly(true);
    layout->addWidget(view);
    layout->addWidget(buttons(dialog, QDialogButtonBox::Ok));
    run(dialog);
}

int CddbDialogs::editDisc(CddbDiscRecord& record, int unchanged)
{
    QDialog dialog(mainWindow_);
    dialog.setObjectName(QStringLiteral("dlgCddbEditor"));
    dialog.setWindowTitle(QStringLiteral("Update Info"));
    auto* form = new QFormLayout(&dialog);
    auto field = [&dialog, form](const QString& name, const QString& label, const QByteArray& value) {
        auto* edit = new QLineEdit(fromCp1252(value), &dialog);
        edit->setObjectName(name);
        form->addRow(label, edit);
        return edit;
    };
    QLineEdit* artist = field(QStringLiteral("txtArtist"), QStringLiteral("Artist"), record.artist);
    QLineEdit* title = field(QStringLiteral("txtTitle"), QStringLiteral("Disc title"), record.title);
    std::vector<QLineEdit*> tracks;
    for (std::size_t i = 0; i < record.trackTitles.size(); ++i)
        tracks.push_back(field(QStringLiteral("txtTrack%1").arg(i + 1), QStringLiteral("Track %1").arg(i + 1),
                               record.trackTitles[i]));
    form->addRow(buttons(dialog, QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
    if (!run(dialog))
        return unchanged;
    CddbDiscRecord edited = record;
    edited.artist = toCp1252(artist->text());
    edited.title = toCp1252(title->text());
    for (std::size_t i = 0; i < tracks.size(); ++i)
        edited.trackTitles[i] = toCp1252(tracks[i]->text());
    if (edited == record)
        return unchanged;
    record = edited;
    return kDiscChanged;
}

} // namespace tarvex
