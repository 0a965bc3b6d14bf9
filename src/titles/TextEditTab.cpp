#include "titles/TextEditTab.h"

#include "frame/FieldText.h"
#include "frame/FrmOrn.h"
#include "frame/Twips.h"
#include "link/Shared.h"
#include "platform/AtomicFile.h"
#include "platform/Codec.h"
#include "platform/LineFile.h"
#include "platform/SharedProcs.h"
#include "titles/DiscId.h"
#include "titles/TitleFiles.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <optional>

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

    m_TxtDTitle1 = new QLineEdit(m_content);
    m_TxtDTitle1->setObjectName(QStringLiteral("TxtDTitle1"));
    m_txtArtist1 = new QLineEdit(m_content);
    m_txtArtist1->setObjectName(QStringLiteral("txtArtist1"));
    keepOneLine(m_TxtDTitle1);
    keepOneLine(m_txtArtist1);

    m_grdWin = new TitleGrid(m_content);
    // Room for the three columns and the scroll bar, no sideways scrolling.
    const int columns = twipsToPx(TitleGridEditor::kTrackColWidth + TitleGridEditor::kFullColWidth
                                  + TitleGridEditor::kMemoryColWidth);
    m_grdWin->setFixedWidth(columns + 2 * m_grdWin->frameWidth()
                            + m_grdWin->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2);
    m_grdWin->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grdWin->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Laid over the cell under edit, outside the layout.
    m_TxtForEdit = new CellEditor(m_content);
    m_grid = std::make_unique<TitleGridEditor>(window.shared(), *m_grdWin, *m_TxtForEdit);
    m_grid->onCellChanged = [this] { Set_Text_Changed(); };
    m_grid->Init_Title_Grid(window.shared().EditMinTno, window.shared().EditMaxTno);

    m_cmdUFEdit = new QPushButton(QStringLiteral("User Files"), m_content);
    m_cmdUFEdit->setObjectName(QStringLiteral("cmdUFEdit"));

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_cmbTextDno);
    row->addWidget(m_cmdUFEdit);
    row->addStretch(1);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Disc Title"), m_TxtDTitle1);
    fields->addRow(QStringLiteral("Artist"), m_txtArtist1);
    auto* pcSide = new QVBoxLayout;
    pcSide->addLayout(fields);
    pcSide->addWidget(m_grdWin, 1);
    auto* sides = new QHBoxLayout;
    sides->addLayout(pcSide);
    sides->addStretch(1);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 16, 16, 16);
    column->addLayout(row);
    column->addLayout(sides, 1);
}

TextEditTab::~TextEditTab()
{
    // The panel may go with the window first.
    delete m_content.data();
}

void TextEditTab::Init_Text_Edit_Tab()
{
    m_window.Show_Tab_Panel(0);
    m_grid->Set_Edit_Box_Position();
    m_window.shared().PanelFlags |= PANEL_EDIT_READY;
}

int TextEditTab::Save_Text_Ask()
{
    return 6;
}

void TextEditTab::Set_Text_Changed()
{
    Shared& shared = m_window.shared();
    if (shared.EditLoadState == 255)
        shared.TextChanged = true;
}

namespace {

// Position of the first line equal to key.
std::optional<size_t> findKey(const std::vector<QByteArray>& lines, const char* key)
{
    const auto it = std::find(lines.begin(), lines.end(), QByteArray(key));
    if (it == lines.end())
        return std::nullopt;
    return size_t(it - lines.begin());
}

// The value line after key, unless it is missing or is the line `unless`.
std::optional<QByteArray> valueAfter(const std::vector<QByteArray>& lines, const char* key, const char* unless)
{
    const auto at = findKey(lines, key);
    if (!at || *at + 1 >= lines.size() || lines[*at + 1] == unless)
        return std::nullopt;
    return lines[*at + 1];
}

// A track number or count from a title file, within 0 to 99 like every track number of the
// program; anything else counts as 0, and a value beyond 99 is cut so that a corrupt file
// cannot build a huge grid.
int16_t trackValue(const QByteArray& line)
{
    constexpr int kHighestTrackNo = 99;
    return int16_t(std::clamp(parseNumber(line).value_or(0), 0, kHighestTrackNo));
}

} // namespace

bool TextEditTab::Parse_DISC_File(const QString& path)
{
    const auto read = readLines(path);
    if (!read)
        return false;
    const std::vector<QByteArray>& lines = *read;

    // A DVD's file counts titles from 1 instead of giving a track range.
    const bool dvd = !findKey(lines, kKeyMinTno) && findKey(lines, kKeyMaxDir);
    const char* trackKey = dvd ? kKeyTitleTitle : kKeyTrackTitle;
    int16_t minTno = 0;
    int16_t maxTno = 0;
    if (dvd) {
        minTno = 1;
        if (const auto v = valueAfter(lines, kKeyMaxDir, kKeyDiscTitle))
            maxTno = trackValue(*v);
    } else {
        if (const auto v = valueAfter(lines, kKeyMinTno, kKeyMaxTno))
            minTno = trackValue(*v);
        if (const auto v = valueAfter(lines, kKeyMaxTno, kKeyDiscTitle))
            maxTno = trackValue(*v);
    }
    // A range that ends before it starts still gives its first track a row.
    maxTno = std::max(maxTno, minTno);
    m_grid->Init_Title_Grid(minTno, maxTno);
    m_grid->dvdTitles = dvd;

    if (const auto v = valueAfter(lines, kKeyDiscTitle, trackKey))
        m_TxtDTitle1->setText(fromCp1252(*v));
    if (const auto at = findKey(lines, trackKey)) {
        // Track line r goes to row r; lines beyond the grid's rows have no place and are left out.
        for (int r = 1; r <= maxTno && *at + r < lines.size(); ++r) {
            const QByteArray& line = lines[*at + r];
            if (line == kKeyArtist)
                break;
            m_grdWin->setCellText(r, 1, line);
        }
    }
    if (const auto at = findKey(lines, kKeyArtist); at && *at + 1 < lines.size())
        m_txtArtist1->setText(fromCp1252(lines[*at + 1]));
    return true;
}

bool TextEditTab::Open_DISC_File(const QString& path)
{
    const bool parsed = Parse_DISC_File(path);
    m_window.lbBackTextInfo()->setText(QFileInfo::exists(path) ? path : QString());
    m_window.shared().EditDiscNo = int16_t(parseNumber(m_cmbTextDno->text()).value_or(0));
    return parsed;
}

bool TextEditTab::Write_DISC_File(const QString& path, QString* error)
{
    Shared& shared = m_window.shared();
    const DiscIdRecord& id = shared.EditDiscId;
    const bool noId = id.value(2) + id.value(3) + id.value(4) + id.value(5) == 0;
    const QString target = noId ? path.left(path.lastIndexOf(QLatin1Char('.')) + 1) + QStringLiteral("tmp") : path;

    const int trackRows = m_grdWin->rows() - 1;
    if (trackRows >= 1)
        shared.EditMinTno = int16_t(parseNumber(m_grdWin->cellText(1, 0)).value_or(0));
    shared.EditMaxTno = int16_t(shared.EditMinTno - 1 + trackRows);

    DiscTitleFile file;
    file.discId = discIdText(id);
    file.discNo = shared.EditDiscNo;
    file.dvd = m_grid->dvdTitles;
    file.minTno = shared.EditMinTno;
    file.maxTno = shared.EditMaxTno;
    file.titleCount = trackRows;
    file.discTitle = toCp1252(m_TxtDTitle1->text());
    for (int r = 1; r <= trackRows; ++r)
        file.titles.push_back(m_grdWin->cellText(r, 1));
    file.artist = toCp1252(m_txtArtist1->text());
    // The slot's file may still hold another disc's titles: they go to that disc's stash,
    // to come back when the disc turns up again, before this disc's titles take the slot.
    if (target == path && Check_DISC_File_ID(path, id) == 0
        && !Stash_DISC_File(QFileInfo(path).absolutePath() + QLatin1Char('/'), path, error))
        return false;
    if (!writeFileAtomic(target, titleFileContent(file, NumberForm::Printed), error))
        return false;

    MainWindowControlTab* control = m_window.controlTab();
    if (!(shared.PanelFlags & PANEL_CONTROL_READY) || !control)
        return true;
    // The titles written are those of the loaded disc, whatever the number box shows now.
    if (shared.EditDiscNo != shared.status.CurDiscNo) {
        const QByteArray tag = Bracket_Number(shared.EditDiscNo).left(6);
        if (auto* list = qobject_cast<ListCombo*>(control->cmbDTTL())) {
            for (int i = 0; i < list->count(); ++i) {
                const QByteArray item = list->item(i);
                if (item.left(6) == tag) {
                    list->setItem(i, item.left(6) + file.discTitle);
                    break;
                }
            }
        }
    } else if (target == path && Open_Track_Title) {
        Open_Track_Title(path);
    }
    return true;
}

} // namespace tarvex
