#pragma once

#include "titles/EditTabModel.h"

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

namespace tarvex {

class TextEditTab;
class Uploads;
struct Shared;

// The Edit tab's edits: whether anything was changed (TextChanged, which Save follows), the
// user-file byte of the check marks and the music-type code of the list, Copy from the PC
// side to the changer side, and the save: the question, the PC's files, the changer's
// permission and the upload of the changer side.
class EditTabChanges
{
public:
    explicit EditTabChanges(TextEditTab& tab);

    // TextChanged and Save enabled, only once a load has completed (EditLoadState 255).
    void Set_Text_Changed();
    // TextChanged cleared, Save disabled.
    void Clear_Text_Changed();

    // The user-file byte of the ticks of lstTextUFile: item i in bit i.
    uint8_t UFListindex_byte() const;
    // Ticks the items of lstTextUFile from the byte (item i from bit i); the byte is 0
    // afterwards.
    void UFByte_to_Listindex(uint8_t& byte);
    // The music-type list shows the entry of a code read from the changer: code - 1, entry 0
    // for codes 0 and 1, and for a code without an entry.
    void showMusicType(int code);
    // The code saved and sent for a list position: 0 for entry 0 and no selection, else
    // the position plus 1.
    static int musicTypeCode(int index) { return EditTabModel::musicTypeCode(index); }
    static int musicTypeIndex(int code) { return EditTabModel::musicTypeIndex(code); }

    // Copies the PC side's disc title, artist and track titles (of an audio CD, the first
    // 20 rows) to the changer side, cut to what the changer's title memory holds.
    void cmdCopy_Click();
    // Tab on Copy moves into the user-file-name editor while it is open.
    void cmdCopy_KeyDown(int key);
    void cmdSave_Click();

    // The save question and the save: 6 Yes (saved), 7 No (edits dropped), 2 Cancel or a
    // save that did not complete (a file not written, the changer refused or failed). The
    // changer side is uploaded only when it holds the changer's titles or the user filled
    // it, and with the user-file byte and music type only when they were read or set;
    // otherwise the PC's files are saved and the status line (a box off the Save button)
    // says why. A slot that holds another disc now changes not at all (the edits go to the
    // stash).
    int Save_Text_Ask();

    // The uploads of the changer link; without them a save writes the PC's files only.
    Uploads* uploads = nullptr;
    // The user-file-name editor's first name box while the editor is open and enabled,
    // else null.
    std::function<QWidget*()> ufEditFirstBox;

    // What the changer's title memory holds of a disc title, artist or copied track title.
    static constexpr int kMemoryTitleLength = EditTabModel::kMemoryTitleLength;
    // Rows Copy fills at most.
    static constexpr int kCopiedRows = 20;

private:
    Shared& shared();
    void connectFields();
    void showError(const QString& error);
    // What the save left as it was: on the status line from the Save button, else in a box.
    void tell(const QString& text);
    // The values whose read failed, as the message names them.
    QString unreadValues() const;

    TextEditTab& m_tab;
    EditTabModel& m_model;

    QString m_DTitle1FocusText;
    QString m_DTitle2FocusText;
    QString m_Artist1FocusText;
    QString m_Artist2FocusText;
    int m_MTypeFocusIndex = -1;
    int m_UFileFocusByte = -1;
    // The ticks as last seen, so that a new caption of an item is not taken for a tick.
    int m_lastTicks = 0;
    // The save runs from the Save button, whose status line stays; the question's other
    // roads (a load, the close) replace it at once, so they tell the user in a box.
    bool m_fromSaveButton = false;
};

} // namespace tarvex
