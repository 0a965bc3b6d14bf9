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
      m_program(window, m_controlTab.tab(), m_discReads, m_titleReception, m_uploads)
{
    window.setEditTab(&m_editTab);
    window.setControlTab(&m_controlTab);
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
