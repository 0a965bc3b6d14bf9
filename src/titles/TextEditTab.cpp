#include "titles/TextEditTab.h"

#include "frame/FrmOrn.h"
#include "link/Shared.h"

#include <QBoxLayout>
#include <QLabel>

namespace tarvex {

TextEditTab::TextEditTab(frmOrn& window) : m_window(window)
{
    // The panel's band above its status line.
    m_content = new QWidget(window.picStab(0));
    m_content->setObjectName(QStringLiteral("TextEditTab"));
    m_content->setGeometry(0, 0, frmOrn::kPanelWidth, frmOrn::kStatusTop);

    m_cmbTextDno = new DiscNumberBox(window.shared(), m_content);
    m_cmbTextDno->setObjectName(QStringLiteral("cmbTextDno"));
    m_cmbTextDno->setMaxVisibleItems(20);
    m_cmbTextDno->setMinimumContentsLength(4);
    m_cmbTextDno->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    auto* label = new QLabel(QStringLiteral("Disc No."), m_content);
    label->setBuddy(m_cmbTextDno);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_cmbTextDno);
    row->addStretch(1);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 16, 16, 16);
    column->addLayout(row);
    column->addStretch(1);
}

TextEditTab::~TextEditTab()
{
    // The panel may go with the window first.
    delete m_content.data();
}

void TextEditTab::Init_Text_Edit_Tab()
{
    m_window.Show_Tab_Panel(0);
    m_window.shared().PanelFlags |= PANEL_EDIT_READY;
}

int TextEditTab::Save_Text_Ask()
{
    return 6;
}

} // namespace tarvex
