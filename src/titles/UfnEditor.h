#pragma once

#include "link/UfnFile.h"
#include "platform/Timer.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace tarvex {

class TabPanels;
class Uploads;

// The user-file-name editor `picUFEdit` over the Edit tab: the eight names of "ufn.txt" in
// the boxes Text1(1) to Text1(8); UPDATE asks the changer for permission and uploads them.
// Box texts are the file's cp1252 bytes shown through the codec.
class UfnEditor
{
public:
    // cmdUFEdit is the Edit tab's open button; the panel lies on picStab(0).
    UfnEditor(TabPanels& window, Uploads& uploads, QPushButton* cmdUFEdit);
    ~UfnEditor();
    UfnEditor(const UfnEditor&) = delete;
    UfnEditor& operator=(const UfnEditor&) = delete;

    void Open_UF_Edit();
    void Close_UF_Edit();
    void Open_UFN_File(const QString& path);
    // True when the changer took the names and the file holds them, or when there is no
    // changer (then only the check list takes them); false after a refusal or a failure,
    // which its box has told, with the boxes and the check list as they were.
    bool Send_UFN_to_changer();
    // Item i - 1 of the user-file check list := the text of Text1(i), or "USER FILE i".
    void UFN_to_List();

    void cmdUFEdit_Click();
    void cmdUFESave_Click();
    void cmdUFEEnd_Click();
    void cmdUFEQuit_Click();
    // While the panel is enabled the focus goes from the close button to the first box.
    void cmdUFEQuit_LostFocus();

    // The user-file check list of the Edit tab (eight items); none until the tab has one.
    void setUserFileList(QListWidget* list) { m_lstTextUFile = list; }
    // The music-type list's selected position and the user-file byte of the check marks,
    // which the permission request and the upload carry; 0 while left empty.
    std::function<int()> musicTypeIndex;
    std::function<uint8_t()> UFListindex_byte;

    QWidget* picUFEdit() const { return m_picUFEdit; }
    QLineEdit* Text1(int index) const { return m_Text1[size_t(index - 1)]; }
    QPushButton* cmdUFESave() const { return m_cmdUFESave; }
    QPushButton* cmdUFEEnd() const { return m_cmdUFEEnd; }
    QPushButton* cmdUFEQuit() const { return m_cmdUFEQuit; }
    bool UfnChanged() const { return m_UfnChanged; }

    // The longest name typing reaches; only full stops go past it.
    static constexpr int kTypedLimit = 25;
    // A box's text after an edit that turned before into after, as if the edit's new
    // characters had been typed one by one: past kTypedLimit only full stops are kept.
    static QString asTyped(const QString& before, const QString& after);
    // What a box says of a name it holds: where typing stops, and what the changer keeps.
    static QStringList notesFor(const QString& name);

private:
    class BoxFilter;

    int boxIndex(const QObject* box) const;

    void Text1_GotFocus(int index);
    void checkChanged(int index);
    // True when the typed character is dropped.
    bool Text1_KeyPress(int index, QChar typed) const;
    void Text1_KeyDown(int index);
    void Text1_Change(int index);
    // After the user's own edit (typing, pasting, dropping): control characters become
    // blanks and a paste keeps to the typing rule.
    void Text1_Edited(int index);
    void closeWithStatus(int id);
    bool runUpdate();
    // UPDATE and the close question's Yes: sends the names once the line is free, then
    // closes with status message 900 + statusId.
    void updateWhenLineFree(int statusId);
    bool lineReady() const;
    void runPendingUpdate();
    UfnFile::Names boxNames() const;

    TabPanels& m_window;
    Uploads& m_uploads;
    QPointer<QPushButton> m_cmdUFEdit;
    QPointer<QListWidget> m_lstTextUFile;
    QPointer<QWidget> m_picUFEdit;
    std::array<QLineEdit*, UfnFile::NameCount> m_Text1{};
    QPushButton* m_cmdUFESave = nullptr;
    QPushButton* m_cmdUFEEnd = nullptr;
    QPushButton* m_cmdUFEQuit = nullptr;
    BoxFilter* m_filter = nullptr;
    // Looks for a free line while an UPDATE waits for one.
    Timer m_lineWait;
    // The status message an UPDATE waiting for the line closes with; 0 when none waits.
    int m_pendingStatus = 0;

    bool m_UfnChanged = false;
    QString m_UfnFocusText;
    int m_UfnFocusIndex = 255;
    // Each box's text before and after its last change.
    std::array<std::pair<QString, QString>, UfnFile::NameCount> m_boxTexts;
};

} // namespace tarvex
