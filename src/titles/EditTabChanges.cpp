#include "titles/EditTabChanges.h"

#include "frame/FrmOrn.h"
#include "link/Shared.h"
#include "titles/TextEditTab.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

namespace tarvex {

EditTabChanges::EditTabChanges(TextEditTab& tab) : m_tab(tab) {}

Shared& EditTabChanges::shared()
{
    return m_tab.window().shared();
}

void EditTabChanges::Set_Text_Changed()
{
    if (shared().EditLoadState != 255)
        return;
    shared().TextChanged = true;
    m_tab.saveButton()->setEnabled(true);
}

void EditTabChanges::Clear_Text_Changed()
{
    shared().TextChanged = false;
    m_tab.saveButton()->setEnabled(false);
}

uint8_t EditTabChanges::UFListindex_byte() const
{
    const QListWidget* list = m_tab.lstTextUFile();
    unsigned byte = 0;
    for (int i = 0; i < list->count(); ++i) {
        byte >>= 1;
        if (list->item(i)->checkState() == Qt::Checked)
            byte |= 0x80;
    }
    return uint8_t(byte);
}

void EditTabChanges::UFByte_to_Listindex(uint8_t& byte)
{
    QListWidget* list = m_tab.lstTextUFile();
    for (int i = list->count() - 1; i >= 0; --i) {
        list->item(i)->setCheckState(byte >= 128 ? Qt::Checked : Qt::Unchecked);
        byte = uint8_t(byte << 1);
    }
}

int EditTabChanges::musicTypeCode(int index)
{
    return index <= 0 ? 0 : index + 1;
}

int EditTabChanges::musicTypeIndex(int code)
{
    // A code the list has no entry for shows the first entry.
    if (code <= 0 || code > TextEditTab::kMusicTypeCount)
        return 0;
    return code - 1;
}

void EditTabChanges::showMusicType(int code)
{
    m_tab.cmbTextMType()->setCurrentIndex(musicTypeIndex(code));
}

int EditTabChanges::Save_Text_Ask()
{
    return saveQuestion ? saveQuestion() : 6;
}

} // namespace tarvex
