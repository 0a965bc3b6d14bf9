#include "panel/MainWindowPanels.h"

#include "frame/FrmOrn.h"

namespace tarvex {

MainWindowPanels::MainWindowPanels(frmOrn& window)
    : m_window(window),
      m_titleReception(window.link()),
      m_discReads(window.link()),
      m_discList(window.shared(), changerDiscListReads(window.link(), m_titleReception, m_discReads)),
      m_editTab(window),
      m_controlTab(window),
      m_idleTick(window, m_discList, *m_editTab.cmbTextDno(), m_controlTab),
      m_keys(window, m_controlTab.tab()),
      m_uploads(window.link(), m_titleReception),
      m_program(window, m_controlTab.tab(), m_discReads, m_titleReception, m_uploads),
      m_statusDisplay(window, m_controlTab, m_discReads),
      m_presentation(window, m_controlTab, m_keys, m_discReads, m_titleReception),
      m_ufnEditor(window, m_uploads, m_editTab.cmdUFEdit())
{
    window.setEditTab(&m_editTab);
    window.setControlTab(&m_controlTab);
    m_idleTick.Refresh_Status_Display = [this] { return m_statusDisplay.Refresh_Status_Display(); };
    m_controlTab.Reset_Status_Cache = [this] { m_statusDisplay.Reset_Status_Cache(); };
    m_controlTab.Show_Current_Disc_No = [this] { m_statusDisplay.Show_Current_Disc_No(); };
    m_controlTab.Show_Current_Track_No = [this] { m_statusDisplay.Show_Current_Track_No(); };
    m_statusDisplay.Show_Loaded_Disc = [this] { m_presentation.Show_Loaded_Disc(); };
    window.link().TM232c.onTick = [this] { m_idleTick.TM232c_Timer(); };
    m_editTab.Open_Track_Title = [this](const QString& path) { return m_controlTab.lists().Open_Track_Title(path); };
}

MainWindowPanels::~MainWindowPanels()
{
    m_window.link().TM232c.onTick = nullptr;
    m_window.setEditTab(nullptr);
    m_window.setControlTab(nullptr);
}

} // namespace tarvex
