#include "frame/FrmOrn.h"

#include <cstdlib>

#include "frame/CddbClient.h"
#include "frame/Configuration.h"
#include "frame/FrmOptions.h"
#include "frame/HelpDocument.h"
#include "frame/MainWindowTabs.h"
#include "frame/ProgramPicture.h"
#include "frame/ProgramTitle.h"
#include "frame/ProxyFile.h"
#include "frame/Twips.h"
#include "frame/WindowPosition.h"
#include "link/ProgramPlayFile.h"
#include "link/Shared.h"
#include "platform/Messages.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>

namespace tarvex {

namespace {

// The picture under everything: seen while the tabs are hidden (during the link start and
// until the first mode pass shows a tab, and during Read ALL DISCS).
class OrnPicture : public QWidget {
public:
    using QWidget::QWidget;

    // Drawn while the splash shows, so that the main window's first paint only copies it.
    void drawAhead()
    {
        const qreal ratio = devicePixelRatioF();
        ahead_ = QPixmap(size() * ratio);
        ahead_.setDevicePixelRatio(ratio);
        QPainter p(&ahead_);
        draw(p);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (!ahead_.isNull() && ahead_.deviceIndependentSize() == QSizeF(size())) {
            p.drawPixmap(0, 0, ahead_);
            ahead_ = QPixmap(); // later paints draw: the copy would only hold memory
            return;
        }
        ahead_ = QPixmap();
        draw(p);
    }

private:
    void draw(QPainter& p)
    {
        paintSky(p, rect(), QColor(0x1f, 0x3b, 0x5c), QColor(0x0d, 0x1a, 0x2a));
        const QPointF centre(width() / 2.0, height() / 2.0 - 40);
        paintDiscStack(p, centre - QPointF(30, 0), 54);
        // Under the emblem the title, and the caption's "ver" and version.
        paintTitle(p, QRectF(0, centre.y() + 66, width(), 110), Qt::AlignHCenter,
                   mainWindowCaption().mid(programTitle().size() + 1), QColor(0xe8, 0xf0, 0xfa),
                   QColor(0x9f, 0xb8, 0xd6));
    }

    QPixmap ahead_;
};

QLabel* makeStatusLabel(QWidget* panel)
{
    auto* label = new QLabel(panel);
    label->setTextFormat(Qt::PlainText);
    label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setMargin(6);
    label->setAutoFillBackground(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, QColor(0xf4, 0xf6, 0xf9));
    pal.setColor(QPalette::WindowText, QColor(0x1f, 0x3b, 0x5c));
    label->setPalette(pal);
    label->setGeometry(8, frmOrn::kStatusTop, frmOrn::kPanelWidth - 16, 46);
    label->setMargin(2);
    return label;
}

QWidget* makePanel(QTabWidget* tabs, const QString& header, const char* name)
{
    // The page is what the tab control shows and hides; the panel on it is shown, hidden,
    // enabled and disabled by the tab switch alone.
    auto* page = new QWidget;
    page->setFixedSize(frmOrn::kPanelWidth, frmOrn::kPanelHeight);
    auto* panel = new QWidget(page);
    panel->setObjectName(QLatin1String(name));
    panel->setGeometry(0, 0, frmOrn::kPanelWidth, frmOrn::kPanelHeight);
    panel->hide();
    tabs->addTab(page, header);
    return panel;
}

void setEnabledIf(QWidget* widget, bool on)
{
    if (widget)
        widget->setEnabled(on);
}

} // namespace

frmOrn::frmOrn(Platform& platform, Shared& shared, Configuration& config, CddbClient& cddb, QSettings& positionStore,
               Hooks hooks, QWidget* parent)
    : QMainWindow(parent),
      tm_display(platform, QStringLiteral("tm_display"), 6000),
      tmContinue_disable(platform, QStringLiteral("tmContinue_disable"), 2000, true),
      platform_(platform),
      shared_(shared),
      config_(config),
      cddb_(cddb),
      positionStore_(positionStore),
      hooks_(std::move(hooks)),
      ui_(platform, shared, this, linkHooks()),
      link_(platform, shared, ui_)
{
    tm_display.onTick = [this] { tm_display_Timer(); };
    buildWindow();
}

frmOrn::~frmOrn() = default;

FrameUi::Hooks frmOrn::linkHooks()
{
    FrameUi::Hooks hooks = hooks_.link;
    // The changer reported another unit: the data folder follows it, telling the user
    // through the information box.
    hooks.changeDataFolder = [this](int unit) {
        config_.Change_Data_Folder(unit, [this](const QString& message, const QString& caption, int style) {
            return ui_.Show_Info_Dialog(message, caption, style);
        });
        const bool folderChanged = shared_.DataDir != config_.settings.DataDir;
        shared_.DataDir = config_.settings.DataDir;
        // Within the report's handling: the tabs follow once the report is done.
        if (folderChanged)
            QMetaObject::invokeMethod(this, [this] { dataFolderChanged(); }, Qt::QueuedConnection);
    };
    return hooks;
}

void frmOrn::dataFolderChanged()
{
    if (controlTab_)
        controlTab_->dataFolderChanged();
    if (editTab_)
        editTab_->dataFolderChanged();
}

void frmOrn::buildWindow()
{
    setObjectName(QStringLiteral("frmOrn"));

    mnuAllRead_ = menuBar()->addAction(QString());
    mnuAllRead_->setObjectName(QStringLiteral("mnuAllRead"));
    mnuopt_ = menuBar()->addAction(QString());
    mnuopt_->setObjectName(QStringLiteral("mnuopt"));
    connect(mnuopt_, &QAction::triggered, this, [this] { mnuopt_Click(); });
    mnuCDDB2_ = menuBar()->addMenu(QStringLiteral("&CDDB2"));
    mnuCDDB2_->setObjectName(QStringLiteral("mnuCDDB2"));
    mnuHelp_ = menuBar()->addAction(QStringLiteral("&HELP"));
    mnuHelp_->setObjectName(QStringLiteral("mnuHelp"));
    connect(mnuHelp_, &QAction::triggered, this, [this] { mnuHelp_Click(); });

    scrollArea_ = new QScrollArea(this);
    scrollArea_->setObjectName(QStringLiteral("scrollArea"));
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidgetResizable(false);
    setCentralWidget(scrollArea_);

    auto* picture = new OrnPicture;
    picOrn_ = picture;
    picOrn_->setObjectName(QStringLiteral("picOrn"));

    stMain_ = new QTabWidget(picOrn_);
    stMain_->setObjectName(QStringLiteral("stMain"));
    picStab0_ = makePanel(stMain_, QStringLiteral("Edit"), "picStab0");
    picStab1_ = makePanel(stMain_, QStringLiteral("Control"), "picStab1");
    for (QWidget* panel : {picStab0_, picStab1_}) {
        panel->setAutoFillBackground(true);
        QPalette pal = panel->palette();
        pal.setColor(QPalette::Window, QColor(0xe3, 0xe9, 0xf0));
        panel->setPalette(pal);
    }

    lbTextInfo_ = makeStatusLabel(picStab0_);
    lbTextInfo_->setObjectName(QStringLiteral("lbTextInfo"));
    lbAudioInfo_ = makeStatusLabel(picStab1_);
    lbAudioInfo_->setObjectName(QStringLiteral("lbAudioInfo"));
    lbBackTextInfo_ = new QLabel(picStab0_);
    lbBackTextInfo_->setObjectName(QStringLiteral("lbBackTextInfo"));
    lbBackTextInfo_->hide();
    lbPLAYINFO_ = new QLabel(picStab1_);
    lbPLAYINFO_->setObjectName(QStringLiteral("lbPLAYINFO"));
    lbPLAYINFO_->hide();

    // The tab control is as large as a panel and its headers; the picture is as large as
    // the tab control and carries it at its top left corner.
    // (The pages have fixed sizes, which only the minimum size hint counts.)
    stMain_->resize(stMain_->minimumSizeHint());
    stMain_->move(0, 0);
    picOrn_->setFixedSize(stMain_->size());
    picture->drawAhead();
    stMain_->hide();
    scrollArea_->setWidget(picOrn_);

    connect(stMain_, &QTabWidget::currentChanged, this, [this](int) { stMain_Click(); });

    setMaximumSize(contentFitSize());
}

QSize frmOrn::contentFitSize() const
{
    return picOrn_->size() + QSize(0, menuBar()->sizeHint().height());
}

QScrollBar* frmOrn::HScroll1() const
{
    return scrollArea_->horizontalScrollBar();
}

QScrollBar* frmOrn::VScroll1() const
{
    return scrollArea_->verticalScrollBar();
}

// ---- Load ------------------------------------------------------------------------------

void frmOrn::Form_Load()
{
    // A first start opens over the screen's work area (then narrowed to the content).
    if (config_.FirstRun) {
        config_.FirstRun = false;
        if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
            storeWindowPosition(s->availableGeometry());
    }

    // The layout stands since the window was built; now the stored place.
    restoreWindowPosition();

    // Captions.
    mnuopt_->setText(messageText(329));
    mnuAllRead_->setText(messageText(449));
    setWindowTitle(mainWindowCaption());

    // Start values.
    ChangerStatus& s = shared_.status;
    s.UnitNo = 255;
    s.CurDiscNo = 0;
    s.CurTrackNo = 0;
    s.CurProgramStep = 0;
    s.PlayMusicType = 0;
    s.StatusByte15 = 0;
    s.PlayMode = 0;
    s.RepeatMode = 0;
    shared_.DataDirUnit = 255;
    // The link reads the data folder and the progress box setting from the shared variables.
    shared_.DataDir = config_.settings.DataDir;
    shared_.SilentMode = config_.settings.SilentMode;

    setUpCddbClient();
    show();

    // The serial port and the link start, or the road without a changer.
    if (link_.Rs232cINIT(config_.settings.ComPort) != 0) {
        shared_.TarminalState = TARMINAL_OFFLINE;
        shared_.MaxDiscNo = 200;
        runWithoutChanger();
        return;
    }
    link_.RS232C_Changer_INIT();
    if (shared_.TarminalState == TARMINAL_FREE) {
        // The tabs stay hidden until the idle tick's first mode pass shows one.
        shared_.FirstRefreshPending = true;
        shared_.LinkEstablished = true;
        link_.TM232c.start();
    } else {
        shared_.LinkEstablished = false;
        runWithoutChanger();
    }
}

void frmOrn::runWithoutChanger()
{
    selectTab(0);
    stMain_->setTabEnabled(1, false);
    stMain_Click(1);
    stMain_->show();
}

void frmOrn::setUpCddbClient()
{
    cddb_.setClientIdentity({programTitle(), QStringLiteral("1")});
    cddb_.setServer(CddbServer{});
    CddbLookupOptions options = cddb_.lookupOptions();

    QString error;
    if (const std::optional<ProxySettings> proxy = readProxyFile(PROXY_File(config_.programFolder()), &error)) {
        options.proxyName = proxy->proxyName;
        options.password = proxy->password;
        options.proxyPort = proxy->port;
        options.clientName = proxy->clientName;
    }
    // The file holds a password: the user must know when it could not be read or deleted.
    if (!error.isEmpty())
        ui_.showPlatformMessage(error, programTitle(), LinkUi::Icon::Information);

    if (!cddb_.setLookupOptions(options) && !options.password.isEmpty())
        ui_.showPlatformMessage(QStringLiteral("No keyring answered: the proxy password serves this session and is "
                                               "not kept for the next start."),
                                programTitle(), LinkUi::Icon::Information);

    // Not registered: the client deals with it, and lookups stay off for this run (the
    // configuration file keeps its value).
    if (cddb_.userRegistration(0) == 0) {
        cddb_.userRegistration(1);
        config_.settings.NoWebSearch = 1;
    }
}

// ---- Position and size -----------------------------------------------------------------

void frmOrn::restoreWindowPosition()
{
    const WindowPosition p = readWindowPosition(positionStore_);
    QRect wanted(twipsToPx(p.Left), twipsToPx(p.Top), twipsToPx(p.Width), twipsToPx(p.Height));
    const QSize fit = contentFitSize();
    if (wanted.width() > 0 && wanted.height() > 0)
        wanted.setSize(wanted.size().boundedTo(fit));

    QList<QRect> workAreas;
    for (const QScreen* s : QGuiApplication::screens())
        workAreas << s->availableGeometry();
    const QRect place = visibleWindowRect(wanted, fit, workAreas);

    resize(place.size());
    move(place.topLeft());
}

void frmOrn::storeWindowPosition(const QRect& place)
{
    QString error;
    if (!tarvex::storeWindowPosition(positionStore_,
                                     {pxToTwips(place.top()), pxToTwips(place.left()), pxToTwips(place.width()),
                                      pxToTwips(place.height())},
                                     &error))
        ui_.showPlatformMessage(error, programTitle(), LinkUi::Icon::Information);
}

void frmOrn::Form_Resize()
{
    // The window never grows beyond its content; smaller, the scroll area shows the bars
    // and moves the picture by their positions.
    const QSize fit = contentFitSize();
    if (width() > fit.width() || height() > fit.height())
        resize(size().boundedTo(fit));
}

void frmOrn::Form_DblClick()
{
    resize(contentFitSize());
}

void frmOrn::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void frmOrn::mouseDoubleClickEvent(QMouseEvent* event)
{
    QMainWindow::mouseDoubleClickEvent(event);
    Form_DblClick();
}

// ---- Close -----------------------------------------------------------------------------

bool frmOrn::lineInUse() const
{
    const int16_t owner = shared_.TarminalState;
    const bool owned = owner == TARMINAL_TITLE || owner == TARMINAL_AUDIO || owner == TARMINAL_READ;
    // A wait below this close (an exchange, a box, a run) could never end once the
    // program is gone, and the save question could never get the line.
    return owned || platform_.waitDepth() > 0;
}

bool frmOrn::lookupWaitsAlone() const
{
    const int16_t owner = shared_.TarminalState;
    const bool owned = owner == TARMINAL_TITLE || owner == TARMINAL_AUDIO || owner == TARMINAL_READ;
    return cddb_.waitingForServer() && !owned;
}

void frmOrn::Form_Unload(bool& cancel)
{
    // A CDDB call that waits for the server with the line free holds nothing of the
    // changer's: the close gives it up instead of waiting for it.
    if (lineInUse() && !lookupWaitsAlone()) {
        QApplication::beep();
        cancel = true;
        return;
    }

    QFile::remove(programPlayFilePath(config_.settings.DataDir));

    int answer = 6;
    if (editTab_ && editTab_->TextChanged()) {
        const FormBusyScope busy(shared_.FormBusy);
        setEnabledIf(editTab_->cmdLoad(), false);
        setEnabledIf(editTab_->cmdSave(), false);
        setEnabledIf(editTab_->cmdReload(), false);
        answer = editTab_->Save_Text_Ask();
        setEnabledIf(editTab_->cmdReload(), shared_.status.ChangerMode == 1);
        setEnabledIf(editTab_->cmdLoad(), true);
    }
    if (answer == 2) {
        cancel = true;
        return;
    }
    // The frame's place and the inside's size, as the load sets them again.
    storeWindowPosition(QRect(pos(), size()));
}

void frmOrn::closeEvent(QCloseEvent* event)
{
    const bool lookupWaits = lookupWaitsAlone();
    bool cancel = false;
    Form_Unload(cancel);
    if (cancel) {
        event->ignore();
        return;
    }
    event->accept();
    if (lookupWaits) {
        // The call is abandoned (its late answer touches nothing) and the program ends at
        // once: the sequence that waited for it must not go on after the close.
        cddb_.giveUpWaiting();
        if (!hooks_.endProgram) {
            positionStore_.sync();
            std::quick_exit(EXIT_SUCCESS);
        }
    }
    if (hooks_.endProgram)
        hooks_.endProgram();
    else
        QCoreApplication::quit();
}

// ---- Tabs ------------------------------------------------------------------------------

void frmOrn::stMain_Click(int)
{
    switch (stMain_->currentIndex()) {
    case 0:
        showOrSetUpTab(0, PANEL_EDIT_READY, [this] { editTab_->Init_Text_Edit_Tab(); }, editTab_ != nullptr);
        focusFirstList(0);
        Show_Status_Message(0, 0);
        break;
    case 1:
        if (shared_.TarminalState == TARMINAL_OFFLINE || shared_.status.ChangerMode != 1
            || shared_.status.CurDiscNo == 0)
            break;
        tmContinue_disable.start();
        showOrSetUpTab(1, PANEL_CONTROL_READY, [this] { controlTab_->Init_Changer_Control_Tab(); },
                       controlTab_ != nullptr);
        Show_Status_Message(1, 1);
        break;
    default:
        break;
    }
}

void frmOrn::selectTab(int tab)
{
    const QSignalBlocker noSwitch(stMain_);
    stMain_->setCurrentIndex(tab);
}

void frmOrn::showOrSetUpTab(int tab, int16_t readyBit, const std::function<void()>& firstVisit, bool hasOwner)
{
    if (shared_.PanelFlags & readyBit) {
        Show_Tab_Panel(tab);
    } else if (hasOwner) {
        firstVisit(); // shows the panel and sets the bit itself
    } else {
        // Nobody fills the tab yet: its empty panel.
        Show_Tab_Panel(tab);
        shared_.PanelFlags |= readyBit;
    }
}

void frmOrn::Show_Tab_Panel(int tab)
{
    if (tab != 0 && tab != 1)
        return;
    QWidget* shown = picStab(tab);
    QWidget* other = picStab(1 - tab);
    shown->setEnabled(true);
    shown->show();
    other->setEnabled(false);
    other->hide();
    focusFirstList(tab);
}

void frmOrn::focusFirstList(int tab)
{
    QWidget* first = nullptr;
    if (tab == 0 && editTab_)
        first = editTab_->cmbTextDno();
    else if (tab == 1 && controlTab_)
        first = controlTab_->cmbDTTL();
    // Focus fails while the window or the tab is not shown; the step is then skipped.
    if (first && first->isVisible() && first->isEnabled())
        first->setFocus();
}

// ---- Status lines ----------------------------------------------------------------------

QString statusMessageText(const Shared& shared, int editDiscNo, int line, int id)
{
    QString text = messageText(900 + id);
    if (line == 0 && (id == 7 || id == 8))
        text += QString::number(editDiscNo);
    if (line == 1 && id == 23) {
        const int mode = shared.status.PlayMode;
        text += (mode == 1 || mode == 2 || mode == 6 || mode == 8) ? QLatin1String("ON") : QLatin1String("OFF");
    }
    if (line == 1 && id == 26)
        text += shared.status.RepeatMode == 1 ? QLatin1String("ON") : QLatin1String("OFF");
    return text;
}

int statusPointSize(const QString& text)
{
    if (text.size() <= 30)
        return 22;
    if (text.size() <= 40)
        return 14;
    return 12;
}

void frmOrn::showStatusText(QLabel* label, const QString& text)
{
    QFont f = label->font();
    f.setPointSize(statusPointSize(text));
    label->setFont(f);
    label->setText(text);
}

void frmOrn::Show_Status_Message(int line, int id)
{
    Show_Status_Text(line, statusMessageText(shared_, editTab_ ? editTab_->EditDiscNo() : 0, line, id));
}

void frmOrn::Show_Status_Text(int line, const QString& text)
{
    tm_display.stop();
    if (line == 0)
        showStatusText(lbTextInfo_, text);
    else if (line == 1)
        showStatusText(lbAudioInfo_, text);
    tm_display.setInterval(6000);
    tm_display.start();
}

void frmOrn::tm_display_Timer()
{
    tm_display.setInterval(1000);
    if (stMain_->currentIndex() == 0) {
        const QString resting = lbBackTextInfo_->text();
        showStatusText(lbTextInfo_, resting.isEmpty() ? messageText(900) : resting);
    } else {
        showStatusText(lbAudioInfo_, lbPLAYINFO_->text());
    }
}

// ---- Options -------------------------------------------------------------------------

void frmOrn::mnuopt_Click()
{
    if (frmOptions_ && frmOptions_->isVisible()) {
        frmOptions_->raise();
        frmOptions_->activateWindow();
        return;
    }
    // Each opening reads the configuration anew into a fresh dialog.
    frmOptions_ = std::make_unique<frmOptions>(*this);
    frmOptions_->Form_Load();
}

// ---- Help ------------------------------------------------------------------------------

void frmOrn::mnuHelp_Click()
{
    // A document that cannot be provided or opened is not reported.
    const QString path = provideHelpDocument(config_.programFolder(), helpSpare_);
    if (path.isEmpty())
        return;
    openDocument(QUrl::fromLocalFile(path));
}

void frmOrn::openDocument(const QUrl& url)
{
    if (hooks_.openUrl)
        hooks_.openUrl(url);
    else
        QDesktopServices::openUrl(url);
}

} // namespace tarvex
