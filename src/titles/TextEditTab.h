#pragma once

#include "frame/TabWindow.h"
#include "titles/DiscNumberBox.h"
#include "titles/EditTabModel.h"
#include "store/TitleFile.h"
#include "titles/TitleGrid.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <utility>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tarvex {

class EditTabChanges;
class EditTabLoad;

// The Edit tab on the main window's panel picStab(0), one disc in two columns: on the left
// the PC's title file (disc title `TxtDTitle1`, artist `txtArtist1`, the grid's "FULL Length
// Title" column), on the right the changer's title memory (`TxtDTitle2`, `txtArtist2`, the
// grid's "CD Memory's Title" column), with the disc's user files `lstTextUFile` and music
// type `cmbTextMType`, the disc number box `cmbTextDno`, the media picture and the picture
// buttons. The tab lays out and forwards: the load and reload are EditTabLoad's, the change
// tracking, Copy and Save EditTabChanges'. A disc title file moves into the PC side and back
// through Open_DISC_File and Write_DISC_File.
class TextEditTab : public MainWindowEditTab
{
public:
    explicit TextEditTab(EditTabWindow& window);
    ~TextEditTab() override;
    TextEditTab(const TextEditTab&) = delete;
    TextEditTab& operator=(const TextEditTab&) = delete;

    // The first visit: the loader's set-up when there is one, else the panel alone.
    void Init_Text_Edit_Tab() override;
    int Save_Text_Ask() override;

    DiscNumberBox* cmbTextDno() override { return m_cmbTextDno; }
    QWidget* cmdLoad() override;
    QWidget* cmdSave() override;
    QWidget* cmdReload() override;

    QLineEdit* TxtDTitle1() const { return m_TxtDTitle1; }
    QLineEdit* txtArtist1() const { return m_txtArtist1; }
    QLineEdit* TxtDTitle2() const { return m_TxtDTitle2; }
    QLineEdit* txtArtist2() const { return m_txtArtist2; }
    TitleGrid* grdWin() const { return m_grdWin; }
    CellEditor* TxtForEdit() const { return m_TxtForEdit; }
    TitleGridEditor& grid() { return *m_grid; }
    QListWidget* lstTextUFile() const { return m_lstTextUFile; }
    QComboBox* cmbTextMType() const { return m_cmbTextMType; }
    QLabel* lmgIcon() const { return m_lmgIcon; }
    QLabel* lbNewLoad() const { return m_lbNewLoad; }
    QLabel* lbTextDNO() const { return m_lbTextDNO; }
    QLabel* IngTrackTitle() const { return m_IngTrackTitle; }
    QPushButton* loadButton() const { return m_cmdLoad; }
    QPushButton* reloadButton() const { return m_cmdReload; }
    QPushButton* saveButton() const { return m_cmdSave; }
    QPushButton* cmdCopy() const { return m_cmdCopy; }
    // Opens the user-file-name editor.
    QPushButton* cmdUFEdit() const { return m_cmdUFEdit; }
    EditTabWindow& window() { return m_window; }

    EditTabChanges& changes() { return *m_changes; }
    // The loaded disc and what the tab knows of it.
    EditTabModel& model() { return *m_model; }
    const EditTabModel& model() const { return *m_model; }
    bool TextChanged() const override;
    int EditDiscNo() const override;
    void dataFolderChanged() override;
    // The load and reload; the tab works without one (tests of the PC side alone).
    void setLoader(EditTabLoad* load) { m_load = load; }
    EditTabLoad* loader() const { return m_load; }

    // Marks the tab's titles as changed, once a load has completed (EditLoadState 255).
    void Set_Text_Changed();

    // The media kind picture of the loaded disc into lmgIcon; a kind without a picture
    // empties it.
    void Show_Disc_Kind_Icon(int kind);
    // While the user-file-name editor is hidden, the focus goes from its open button to the
    // disc number box.
    void cmdUFEdit_LostFocus();
    // Whether the user-file-name editor's panel is shown; filled by the editor.
    std::function<bool()> ufEditShown;

    // Writes the PC side into the title file at path (DataDir + "DISC" + EditDiscNo +
    // ".txt"), or into its ".tmp" file while EditDiscId holds no id; the file is replaced
    // whole, in the DVD layout when the grid holds a DVD's titles; a title file there that
    // carries another disc's id is stashed first. Takes the track range from the grid into
    // EditMinTno and EditMaxTno. Then brings the Control tab up to date: the disc list item
    // of the loaded disc EditDiscNo, or the lists of the disc in the player. False, with
    // *error, when a file could not be stashed or written (nothing else changes).
    [[nodiscard]] bool Write_DISC_File(const QString& path, QString* error = nullptr);
    // The Control tab brought up to date once the loaded disc's titles are in target, the
    // title file at path or its ".tmp" file.
    void titleFileWritten(const QString& path, const QString& target);
    // Parse_DISC_File, then lbBackTextInfo shows path (empty when there is no file). The
    // loaded disc stays what its load made it, whatever the number box shows.
    bool Open_DISC_File(const QString& path, std::optional<TitleFileParse> read = std::nullopt);
    // Fills the grid (rows and "FULL Length Title"), TxtDTitle1 and txtArtist1 from the title
    // file (read is the file as just read, else it is read now); a missing key leaves its
    // field. Track numbers are cut to 0 to 99 and the grid gets at least one track row.
    // False, changing nothing, when it cannot be read.
    bool Parse_DISC_File(const QString& path, std::optional<TitleFileParse> read = std::nullopt);

    // Refreshes the Control tab's lists from a title file of the disc in the player
    // (the Control tab's Open_Track_Title); nothing happens while it is empty.
    std::function<int16_t(const QString& path)> Open_Track_Title;

    // Focus and key events of the tab's widgets, which plain widgets offer only as overrides.
    // One hook of each kind per widget; a key hook returns true for a key it takes.
    class WidgetHooks : public QObject
    {
    public:
        using FocusHook = std::function<void(Qt::FocusReason)>;
        using KeyHook = std::function<bool(int key)>;
        void onFocusIn(QWidget* w, FocusHook fn) { watch(w, m_in, std::move(fn)); }
        void onFocusOut(QWidget* w, FocusHook fn) { watch(w, m_out, std::move(fn)); }
        void onKeyPress(QWidget* w, KeyHook fn) { watch(w, m_keys, std::move(fn)); }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override;

    private:
        template <typename Hook>
        void watch(QWidget* w, std::map<QObject*, Hook>& hooks, Hook fn)
        {
            hooks[w] = std::move(fn);
            w->installEventFilter(this);
        }

        std::map<QObject*, FocusHook> m_in;
        std::map<QObject*, FocusHook> m_out;
        std::map<QObject*, KeyHook> m_keys;
    };
    WidgetHooks& widgetHooks() { return *m_hooks; }

    // The music-type list's 28 entries in order.
    static const char* const kMusicTypes[];
    static constexpr int kMusicTypeCount = EditTabModel::kMusicTypeCount;

    // The user-file byte of the ticks of lstTextUFile: item i in bit i.
    uint8_t userFileByte() const;

private:
    // The widgets show the model's texts and hand the user's edits to it.
    void bindModel();

    EditTabWindow& m_window;
    std::unique_ptr<EditTabModel> m_model;
    QPointer<QWidget> m_content;
    DiscNumberBox* m_cmbTextDno = nullptr;
    QLineEdit* m_TxtDTitle1 = nullptr;
    QLineEdit* m_txtArtist1 = nullptr;
    QLineEdit* m_TxtDTitle2 = nullptr;
    QLineEdit* m_txtArtist2 = nullptr;
    TitleGrid* m_grdWin = nullptr;
    CellEditor* m_TxtForEdit = nullptr;
    QListWidget* m_lstTextUFile = nullptr;
    QComboBox* m_cmbTextMType = nullptr;
    QLabel* m_lmgIcon = nullptr;
    // The media kind pictures drawn so far, by kind and size: a load shows one again.
    std::map<std::pair<int, int>, QPixmap> m_kindPictures;
    QLabel* m_lbNewLoad = nullptr;
    QLabel* m_lbTextDNO = nullptr;
    QLabel* m_IngTrackTitle = nullptr;
    QPushButton* m_cmdLoad = nullptr;
    QPushButton* m_cmdReload = nullptr;
    QPushButton* m_cmdSave = nullptr;
    QPushButton* m_cmdCopy = nullptr;
    QPushButton* m_cmdUFEdit = nullptr;
    WidgetHooks* m_hooks = nullptr;
    std::unique_ptr<TitleGridEditor> m_grid;
    std::unique_ptr<EditTabChanges> m_changes;
    EditTabLoad* m_load = nullptr;
};

} // namespace tarvex
