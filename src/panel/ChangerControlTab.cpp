#include "panel/ChangerControlTab.h"

#include "frame/Configuration.h"
#include "frame/TabWindow.h"
#include "link/Shared.h"
#include "platform/Codec.h"
#include "platform/Messages.h"
#include "platform/SharedProcs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tarvex {

namespace {

ControlTab* placedTab(TabPanels& window)
{
    // The panel's band above its status line.
    auto* tab = new ControlTab(window.picStab(1));
    tab->setObjectName(QStringLiteral("ControlTab"));
    tab->setGeometry(0, 0, TabPanels::kPanelWidth, TabPanels::kStatusTop);
    return tab;
}

void runIfSet(const std::function<void()>& step)
{
    if (step)
        step();
}

} // namespace

ChangerControlTab::ChangerControlTab(TabPanels& window)
    : m_window(window), m_tab(placedTab(window)), m_lists(*m_tab, window.shared(), m_state)
{
}

ChangerControlTab::~ChangerControlTab()
{
    // The panel may go with the window first.
    delete m_tab.data();
}

bool ChangerControlTab::Open_TMPFile_DISC(QString* error)
{
    return m_lists.Open_TMPFile_DISC(m_window.shared().DataDir, error);
}

void ChangerControlTab::discTitleChanged(int discNo, const QString& discTitle)
{
    ListCombo& list = *m_tab->cmbDTTL;
    const QByteArray tag = Bracket_Number(int16_t(discNo)).left(6);
    for (int i = 0; i < list.count(); ++i) {
        const QByteArray item = list.item(i);
        if (item.left(6) == tag) {
            list.setItem(i, item.left(6) + toCp1252(discTitle));
            break;
        }
    }
}

void ChangerControlTab::dataFolderChanged()
{
    if (!(m_window.shared().PanelFlags & PANEL_CONTROL_READY))
        return;
    m_tab->cmbTTTL->clearItems();
    ControlTab::setText(m_tab->txtDTTL, QByteArray());
    ControlTab::setText(m_tab->txtTTTL, QByteArray());
    ControlTab::setText(m_tab->txtArtistAUDIO, QByteArray());
    // A disc list file the new folder lacks leaves the lists empty until the changer's list
    // is read into it.
    Open_TMPFile_DISC();
    m_state.ShownDiscNo = 0;
    runIfSet(Show_Current_Disc_No);
}

void ChangerControlTab::Init_Changer_Control_Tab()
{
    const QString& face = m_window.config().FontName;
    for (QWidget* w : std::initializer_list<QWidget*>{m_tab->txtDTTL, m_tab->cmbDTTL, m_tab->cmbTTTL, m_tab->txtTTTL,
                                                      m_tab->txtArtistAUDIO}) {
        if (face.isEmpty())
            break;
        QFont f = w->font();
        f.setFamily(face);
        w->setFont(f);
    }
    m_tab->cmdPGMPlay->setToolTip(messageText(412));
    runIfSet(Reset_Status_Cache);
    m_tab->cmbDTTL->clearItems();
    m_tab->cmbTTTL->clearItems();
    runIfSet(Show_Current_Disc_No);
    runIfSet(Show_Current_Track_No);
    // A disc list file that cannot be read leaves the lists empty; the mode pass that
    // brought the tab up reports it.
    Open_TMPFile_DISC();
    m_window.Show_Tab_Panel(1);
    m_window.shared().PanelFlags |= PANEL_CONTROL_READY;
}

} // namespace tarvex
