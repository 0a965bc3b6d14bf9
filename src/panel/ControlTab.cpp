/*
 * Builds the Control tab's panel and keeps its two hidden lists in order. The constructor creates
 * every widget and lays a read-only line edit over the edit field of the disc and track combo
 * boxes. An event filter moves each box again when its combo is resized or restyled. The panel is
 * one column: the status row, the lists beside the media picture, the remote keys, then the option
 * frames. HiddenList inserts at an upper-bound position under a case-blind comparison with a
 * byte-order tie-break, so a sorted list stays ordered through add, assign and setItem. The static
 * text helpers convert between the widgets' Unicode text and 8-bit Windows-1252 bytes.
 */
#include "panel/ControlTab.h"

#include "panel/KeyButton.h"
#include "platform/Codec.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

namespace tarvex {

namespace {

// Alphabetical without regard to case; items equal so keep the order of their bytes.
constexpr auto itemLess = [](const QByteArray& a, const QByteArray& b) {
    // Where the case-blind comparison ties, QByteArray's byte comparison decides, so "ABC" goes
    // before "abc" because 'A' is 41h and 'a' is 61h.
    const int c = compareCp1252NoCase(a, b);
    return c != 0 ? c < 0 : a < b;
};


// Keeps a read-only box over the text field of its combo box, leaving the arrow free.
class Overlay : public QObject
{
public:
    // Parented to the box, the filter is deleted together with it and needs no other owner.
    Overlay(QComboBox* combo, QLineEdit* box) : QObject(box), m_combo(combo), m_box(box)
    {
        // The filter watches the combo rather than the box, because the edit field's rectangle
        // follows the combo's size and style.
        combo->installEventFilter(this);
        place();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_combo && (event->type() == QEvent::Resize || event->type() == QEvent::StyleChange))
            place();
        // Returning false lets the combo handle every event itself; the filter only observes.
        return false;
    }

private:
    void place()
    {
        // The option mirrors the combo's state, including whether it is editable, so the style
        // returns the edit-field rectangle it actually draws. The box covers exactly that field
        // and the arrow stays clickable.
        QStyleOptionComboBox option;
        option.initFrom(m_combo);
        option.editable = m_combo->isEditable();
        m_box->setGeometry(
            m_combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, m_combo));
    }

    QComboBox* m_combo;
    QLineEdit* m_box;
};

QLineEdit* overlayOn(ListCombo* combo, const char* name)
{
    // As a child of the combo, the box's geometry is in the combo's coordinates.
    auto* box = new QLineEdit(combo);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    box->setFrame(false);
    // The Overlay places the box at once and is owned by the box.
    new Overlay(combo, box);
    return box;
}

template <size_t N>
QGroupBox* optionFrame(std::array<QRadioButton*, N>& buttons, const std::array<const char*, N>& captions,
                       const char* name)
{
    auto* frame = new QGroupBox;
    frame->setObjectName(QLatin1String(name));
    auto* row = new QHBoxLayout(frame);
    auto* group = new QButtonGroup(frame);
    // Each button's id in the group is its index, matching the captions and the buttons array; the
    // group makes the buttons exclusive.
    for (size_t i = 0; i < N; ++i) {
        buttons[i] = new QRadioButton(QLatin1String(captions[i]));
        buttons[i]->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
        group->addButton(buttons[i], int(i));
        row->addWidget(buttons[i]);
    }
    // The first caption is the starting choice, here "ALL DISCS" and "By Number".
    buttons[0]->setChecked(true);
    return frame;
}

QLabel* namedLabel(const char* name, const QString& text = {})
{
    auto* label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLineEdit* numberBox(const char* name, int width)
{
    auto* box = new QLineEdit;
    box->setObjectName(QLatin1String(name));
    box->setFixedWidth(width);
    box->setAlignment(Qt::AlignRight);
    return box;
}

// The pictures beside the track list: a note, and a faint disc behind it.
QPixmap trackPicture(bool note)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // With true, this draws the note's stem, flag and head in dark grey; with false, a pale disc
    // with a small white centre hole.
    if (note) {
        p.setPen(QPen(QColor(40, 40, 40), 2));
        p.drawLine(QPointF(15, 4), QPointF(15, 17));
        p.drawLine(QPointF(15, 4), QPointF(20, 7));
        p.setBrush(QColor(40, 40, 40));
        p.drawEllipse(QPointF(11.5, 18), 4, 3);
    } else {
        p.setPen(QPen(QColor(170, 170, 180), 1));
        p.setBrush(QColor(225, 225, 232));
        p.drawEllipse(QPointF(12, 12), 10, 10);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
    }
    return pixmap;
}

} // namespace

int HiddenList::add(const QByteArray& text)
{
    // Unsorted, an item goes at the end. Sorted, upper_bound finds the first item greater than
    // text, so a new item lands after its equals. Adding "b" to [a, b, c] gives [a, b, b, c] and
    // returns 2. This needs the existing items already ordered by itemLess.
    auto at = m_items.end();
    if (m_sorted)
        at = std::upper_bound(m_items.begin(), m_items.end(), text, itemLess);
    // The position is taken before the insert, which may move the items.
    const auto index = at - m_items.begin();
    m_items.insert(at, text);
    return int(index);
}

void HiddenList::assign(std::vector<QByteArray> items)
{
    // A stable sort keeps equal items in the order they came, as inserting each after its
    // equals does.
    if (m_sorted)
        std::stable_sort(items.begin(), items.end(), itemLess);
    // The vector is moved in, so the caller's items are not copied a second time.
    m_items = std::move(items);
}

int HiddenList::setItem(int index, const QByteArray& text)
{
    // An index out of range changes nothing and comes back as given, so -1 returns -1.
    if (index < 0 || index >= count())
        return index;
    if (!m_sorted) {
        m_items[size_t(index)] = text;
        return index;
    }
    // A sorted list removes the old item and adds the new text, so the position can change.
    // setItem(0, "z") on [a, m] gives [m, z] and returns 1.
    m_items.erase(m_items.begin() + index);
    return add(text);
}

ControlTab::ControlTab(QWidget* parent) : QWidget(parent)
{
    cmbDTTL = new ListCombo;
    cmbDTTL->setObjectName(QStringLiteral("cmbDTTL"));
    // The popup shows at most 20 rows at a time and scrolls for the rest.
    cmbDTTL->setMaxVisibleItems(20);
    cmbTTTL = new ListCombo;
    cmbTTTL->setObjectName(QStringLiteral("cmbTTTL"));
    cmbTTTL->setMaxVisibleItems(20);
    for (ListCombo* list : {cmbDTTL, cmbTTTL}) {
        list->setMinimumWidth(560);
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // Styles whose popup shows every item (Fusion among them) would cover the screen's
        // whole height with 400 discs: the popup keeps to its visible item count.
        list->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    }
    // The overlays are created after both combos are configured, so their first placement uses the
    // final style sheet.
    txtDTTL = overlayOn(cmbDTTL, "txtDTTL");
    txtTTTL = overlayOn(cmbTTTL, "txtTTTL");

    txtArtistAUDIO = new QLabel;
    txtArtistAUDIO->setObjectName(QStringLiteral("txtArtistAUDIO"));
    txtArtistAUDIO->setTextFormat(Qt::PlainText);
    txtArtistAUDIO->setMinimumWidth(560);

    txtDISC = numberBox("txtDISC", 56);
    txtTRACK = numberBox("txtTRACK", 56);
    ImgTGost = namedLabel("ImgTGost");
    ImgTGost->setPixmap(trackPicture(false));
    ImgIconTrack = namedLabel("ImgIconTrack");
    ImgIconTrack->setPixmap(trackPicture(true));
    picCDTEXT = namedLabel("picCDTEXT");
    picCDTEXT->setFixedSize(64, 64);
    // Hidden (no disc ready), the picture keeps its place, so the lists do not move.
    QSizePolicy keepPlace = picCDTEXT->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    picCDTEXT->setSizePolicy(keepPlace);

    auto* discRow = new QHBoxLayout;
    discRow->addWidget(namedLabel("lbDiscCaption", QStringLiteral("DISC")));
    discRow->addWidget(txtDISC);
    discRow->addWidget(cmbDTTL, 1);
    auto* trackRow = new QHBoxLayout;
    auto* trackCaption = namedLabel("lbTrackCaption", QStringLiteral("TRACK"));
    trackRow->addWidget(trackCaption);
    trackRow->addWidget(txtTRACK);
    trackRow->addWidget(cmbTTTL, 1);
    trackRow->addWidget(ImgTGost);
    trackRow->addWidget(ImgIconTrack);
    // The captions line up the two number boxes.
    trackCaption->setMinimumWidth(40);
    // itemAt(0) is the "DISC" caption, the first widget added to discRow.
    discRow->itemAt(0)->widget()->setMinimumWidth(40);
    auto* lists = new QVBoxLayout;
    lists->addLayout(discRow);
    lists->addLayout(trackRow);
    lists->addWidget(txtArtistAUDIO);
    auto* listsWithPicture = new QHBoxLayout;
    listsWithPicture->addLayout(lists, 1);
    listsWithPicture->addWidget(picCDTEXT, 0, Qt::AlignTop);

    lbAudioPLAYMODE = namedLabel("lbAudioPLAYMODE");
    lbAudioPLAYMODE->setMinimumWidth(160);
    lbRandom = namedLabel("lbRandom");
    lbRandom->setMinimumWidth(72);
    lbRepeatONOFF = namedLabel("lbRepeatONOFF");
    lbRepeatONOFF->setMinimumWidth(40);
    lbPGM = namedLabel("lbPGM", QStringLiteral("P-"));
    txtPNO = numberBox("txtPNO", 36);
    // txtPNO only shows the program step and cannot be typed into; it and "P-" start hidden.
    txtPNO->setReadOnly(true);
    lbPGM->hide();
    txtPNO->hide();
    cmdPGMPlay = new QPushButton(QStringLiteral("PROGRAM"));
    cmdPGMPlay->setObjectName(QStringLiteral("cmdPGMPlay"));
    auto* status = new QHBoxLayout;
    status->addWidget(lbAudioPLAYMODE);
    status->addWidget(namedLabel("lbRandomCaption", QStringLiteral("RANDOM")));
    status->addWidget(lbRandom);
    status->addWidget(namedLabel("lbRepeatCaption", QStringLiteral("REPEAT")));
    status->addWidget(lbRepeatONOFF);
    status->addWidget(lbPGM);
    status->addWidget(txtPNO);
    status->addStretch(1);
    status->addWidget(cmdPGMPlay);

    using Picture = KeyButton::Picture;
    cmdPlay = new KeyButton(Picture::Play, "cmdPlay");
    cmdStop = new KeyButton(Picture::Stop, "cmdStop");
    cmdPause = new KeyButton(Picture::Pause, "cmdPause");
    cmdRandom = new KeyButton(Picture::Random, "cmdRandom");
    cmdRepeat = new KeyButton(Picture::Repeat, "cmdRepeat");
    cmdContinueKEY = {new KeyButton(Picture::SkipBack, "cmdContinueKEY_0"),
                      new KeyButton(Picture::SkipForward, "cmdContinueKEY_1"),
                      new KeyButton(Picture::SearchBack, "cmdContinueKEY_2"),
                      new KeyButton(Picture::SearchForward, "cmdContinueKEY_3")};
    auto* keys = new QHBoxLayout;
    keys->setSpacing(4);
    // Left to right the keys run search back, skip back, play, pause, stop, skip forward, search
    // forward, which is not the index order of cmdContinueKEY.
    for (KeyButton* key : {cmdContinueKEY[2], cmdContinueKEY[0], cmdPlay, cmdPause, cmdStop, cmdContinueKEY[1],
                           cmdContinueKEY[3]})
        keys->addWidget(key);
    keys->addSpacing(24);
    keys->addWidget(cmdRandom);
    keys->addWidget(cmdRepeat);
    keys->addStretch(1);

    auto* options = new QHBoxLayout;
    options->addWidget(optionFrame<3>(optDiscSellect, {"ALL DISCS", "CD", "DVD"}, "optDiscSellect"));
    options->addWidget(optionFrame<2>(optStringSellect, {"By Number", "By Name"}, "optStringSellect"));
    options->addStretch(1);

    // Passing this makes the column the panel's layout, and every widget added through the nested
    // layouts becomes a child of the panel.
    auto* column = new QVBoxLayout(this);
    column->addLayout(status);
    column->addLayout(listsWithPicture);
    column->addLayout(keys);
    column->addLayout(options);
    // The stretch keeps the rows at the top when the panel is taller than they need.
    column->addStretch(1);
}

QByteArray ControlTab::textOf(const QLineEdit* box)
{
    return toCp1252(box->text());
}

void ControlTab::setText(QLineEdit* box, const QByteArray& text)
{
    // The same text again is not laid out again (a list refilled around the same disc).
    if (QString shown = fromCp1252(text); shown != box->text())
        box->setText(shown);
    // The cursor always returns to the start, so a text longer than its box shows its beginning
    // rather than its end.
    box->setCursorPosition(0);
}

QByteArray ControlTab::textOf(const QLabel* label)
{
    return toCp1252(label->text());
}

void ControlTab::setText(QLabel* label, const QByteArray& text)
{
    // A label is set every time, without the comparison the line edit makes.
    label->setText(fromCp1252(text));
}

} // namespace tarvex
