#include "frame/Startup.h"

#include "frame/FrmSetProxy.h"
#include "frame/FrmSplash.h"
#include "frame/ProgramFiles.h"
#include "frame/ProgramTitle.h"
#include "frame/StartupUi.h"
#include "platform/Messages.h"

#include <QDebug>

namespace tarvex {

Startup::Startup(QString programFolder, Platform& platform, StartupUi& ui)
    : initTM(platform, QStringLiteral("initTM"), 3000, true)
    , prepareTM(platform, QStringLiteral("prepareTM"), 200, true)
    , m_ui(ui)
    , m_config(programFolder)
    , m_singleCopy(programFolder)
{
    initTM.onTick = [this] { initTM_Timer(); };
    prepareTM.onTick = [this] { m_ui.prepareMainWindow(); };
}

Startup::~Startup() = default;

bool Startup::Main()
{
    // The lock and the configuration live in the program folder; a first start makes it.
    QString error;
    if (!makeFolder(m_config.programFolder(), &error))
        qWarning().noquote() << error;

    switch (m_singleCopy.acquire()) {
    case SingleCopy::Result::OtherCopyRunning:
        m_ui.platformMessage(messageText(302), programTitleWithVersion(), StartupUi::Icon::Exclamation,
                             StartupUi::Buttons::Ok);
        m_ui.terminate();
        return false;
    case SingleCopy::Result::Unavailable:
        // Without a writable program folder the program still runs; the configuration
        // load tells the user what it could not write.
        qWarning().noquote() << m_singleCopy.errorString();
        break;
    case SingleCopy::Result::Acquired:
        m_ownsLock = true;
        break;
    }
    frmSplash_Load();
    return true;
}

void Startup::frmSplash_Load()
{
    m_splash = std::make_unique<frmSplash>();
    m_splash->setCursor(Qt::WaitCursor);
    // The desktop's proportional sans-serif face.
    m_config.FontName = QStringLiteral("Sans Serif");
    // Shown now and drawn from the event loop (or a box's wait), within its 3 seconds, as a
    // window system draws a new window; an offscreen one would draw it inside show().
    m_splash->setUpdatesEnabled(false);
    m_splash->show();
    m_splash->setUpdatesEnabled(true);

    QString error;
    if (!m_config.LOAD_CONFIG(&error))
        showError(error);
    // Only the one copy that holds the lock may take a temporary file for a leftover: no
    // other copy can be in the middle of a rename.
    if (m_ownsLock)
        removeProgramLeftovers(m_config);

    if (m_config.needsFirstUseNotice())
        m_ui.platformMessage(firstUseNotice(), programTitle(), StartupUi::Icon::None, StartupUi::Buttons::Ok);

    initTM.start();
    prepareTM.start();
}

void Startup::initTM_Timer()
{
    initTM.stop();
    prepareTM.stop();
    if (m_config.settings.ProxySet != 0) {
        m_ui.showMainWindow();
    } else if (m_ui.platformMessage(QStringLiteral("Are you connecting to the internet through a proxy ?"),
                                    QStringLiteral("First Setting"), StartupUi::Icon::None,
                                    StartupUi::Buttons::YesNo)
               == StartupUi::AnswerYes) {
        showProxyDialog();
    } else {
        m_config.settings.ProxySet = 1;
        QString error;
        if (!m_config.rewriteProxySet(&error))
            showError(error);
        m_ui.showMainWindow();
    }
    if (m_splash) {
        m_splash->unsetCursor();
        m_splash.reset();
    }
}

void Startup::showProxyDialog()
{
    m_proxy = std::make_unique<frmSetProxy>(m_config, m_ui);
    QObject::connect(m_proxy.get(), &frmSetProxy::stored, m_proxy.get(), [this] {
        // Called from the dialog's own button: it goes once the click is over.
        m_proxy.release()->deleteLater();
        m_ui.showMainWindow();
    });
    QObject::connect(m_proxy.get(), &frmSetProxy::cancelled, m_proxy.get(), [this] { m_ui.terminate(); });
    m_proxy->show();
}

void Startup::showError(const QString& text)
{
    m_ui.platformMessage(text, programTitle(), StartupUi::Icon::Exclamation, StartupUi::Buttons::Ok);
}

} // namespace tarvex
