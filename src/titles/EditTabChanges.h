#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace tarvex {

class TextEditTab;
struct Shared;

// The Edit tab's edits: whether anything was changed (TextChanged, which Save follows), the
// user-file byte of the check marks and the music-type code of the list.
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
    static int musicTypeCode(int index);
    static int musicTypeIndex(int code);

    // The save question; 6 until the save is built here (the loader's tests set another).
    int Save_Text_Ask();
    std::function<int()> saveQuestion;

private:
    Shared& shared();

    TextEditTab& m_tab;
};

} // namespace tarvex
