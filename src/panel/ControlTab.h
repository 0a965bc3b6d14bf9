#pragma once

#include "platform/ListCombo.h"

#include <QByteArray>
#include <QWidget>

#include <array>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tarvex {

class KeyButton;

// A list that is never shown: plain items by position, kept in alphabetical order when
// sorted (case aside; equal texts keep their byte order).
class HiddenList
{
public:
    explicit HiddenList(bool sorted) : m_sorted(sorted) {}

    const std::vector<QByteArray>& items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    const QByteArray& item(int index) const { return m_items.at(size_t(index)); }
    // Returns the position the item takes.
    int add(const QByteArray& text);
    // Replaces every item at once; a sorted list sorts them once, in the order adding them
    // one by one would give.
    void assign(std::vector<QByteArray> items);
    // Returns the position the item stands at afterwards.
    int setItem(int index, const QByteArray& text);
    void clear() { m_items.clear(); }

private:
    bool m_sorted;
    std::vector<QByteArray> m_items;
};

// The Control tab's panel: the disc list and the track list with the read-only boxes laid
// over them, the loaded disc's artist, the disc-kind filter and the list order, and the
// two hidden lists behind the disc list. The main window places it into its Control tab.
class ControlTab : public QWidget
{
    Q_OBJECT

public:
    explicit ControlTab(QWidget* parent = nullptr);

    ListCombo* cmbDTTL;
    ListCombo* cmbTTTL;
    QLineEdit* txtDTTL;
    QLineEdit* txtTTTL;
    QLabel* txtArtistAUDIO;
    // 0 "ALL DISCS", 1 "CD", 2 "DVD"
    std::array<QRadioButton*, 3> optDiscSellect{};
    // 0 "By Number", 1 "By Name"
    std::array<QRadioButton*, 2> optStringSellect{};

    // The remote-control keys (pictures, no captions).
    KeyButton* cmdPlay;
    KeyButton* cmdStop;
    KeyButton* cmdPause;
    KeyButton* cmdRandom;
    KeyButton* cmdRepeat;
    // 0 skip back, 1 skip forward, 2 search back, 3 search forward
    std::array<KeyButton*, 4> cmdContinueKEY{};

    // The play status: play mode name, random and repeat settings, the program step
    // ("P-" and its number, shown in program play), the button that opens the program panel.
    QLabel* lbAudioPLAYMODE;
    QLabel* lbRandom;
    QLabel* lbRepeatONOFF;
    QLabel* lbPGM;
    QLineEdit* txtPNO;
    QPushButton* cmdPGMPlay;
    // The disc and track in the player, as numbers the user may also type.
    QLineEdit* txtDISC;
    QLineEdit* txtTRACK;
    // The track pictures beside the track list and the loaded disc's media kind picture.
    QLabel* ImgTGost;
    QLabel* ImgIconTrack;
    QLabel* picCDTEXT;

    // Every disc in slot order, and the same items in title order.
    HiddenList cmbDTNS{false};
    HiddenList cmbDTS{true};

    // The text of an overlay box or the artist label, as 8-bit text.
    static QByteArray textOf(const QLineEdit* box);
    static void setText(QLineEdit* box, const QByteArray& text);
    static QByteArray textOf(const QLabel* label);
    static void setText(QLabel* label, const QByteArray& text);
};

} // namespace tarvex
