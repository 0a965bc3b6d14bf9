#pragma once

#include "frame/MainWindowTabs.h"
#include "titles/DiscNumberBox.h"

#include <QPointer>

namespace tarvex {

class frmOrn;

// The Edit tab on the main window's panel picStab(0). It holds the disc number box
// `cmbTextDno`, which the mode pass of the idle tick refills from the disc list file.
// Loading, editing and saving titles come with the tab's other controls.
class TextEditTab : public MainWindowEditTab
{
public:
    explicit TextEditTab(frmOrn& window);
    ~TextEditTab() override;
    TextEditTab(const TextEditTab&) = delete;
    TextEditTab& operator=(const TextEditTab&) = delete;

    // Shows the panel and marks the tab as set up.
    void Init_Text_Edit_Tab() override;
    // Nothing can be edited yet, so there is never anything to save: 6.
    int Save_Text_Ask() override;

    DiscNumberBox* cmbTextDno() override { return m_cmbTextDno; }
    QWidget* cmdLoad() override { return nullptr; }
    QWidget* cmdSave() override { return nullptr; }
    QWidget* cmdReload() override { return nullptr; }

private:
    frmOrn& m_window;
    QPointer<QWidget> m_content;
    DiscNumberBox* m_cmbTextDno = nullptr;
};

} // namespace tarvex
