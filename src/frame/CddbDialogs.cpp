/*
 * Builds the CDDB dialogs on the main window: the wait box, the candidate choice, the about box,
 * the extended info, the disc editor and the options. Each modal dialog goes through run, which
 * shows it application-modal and lets the platform's waitUntil run events until the dialog
 * finishes. The onOpened and onWaitBoxOpened hooks receive each dialog once it is shown. Record
 * texts are Windows-1252 bytes, turned into QString with fromCp1252 for display and back with
 * toCp1252 after editing. The wait box is the one dialog returned to its caller, which owns it and
 * decides when it closes.
 */
#include "frame/CddbDialogs.h"

#include "frame/FrmSetProxy.h"
#include "platform/Codec.h"
#include "platform/Platform.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvex {

namespace {

// The box is a child of the dialog, so the dialog deletes it; accepted and rejected map straight
// onto accept and reject, so the dialog's result tells which button ended it.
QDialogButtonBox* buttons(QDialog& dialog, QDialogButtonBox::StandardButtons which)
{
    auto* box = new QDialogButtonBox(which, &dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return box;
}

QString candidateText(const CddbDiscRecord& r)
{
    // For example, artist "A", title "T", category "rock" and disc id "0a1b2c3d" read "A / T
    // (rock 0a1b2c3d)".
    return QStringLiteral("%1 / %2  (%3 %4)")
        .arg(fromCp1252(r.artist), fromCp1252(r.title), fromCp1252(r.category), fromCp1252(r.discId));
}

// An e-mail address as a submission carries it: a name, "@" and a host, nothing blank.
bool isMailAddress(const QString& text)
{
    // at > 0 needs a name before the "@", the lastIndexOf test allows just one "@", and at + 1 <
    // size needs a host after it. "a@b" passes; "@b", "a@", "a@b@c" and "a b@c" fail. The host is
    // not checked further.
    const qsizetype at = text.indexOf(u'@');
    return at > 0 && at == text.lastIndexOf(u'@') && at + 1 < text.size()
        && !std::any_of(text.begin(), text.end(), [](QChar ch) { return ch.isSpace(); });
}

// The music browser's address: a web page, nothing the desktop would run.
bool isWebAddress(const QString& text)
{
    // StrictMode rejects malformed text, and the scheme test turns away file: and any other
    // scheme.
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty();
}

} // namespace

CddbDialogs::CddbDialogs(Platform& platform, QWidget* mainWindow) : platform_(platform), mainWindow_(mainWindow)
{
}

bool CddbDialogs::run(QDialog& dialog)
{
    // run returns true only when the dialog ended accepted; Cancel, Esc, closing the window and a
    // wait that ends early all give false.
    dialog.setWindowModality(Qt::ApplicationModal);
    bool done = false;
    // The dialog is the connection's context, so the lambda goes with the dialog, and done lives
    // on this stack frame for the whole wait.
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&done] { done = true; });
    dialog.show();
    // The hook runs after show, so it sees a visible dialog whose widgets can be found by object
    // name.
    if (onOpened)
        onOpened(&dialog);
    platform_.waitUntil([&done] { return done; });
    // Rejecting sets the result to Rejected, so a wait that stopped without the dialog finishing
    // counts as a cancel.
    if (!done)
        dialog.reject(); // a wait that could never end (nothing left on a simulated clock)
    return dialog.result() == QDialog::Accepted;
}

std::unique_ptr<QDialog> CddbDialogs::openWaitBox(const QString& text, std::function<void()> onCancel)
{
    // The caller owns the returned dialog and closes the box by destroying it; nothing here waits
    // on it.
    auto dialog = std::make_unique<QDialog>(mainWindow_);
    dialog->setObjectName(QStringLiteral("dlgCddbWait"));
    dialog->setWindowTitle(QStringLiteral("CDDB lookup"));
    dialog->setWindowModality(Qt::NonModal);
    auto* layout = new QVBoxLayout(dialog.get());
    auto* label = new QLabel(text, dialog.get());
    label->setObjectName(QStringLiteral("lbCddbWait"));
    layout->addWidget(label);
    // Esc and the window's close button cancel as the button does.
    layout->addWidget(buttons(*dialog, QDialogButtonBox::Cancel));
    // Cancel, Esc and the close button all end in rejected, so onCancel runs once for each of
    // them; an empty onCancel does nothing.
    QObject::connect(dialog.get(), &QDialog::rejected, dialog.get(), [onCancel = std::move(onCancel)] {
        if (onCancel)
            onCancel();
    });
    dialog->show();
    if (onWaitBoxOpened)
        onWaitBoxOpened(dialog.get());
    return dialog;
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
    // With the first row current, OK without a click picks the first candidate; on an empty list
    // the current row stays -1.
    if (!candidates.empty())
        list->setCurrentRow(0);
    // A double click makes its item current before accepting, so the row returned is the one
    // clicked.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    layout->addWidget(new QLabel(QStringLiteral("Choose the disc:"), &dialog));
    layout->addWidget(list);
    layout->addWidget(buttons(dialog, QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
    if (!run(dialog))
        return -1;
    // An index into candidates, or -1 when the dialog was cancelled.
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
    // Plain text, so a host name from the options is shown as typed and never read as markup.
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
    // A year of 0 is shown blank, not as "0".
    QString text = QStringLiteral("Artist: %1\nTitle: %2\nCategory: %3\nDisc id: %4\nGenre: %5\nYear: %6\n")
                       .arg(fromCp1252(r.artist), fromCp1252(r.title), fromCp1252(r.category), fromCp1252(r.discId),
                            fromCp1252(r.genre), r.year ? QString::number(r.year) : QString());
    // Tracks are numbered from 1 and listed in record order after the disc's fields.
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

// Only the artist, title and track titles can be edited; every other field, serverTexts among
// them, is carried over unchanged. On Cancel, or when the edited record equals the old one, the
// caller's unchanged value comes back and record is left as it was; otherwise record takes the
// edits and kDiscChanged is returned.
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
    // One line edit per track title, named txtTrack1, txtTrack2 and so on, in record order.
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
    // The whole record is compared, so text typed back to what it was counts as no change.
    if (edited == record)
        return unchanged;
    record = edited;
    return kDiscChanged;
}

bool CddbDialogs::editOptions(CddbLookupOptions& options)
{
    QDialog dialog(mainWindow_);
    dialog.setObjectName(QStringLiteral("dlgCddbOptions"));
    dialog.setWindowTitle(QStringLiteral("CDDB Options"));
    auto* form = new QFormLayout(&dialog);
    auto* text = new Cp1252Validator(&dialog);
    auto* port = new PortValidator(&dialog);
    auto field = [&dialog, form](const char* name, const QString& label, const QString& value, QValidator* check) {
        auto* edit = new QLineEdit(value, &dialog);
        edit->setObjectName(QLatin1String(name));
        edit->setValidator(check);
        form->addRow(label, edit);
        return edit;
    };
    // A port of 0 (the usual port) shows blank, and a blank field turns back into 0 through toInt
    // below, so the setting survives a round trip.
    const auto portText = [](int n) { return n > 0 ? QString::number(n) : QString(); };
    QLineEdit* server = field("txtServer", QStringLiteral("CDDB server"), options.serverHost, text);
    // The placeholder shows the default host, since an empty server means the server the program
    // was set up with.
    server->setPlaceholderText(CddbServer{}.host);
    QLineEdit* serverPort = field("txtServerPort", QStringLiteral("Server port"), portText(options.serverPort), port);
    QLineEdit* mail = field("txtEmail", QStringLiteral("E-mail address for submissions"), options.submitAddress, text);
    QLineEdit* browser = field("txtBrowser", QStringLiteral("Music browser address"), options.browserAddress, text);
    QLineEdit* proxy = field("txtProxyName", QStringLiteral("Proxy"), options.proxyName, text);
    QLineEdit* proxyPort = field("txtProxyPort", QStringLiteral("Proxy port"), portText(options.proxyPort), port);
    QLineEdit* client = field("txtClientName", QStringLiteral("Proxy user name"), options.clientName, text);
    QLineEdit* password = field("txtPassWord", QStringLiteral("Proxy password"), options.password, text);
    password->setEchoMode(QLineEdit::Password);
    auto* problem = new QLabel(&dialog);
    problem->setObjectName(QStringLiteral("lbProblem"));
    problem->setTextFormat(Qt::PlainText);
    form->addRow(problem);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // An invalid address keeps the dialog open with the reason shown in lbProblem; empty e-mail
    // and browser fields are accepted.
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, [&] {
        if (!mail->text().trimmed().isEmpty() && !isMailAddress(mail->text().trimmed()))
            problem->setText(QStringLiteral("The e-mail address is not one (name@host)."));
        else if (!browser->text().trimmed().isEmpty() && !isWebAddress(browser->text().trimmed()))
            problem->setText(QStringLiteral("The music browser address is not a web address (http:// or https://)."));
        else
            dialog.accept();
    });
    form->addRow(box);
    if (!run(dialog))
        return false;
    // Host and addresses are trimmed, but the proxy user name and password are kept exactly as
    // typed.
    options.serverHost = server->text().trimmed();
    options.serverPort = serverPort->text().toInt();
    options.submitAddress = mail->text().trimmed();
    options.browserAddress = browser->text().trimmed();
    options.proxyName = proxy->text().trimmed();
    options.proxyPort = proxyPort->text().toInt();
    options.clientName = client->text();
    options.password = password->text();
    return true;
}

} // namespace tarvex
