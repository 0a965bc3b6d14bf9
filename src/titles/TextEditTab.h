#pragma once

#include "frame/MainWindowTabs.h"
#include "titles/DiscNumberBox.h"
#include "titles/TitleGrid.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;

namespace tarvex {

class frmOrn;

// The Edit tab on the main window's panel picStab(0): the disc number box `cmbTextDno`,
// which the mode pass of the idle tick refills from the disc list file, and the PC side of
// the loaded disc: disc title `TxtDTitle1`, artist `txtArtist1` and the title grid
// `grdWin` with its cell editor `TxtForEdit`. A disc title file moves into the PC side and
// back through Open_DISC_File and Write_DISC_File.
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

    QLineEdit* TxtDTitle1() const { return m_TxtDTitle1; }
    QLineEdit* txtArtist1() const { return m_txtArtist1; }
    TitleGrid* grdWin() const { return m_grdWin; }
    CellEditor* TxtForEdit() const { return m_TxtForEdit; }
    TitleGridEditor& grid() { return *m_grid; }
    // Opens the user-file-name editor.
    QPushButton* cmdUFEdit() const { return m_cmdUFEdit; }

    // Marks the tab's titles as changed, once a load has completed (EditLoadState 255).
    void Set_Text_Changed();

    // Writes the PC side into the title file at path (DataDir + "DISC" + EditDiscNo +
    // ".txt"), or into its ".tmp" file while EditDiscId holds no id; the file is replaced
    // whole, in the DVD layout when the grid holds a DVD's titles; a title file there that
    // carries another disc's id is stashed first. Takes the track range from the grid into
    // EditMinTno and EditMaxTno. Then brings the Control tab up to date: the disc list item
    // of the loaded disc EditDiscNo, or the lists of the disc in the player. False, with
    // *error, when a file could not be stashed or written (nothing else changes).
    [[nodiscard]] bool Write_DISC_File(const QString& path, QString* error = nullptr);
    // Parse_DISC_File, then lbBackTextInfo shows path (empty when there is no file) and
    // EditDiscNo takes the number box's value.
    bool Open_DISC_File(const QString& path);
    // Fills the grid (rows and "FULL Length Title"), TxtDTitle1 and txtArtist1 from the title
    // file; a missing key leaves its field. Track numbers are cut to 0 to 99 and the grid
    // gets at least one track row. False, changing nothing, when it cannot be read.
    bool Parse_DISC_File(const QString& path);

    // Refreshes the Control tab's lists from a title file of the disc in the player
    // (the Control tab's Open_Track_Title); nothing happens while it is empty.
    std::function<int16_t(const QString& path)> Open_Track_Title;

private:
    frmOrn& m_window;
    QPointer<QWidget> m_content;
    DiscNumberBox* m_cmbTextDno = nullptr;
    QLineEdit* m_TxtDTitle1 = nullptr;
    QLineEdit* m_txtArtist1 = nullptr;
    TitleGrid* m_grdWin = nullptr;
    CellEditor* m_TxtForEdit = nullptr;
    QPushButton* m_cmdUFEdit = nullptr;
    std::unique_ptr<TitleGridEditor> m_grid;
};

} // namespace tarvex
