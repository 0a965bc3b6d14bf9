#include "frame/FrmOptions.h"

#include "frame/Configuration.h"
#include "frame/FolderList.h"
#include "frame/FrmOrn.h"
#include "frame/ProgramTitle.h"
#include "link/Shared.h"
#include "platform/AtomicFile.h"
#include "platform/FileError.h"
#include "platform/LineFile.h"
#include "platform/Messages.h"
#include "platform/SerialPort.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>

namespace tarvex {

namespace {

QGroupBox* makeFrame(QWidget* page, const char* name)
{
    auto* frame = new QGroupBox(page);
    frame->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(frame);
    new QVBoxLayout(frame);
    return frame;
}

template <typename W>
W* addTo(QGroupBox* frame, W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    frame->layout()->addWidget(widget);
    return widget;
}

} // namespace

frmOptions::frmOptions(frmOrn& main)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), main_(main)
{
    designFolder_ = QDir::cleanPath(main_.config().defaultDataDir());
    buildDialog();
}

frmOptions::~frmOptions() = default;

void frmOptions::buildDialog()
{
    // A window of its own: a child window would be disabled with the main window.
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("OPTIONS"));

    tbsOpt = new QTabWidget(this);
    tbsOpt->setObjectName(QStringLiteral("tbsOpt"));
    for (int n = 1; n <= 3; ++n) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("pictopt%1").arg(n));
        page->setEnabled(false);
        tbsOpt->addTab(page, QString());
        pictopt_[n - 1] = page;
    }

    fraFolda = makeFrame(pictopt(1), "fraFolda");
    dltDrive = addTo(fraFolda, new FolderList, "dltDrive");
    folders_ = dltDrive->folders();
    dltDrive->setMinimumSize(360, 240);

    fraCOM = makeFrame(pictopt(2), "fraCOM");
    comButtons_ = new QButtonGroup(this);
    for (int n = 1; n <= 4; ++n) {
        auto* button = addTo(fraCOM, new QRadioButton(QStringLiteral("COM %1").arg(n)),
                             qPrintable(QStringLiteral("optCom%1").arg(n)));
        // COM n is a name of another system: the tooltip says which device it opens here.
        button->setToolTip(serialDeviceForPort(n));
        comButtons_->addButton(button, n);
        optCom_[n - 1] = button;
    }
    static_cast<QVBoxLayout*>(fraCOM->layout())->addStretch();

    fraEtc = makeFrame(pictopt(3), "fraEtc");
    chkNoWeb = addTo(fraEtc, new QCheckBox, "chkNoWeb");
    chkWeb = addTo(fraEtc, new QCheckBox, "chkWeb");
    chkInit = addTo(fraEtc, new QCheckBox, "chkInit");
    chkSilent = addTo(fraEtc, new QCheckBox, "chkSilent");
    static_cast<QVBoxLayout*>(fraEtc->layout())->addStretch();

    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setAutoDefault(false);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tbsOpt);
    layout->addLayout(buttons);

    connect(tbsOpt, &QTabWidget::currentChanged, this, [this] { tbsOpt_Click(); });
    connect(chkNoWeb, &QCheckBox::toggled, this, [this] { chkNoWeb_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

// ---- Opening ---------------------------------------------------------------------------

void frmOptions::Form_Load()
{
    for (int tab = 0; tab < 3; ++tab) {
        tbsOpt->setTabText(tab, messageText(369 + tab));
        tbsOpt->setTabToolTip(tab, messageText(372 + tab));
    }
    chkInit->setText(messageText(375));
    chkSilent->setText(messageText(376));
    chkNoWeb->setText(messageText(450));
    chkWeb->setText(messageText(377));
    cmdOK->setText(messageText(378));
    cmdCancel->setText(messageText(379));
    fraCOM->setTitle(messageText(380));
    fraFolda->setTitle(messageText(381));
    fraEtc->setTitle(messageText(459));

    // Controls whose key is missing, or whose value is not one they offer, keep their
    // state as built: no port, no box set, the default data folder.
    ConfigSettings settings;
    settings.DataDir = designFolder_;
    if (const auto lines = readLines(main_.config().configPath()))
        readConfigLines(*lines, settings);
    if (!setDltDrivePath(settings.DataDir))
        setDltDrivePath(designFolder_);
    if (settings.ComPort >= 1 && settings.ComPort <= 4)
        optCom(settings.ComPort)->setChecked(true);
    chkSilent->setChecked(settings.SilentMode == 1);
    chkInit->setChecked(settings.InitMode == 1);
    chkNoWeb->setChecked(settings.NoWebSearch == 1);
    chkWeb->setChecked(settings.AlwaysWebSearch == 1);

    adjustSize();
    centreOverMainWindow();

    tbsOpt->setCurrentIndex(0);
    tbsOpt_Click();
    main_.setEnabled(false);
    show();
    raise();
    activateWindow();
}

void frmOptions::centreOverMainWindow()
{
    winId(); // the window's handle, for its owner and its frame
    if (QWindow* owner = main_.windowHandle())
        windowHandle()->setTransientParent(owner);
    const QRect area = main_.frameGeometry();
    const QSize outer = size().grownBy(windowHandle()->frameMargins());
    move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

void frmOptions::tbsOpt_Click()
{
    for (int n = 1; n <= 3; ++n)
        pictopt(n)->setEnabled(n - 1 == tbsOpt->currentIndex());
}

void frmOptions::chkNoWeb_Click()
{
    chkWeb->setEnabled(!chkNoWeb->isChecked());
}

QString frmOptions::dltDrivePath() const
{
    const QModelIndex current = dltDrive->currentIndex();
    return current.isValid() ? folders_->filePath(current) : designFolder_;
}

bool frmOptions::setDltDrivePath(const QString& folder)
{
    return dltDrive->showFolder(folder);
}

ConfigSettings frmOptions::chosenSettings() const
{
    ConfigSettings s;
    s.DataDir = dltDrivePath();
    // The root folder already ends in "/".
    if (!s.DataDir.endsWith(u'/'))
        s.DataDir += u'/';
    // No button set: 5, a port no button offers.
    s.ComPort = 5;
    for (int n = 1; n <= 4; ++n) {
        if (optCom(n)->isChecked()) {
            s.ComPort = int16_t(n);
            break;
        }
    }
    s.SilentMode = chkSilent->isChecked() ? 1 : 0;
    s.InitMode = chkInit->isChecked() ? 1 : 0;
    s.NoWebSearch = chkNoWeb->isChecked() ? 1 : 0;
    // Written also while the box is disabled.
    s.AlwaysWebSearch = chkWeb->isChecked() ? 1 : 0;
    s.ProxySet = main_.config().settings.ProxySet;
    return s;
}

// ---- UPDATE and CANCEL -----------------------------------------------------------------

bool frmOptions::SAVE_CONFIG(QString* error)
{
    const ConfigSettings chosen = chosenSettings();
    // The file's line would lose the control characters: another folder would be saved.
    if (const QString problem = dataFolderProblem(chosen.DataDir); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    // The folder may have gone since it was shown; the program needs it to exist.
    if (!QFileInfo(chosen.DataDir).isDir()) {
        setFileError(error, "Cannot use folder", chosen.DataDir, QStringLiteral("it does not exist"));
        return false;
    }
    Configuration& config = main_.config();
    if (!writeFileAtomic(config.configPath(), configFileContent(chosen), error))
        return false;
    config.settings = chosen;
    return true;
}

void frmOptions::cmdOK_Click()
{
    // No second UPDATE, CANCEL or choice while this one runs and its boxes wait.
    setEnabled(false);

    QString error;
    if (!SAVE_CONFIG(&error)) {
        showProblem(error);
        setEnabled(true);
        return;
    }

    Configuration& config = main_.config();
    Shared& shared = main_.shared();
    if (!config.LOAD_CONFIG(&error))
        showProblem(error);
    const bool folderChanged = shared.DataDir != config.settings.DataDir;
    shared.DataDir = config.settings.DataDir;
    shared.SilentMode = config.settings.SilentMode;
    if (folderChanged)
        main_.dataFolderChanged();

    // Without a changer the port and the link start are tried again; a changer that is
    // linked keeps its port until the next start. A link start already running below this
    // click (the reconnection) decides the link itself.
    ChangerLink& link = main_.link();
    if (shared.TarminalState == TARMINAL_OFFLINE && !link.exchangeRunning() && !link.reportRunning()
        && link.platform().waitDepth() == 0) {
        if (link.Rs232cINIT(config.settings.ComPort) == 0) {
            link.RS232C_Changer_INIT();
            // The load above put the default user-file names into "ufn.txt"; the first
            // mode pass reads the changer's own, so the defaults are never uploaded over them.
            if (shared.TarminalState == TARMINAL_FREE)
                shared.FirstRefreshPending = true;
        }
    } else if (shared.LinkUp == 1 && shared.TarminalState != TARMINAL_OFFLINE) {
        // A linked changer: the next mode pass reads its user-file names over the start-up
        // names the load wrote, so that the editor never offers the defaults for upload.
        shared.FirstRefreshPending = true;
        link.raiseModeChange();
    }

    Form_Unload(Accepted);
}

void frmOptions::cmdCancel_Click()
{
    Form_Unload(Rejected);
}

void frmOptions::reject()
{
    // The close box and Esc during an UPDATE would leave the main window enabled under it.
    if (isEnabled())
        cmdCancel_Click();
}

void frmOptions::Form_Unload(int result)
{
    QDialog::done(result);
    setEnabled(true);
    main_.setEnabled(true);
    main_.raise();
    main_.activateWindow();
}

void frmOptions::showProblem(const QString& text)
{
    main_.ui().Show_Info_Dialog(text, programTitle(), 0);
    // The box gives the main window back when it closes; the dialog is still open.
    main_.setEnabled(false);
}

} // namespace tarvex
