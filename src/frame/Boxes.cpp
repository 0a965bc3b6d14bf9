/*
 * Builds the error, information and progress box windows and keeps count of open boxes so the main
 * window is disabled while any is open. Boxes::opened centres each box over the main window, or
 * over the primary screen when there is none, shows it and counts it; Boxes::closed uncounts it
 * and re-enables the main window once none is left. Error and information boxes live on the stack
 * of their Show_ call, which waits in Platform::waitUntil until the box's onClosed has run and
 * then reads its answer. Progress boxes are kept in progress_ under ids; a finished one moves to
 * closedProgress_ and is destroyed at the start of a later call, because it may be finished from
 * its own Cancel handler. Every message passes through boxText before it reaches a label.
 */
#include "frame/Boxes.h"

#include "frame/Twips.h"
#include "link/Shared.h"
#include "platform/Messages.h"
#include "platform/Platform.h"
#include "platform/Timer.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace tarvex {

QString boxText(const QString& text)
{
    constexpr qsizetype MaxWord = 100;
    constexpr qsizetype MaxText = 1000;
    constexpr int MaxLines = 20;
    constexpr QChar Ellipsis(0x2026);
    const QStringView all(text);
    QString out;
    // The extra character leaves room for the closing ellipsis.
    out.reserve(std::min(text.size(), MaxText) + 1);
    int lines = 1;
    qsizetype i = 0;
    // A word is appended whole, so out can pass MaxText by part of a word before this test stops
    // the loop.
    while (i < text.size() && out.size() < MaxText) {
        const QChar c = text.at(i);
        // Messages join their two texts with a bare CR, which a label would not break on.
        if (c == u'\r' || c == u'\n') {
            // CR LF counts as one break, and a lone CR or LF counts as one too.
            i += c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n' ? 2 : 1;
            if (++lines > MaxLines)
                break;
            out += u'\n';
            continue;
        }
        // Spaces, tabs and other whitespace are copied one character at a time.
        if (c.isSpace()) {
            out += c;
            ++i;
            continue;
        }
        // A word runs up to the next whitespace character of any kind, a line break included.
        qsizetype end = i;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        // A 250-character path keeps its first 49 characters, an ellipsis and its last 50, so 100
        // characters in all.
        if (end - i > MaxWord) {
            out.append(all.mid(i, MaxWord / 2 - 1));
            out.append(Ellipsis);
            out.append(all.mid(end - MaxWord / 2, MaxWord / 2));
        } else {
            out.append(all.mid(i, end - i));
        }
        i = end;
    }
    // Text left unread, because the length or line limit stopped the loop, is cut back to MaxText
    // characters and ends with an ellipsis.
    if (i < text.size()) {
        out.truncate(MaxText);
        out += Ellipsis;
    }
    return out;
}

namespace {

// Left edge, in twips, that centres an element horizontally in a box.
int centredLeft(int boxWidth, int elementWidth)
{
    // Each half is divided on its own: box 4815 and element 4695 give 2407 - 2347 = 60.
    return boxWidth / 2 - elementWidth / 2;
}


// The parent owns the label, which is centred, top-aligned and wraps its words.
QLabel* makeLabel(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText); // titles from the changer or CDDB are never markup
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    label->setGeometry(geometry);
    return label;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    return button;
}

// What every box shares: a fixed-size, non-modal dialog window in Arial whose close command
// (title bar or Esc) does what the box chooses.
class BoxWindow : public QDialog {
public:
    BoxWindow(const char* name, const QString& caption)
    {
        setObjectName(QLatin1String(name));
        setWindowTitle(caption);
        setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                       | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        // Hiding the last box must never count as closing the program's last window.
        setAttribute(Qt::WA_QuitOnClose, false);
        setModal(false);
        setFont(QFont(QStringLiteral("Arial"), 9));
    }

    std::function<void()> closeCommand;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // The window is never closed by Qt; only closeCommand decides whether it hides.
        event->ignore();
        if (closeCommand)
            closeCommand();
    }
    // Esc goes to closeCommand as well, instead of QDialog hiding the box itself.
    void reject() override
    {
        if (closeCommand)
            closeCommand();
    }
};

class ErrorBox : public BoxWindow {
public:
    static constexpr int Width = 4815;
    static constexpr int Height = 1935;

    ErrorBox(Platform& platform, const QString& message, const QString& caption, int seconds)
        : BoxWindow("dlgError", caption), tmAuto(platform, QStringLiteral("tmAuto"), 1000), secondsLeft_(seconds)
    {
        setFixedSize(twipsToPx(Width), twipsToPx(Height));
        lbError = makeLabel(this, "lbError", twipsRect(centredLeft(Width, 4695), 120, 4695, 735));
        lbRest = makeLabel(this, "lbRest", twipsRect(centredLeft(Width, 3615), 1080, 3615, 255));
        cmdOKButton = makeButton(this, "cmdOKButton", QStringLiteral("OK"),
                                 twipsRect(centredLeft(Width, 1215), 1440, 1215, 375));
        cmdOKButton->setDefault(true);
        cmdOKButton->setFocus();
        QObject::connect(cmdOKButton, &QPushButton::clicked, this, [this] { ok(); });
        closeCommand = [this] { ok(); };

        // Each tick lowers the count and rewrites lbRest; with seconds = 3 the ticks show 2, 1 and
        // 0, and the third tick closes the box.
        tmAuto.onTick = [this] { tick(); };
        // A count below 1 could never run out: such a box waits for OK like one without a count.
        if (secondsLeft_ > 0)
            tmAuto.start();
        else
            lbRest->hide();
        lbError->setText(boxText(message));
    }

    // OK, or the count running out.
    void ok()
    {
        // A second call, such as OK after the count ran out or the final call in
        // Show_Error_Dialog, does nothing, so closed() is counted only once.
        if (!ErrorDialogOpen)
            return;
        tmAuto.stop();
        hide();
        ErrorDialogOpen = false;
        if (onClosed)
            onClosed();
    }

    bool ErrorDialogOpen = false;
    std::function<void()> onClosed;

private:
    void tick()
    {
        --secondsLeft_;
        lbRest->setText(QString::number(secondsLeft_) + QLatin1Char(' ') + messageText(317) + QLatin1Char(' ')
                        + messageText(316));
        if (secondsLeft_ == 0)
            ok();
    }

    QLabel* lbError;
    QLabel* lbRest;
    QPushButton* cmdOKButton;
    Timer tmAuto;
    int secondsLeft_;
};

class InfoBox : public BoxWindow {
public:
    static constexpr int Width = 4200;
    static constexpr int Height = 1905;
    static constexpr int LabelWidth = 4140;
    static constexpr int LabelHeight = 930;
    static constexpr int StripLeft = 120;
    static constexpr int StripTop = 1320;
    static constexpr int StripWidth = 3975;

    InfoBox(const QString& message, const QString& caption, int boxStyle) : BoxWindow("frmInfo", caption), style(boxStyle)
    {
        lbInfomation = makeLabel(this, "lbInfomation", twipsRect(0, 120, LabelWidth, LabelHeight));
        picInfo = new QWidget(this);
        picInfo->setObjectName(QStringLiteral("picInfo"));
        picInfo->setGeometry(twipsRect(StripLeft, StripTop, StripWidth, 495));
        cmdYES = makeButton(picInfo, "cmdYES", QStringLiteral("YES"), twipsRect(120, 0, 1095, 375));
        cmdNO = makeButton(picInfo, "cmdNO", QStringLiteral("NO"), twipsRect(1440, 0, 1095, 375));
        cmdCancel = makeButton(picInfo, "cmdCancel", QStringLiteral("Cancel"), twipsRect(2760, 0, 1095, 375));

        QObject::connect(cmdYES, &QPushButton::clicked, this, [this] {
            answer = 6;
            finish();
        });
        QObject::connect(cmdNO, &QPushButton::clicked, this, [this] {
            // In the OK-only styles this button is relabelled OK and answers 1; otherwise it is NO
            // and answers 7.
            answer = cmdNO->text() == QLatin1String("OK") ? 1 : 7;
            finish();
        });
        QObject::connect(cmdCancel, &QPushButton::clicked, this, [this] {
            // In style 4 this button is relabelled NO and answers 7.
            answer = cmdCancel->text() == QLatin1String("NO") ? 7 : 2;
            finish();
        });
        closeCommand = [this] { finish(); };

        lbInfomation->setText(boxText(message));
        fitMessage();
        arrangeButtons();
    }

    // A button or the close command; the answer stays for the waiting caller.
    void finish()
    {
        // Repeat calls do nothing; 255 is also what Show_Info_Dialog waits for.
        if (style == 255)
            return;
        style = 255;
        hide();
        if (onClosed)
            onClosed();
    }

    int style;      // 255 once closed
    int answer = 1; // preset to what closing without a button answers
    std::function<void()> onClosed;

private:
    // The label wraps at its width and grows downwards; a word it cannot wrap widens it, and
    // the box with it. The buttons move down below a grown label instead of being covered.
    void fitMessage()
    {
        const QFontMetrics metrics(lbInfomation->font());
        int labelWidth = twipsToPx(LabelWidth);
        const QStringList lines = lbInfomation->text().split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                labelWidth = std::max(labelWidth, metrics.horizontalAdvance(word));
        }
        const int designHeight = twipsToPx(LabelHeight);
        // heightForWidth gives the wrapped text's height at the chosen width, never less than the
        // design height.
        const int labelHeight = std::max(designHeight, lbInfomation->heightForWidth(labelWidth));
        lbInfomation->setGeometry(0, twipsToPx(120), labelWidth, labelHeight);

        int boxWidth = twipsToPx(Width);
        int stripLeft = twipsToPx(StripLeft);
        if (labelWidth > boxWidth) {
            // The box is 30 twips wider than the widened label, and the button strip is centred in
            // it again.
            boxWidth = labelWidth + twipsToPx(30);
            stripLeft = (boxWidth - twipsToPx(StripWidth)) / 2;
        }
        const int grown = labelHeight - designHeight;
        // If the label grew 60 px taller, the strip moves down 60 px and the box gets 60 px
        // taller.
        picInfo->move(stripLeft, twipsToPx(StripTop) + grown);
        setFixedSize(boxWidth, twipsToPx(Height) + grown);
    }

    void arrangeButtons()
    {
        QPushButton* defaultButton = cmdYES;
        // Style 4 hides NO and uses Cancel, relabelled NO, as its second button; the preset answer
        // is what closing without a button returns.
        if (style == 4) {
            cmdYES->move(twipsToPx(620), 0);
            cmdNO->hide();
            cmdCancel->setText(QStringLiteral("NO"));
            cmdCancel->move(twipsToPx(2160), 0);
            answer = 7;
        } else if (style == 3) {
            answer = 2;
        } else {
            cmdYES->hide();
            cmdNO->setText(QStringLiteral("OK"));
            cmdCancel->hide();
            defaultButton = cmdNO;
            answer = 1;
        }
        defaultButton->setDefault(true);
        defaultButton->setFocus();
    }

    QLabel* lbInfomation;
    QWidget* picInfo;
    QPushButton* cmdYES;
    QPushButton* cmdNO;
    QPushButton* cmdCancel;
};

class ProgressBoxWindow : public BoxWindow {
public:
    static constexpr int Width = 5055;

    ProgressBoxWindow(const QString& text, const QString& caption, int maximum, int value, bool offerCancel)
        : BoxWindow("dlgProg", caption)
    {
        lbInfo = makeLabel(this, "lbInfo", twipsRect(centredLeft(Width, 4815), 240, 4815, 735));
        PbAction = new QProgressBar(this);
        PbAction->setObjectName(QStringLiteral("PbAction"));
        PbAction->setGeometry(twipsRect(centredLeft(Width, 4575), 1080, 4575, 255));
        PbAction->setTextVisible(false);
        // The bar starts at 0 to 100 so that the first setMaximum and setValue calls have limits
        // to check against.
        PbAction->setRange(0, 100);
        PbAction->setValue(0);
        // Maximum comes before value: with maximum 500 and value 300, 300 would be rejected
        // against the old maximum of 100.
        setMaximum(maximum);
        setValue(value);
        lbInfo->setText(boxText(text));

        cmdCancel = makeButton(this, "cmdCancel", QStringLiteral("Cancel"), twipsRect(2040, 1800, 975, 375));
        QObject::connect(cmdCancel, &QPushButton::clicked, this, [this] {
            if (onCancel)
                onCancel();
        });
        // Without Cancel the short box leaves the button below its bottom edge.
        cmdCancel->setVisible(offerCancel);
        cmdCancel->setEnabled(offerCancel);
        // The box is 2600 twips tall with Cancel and 1800 without.
        setFixedSize(twipsToPx(Width), twipsToPx(offerCancel ? 2600 : 1800));
        // The job closes its box; the window's close command does nothing.
        closeCommand = [] {};
    }

    // A maximum the bar cannot take (none, or below the value shown) is skipped.
    void setMaximum(int maximum)
    {
        // A bar showing 40 ignores a maximum of 30.
        if (maximum <= 0 || maximum < PbAction->value())
            return;
        PbAction->setMaximum(maximum);
    }
    // A value outside 0 to the maximum leaves the bar as it is.
    // The bar would repaint at once, and the caller is often about to answer the changer:
    // the paint waits for the event loop.
    void setValue(int value)
    {
        if (value < PbAction->minimum() || value > PbAction->maximum())
            return;
        PbAction->setUpdatesEnabled(false);
        PbAction->setValue(value);
        PbAction->setUpdatesEnabled(true);
    }

    std::function<void()> onCancel;

private:
    QLabel* lbInfo;
    QProgressBar* PbAction;
    QPushButton* cmdCancel;
};

} // namespace

// heldById is set for boxes opened with openProgress, which the calls without an id skip.
struct Boxes::ProgressEntry {
    ProgressId id = 0;
    bool heldById = false;
    std::unique_ptr<ProgressBoxWindow> box;
};

Boxes::Boxes(Platform& platform, Shared& shared, QWidget* mainWindow)
    : platform_(platform), shared_(shared), mainWindow_(mainWindow)
{
}

Boxes::~Boxes()
{
    // Boxes still open are hidden, and a main window left disabled by them is enabled again.
    for (auto& entry : progress_)
        entry->box->hide();
    if (openCount_ > 0 && mainWindow_)
        mainWindow_->setEnabled(true);
}

void Boxes::opened(QDialog* box)
{
    // Forces the native window, so windowHandle() exists for the transient parent and the frame
    // margins.
    box->winId(); // the window's handle, for its owner and its frame
    QRect area;
    if (mainWindow_) {
        area = mainWindow_->window()->frameGeometry();
        if (QWindow* owner = mainWindow_->window()->windowHandle())
            box->windowHandle()->setTransientParent(owner);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    // The outer frame, not only the client area, is centred: an area 1000 px wide and an outer
    // width of 400 px give a left offset of 300 px.
    const QMargins frame = box->windowHandle()->frameMargins();
    const QSize outer = box->size().grownBy(frame);
    box->move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
    box->setEnabled(true);
    box->show();
    box->raise();
    box->activateWindow();
    // Only the first open box disables the main window; nested boxes are only counted.
    if (++openCount_ == 1 && mainWindow_)
        mainWindow_->setEnabled(false);
    if (onBoxOpened)
        onBoxOpened(box);
}

void Boxes::closed(bool mainWindowToFront)
{
    // An extra call at zero does nothing; the main window comes back only when the last box
    // closes.
    if (openCount_ == 0 || --openCount_ > 0 || !mainWindow_)
        return;
    mainWindow_->setEnabled(true);
    if (mainWindowToFront) {
        mainWindow_->window()->raise();
        mainWindow_->window()->activateWindow();
    }
}

void Boxes::Show_Error_Dialog(const QString& message, const QString& caption, int seconds)
{
    // Progress boxes closed earlier are destroyed here, outside their own Cancel handler.
    reapClosedProgress();
    ErrorBox box(platform_, message, caption, seconds);
    box.onClosed = [this] { closed(true); };
    // Set before opened() so that onBoxOpened can close the box through ok(), which ignores calls
    // while this is false.
    box.ErrorDialogOpen = true;
    opened(&box);
    platform_.waitUntil([&box] { return !box.ErrorDialogOpen; });
    // Only a wait that could never end (nothing left on a simulated clock) gets here open.
    box.ok();
}

int Boxes::Show_Info_Dialog(const QString& message, const QString& caption, int style)
{
    reapClosedProgress();
    InfoBox box(message, caption, style);
    // Unlike the error and progress boxes, closing an information box does not raise the main
    // window.
    box.onClosed = [this] { closed(false); };
    opened(&box);
    platform_.waitUntil([&box] { return box.style == 255; });
    // Closes the box if the wait returned while it was still open; otherwise this does nothing.
    box.finish();
    return box.answer;
}

Boxes::ProgressId Boxes::showProgress(const QString& text, const QString& caption, int maximum, int value,
                                      bool heldById)
{
    reapClosedProgress();
    auto entry = std::make_unique<ProgressEntry>();
    entry->id = nextProgressId_++;
    entry->heldById = heldById;
    // Whether Cancel is offered is fixed by the flag as the box opens.
    entry->box = std::make_unique<ProgressBoxWindow>(text, caption, maximum, value, shared_.AllReadContinue);
    const ProgressId id = entry->id;
    // The handler finds its box by id, so it does nothing for a box already finished; it also does
    // nothing once the flag has been cleared elsewhere.
    entry->box->onCancel = [this, id] {
        if (!shared_.AllReadContinue)
            return;
        shared_.AllReadContinue = false;
        finishProgress(id);
    };
    QDialog* box = entry->box.get();
    progress_.push_back(std::move(entry));
    opened(box);
    return id;
}

Boxes::ProgressEntry* Boxes::findProgress(ProgressId id) const
{
    for (const auto& entry : progress_) {
        if (entry->id == id)
            return entry.get();
    }
    return nullptr;
}

Boxes::ProgressEntry* Boxes::latestAnonymousProgress() const
{
    // Searched from the back, so the latest box opened without an id is found.
    for (auto it = progress_.rbegin(); it != progress_.rend(); ++it) {
        if (!(*it)->heldById)
            return it->get();
    }
    return nullptr;
}

void Boxes::finishProgress(ProgressId id)
{
    auto it = std::find_if(progress_.begin(), progress_.end(), [id](const auto& entry) { return entry->id == id; });
    if (it == progress_.end())
        return;
    (*it)->box->hide();
    // Kept rather than destroyed, since this may be running inside the box's own Cancel click
    // handler.
    closedProgress_.push_back(std::move(*it));
    progress_.erase(it);
    closed(true);
}

void Boxes::reapClosedProgress()
{
    closedProgress_.clear();
}

Boxes::ProgressId Boxes::openProgress(const QString& text, const QString& caption, int maximum, int value)
{
    return showProgress(text, caption, maximum, value, true);
}

void Boxes::setProgressValue(ProgressId id, int value)
{
    if (ProgressEntry* entry = findProgress(id))
        entry->box->setValue(value);
}

void Boxes::setProgressMaximum(ProgressId id, int maximum)
{
    if (ProgressEntry* entry = findProgress(id))
        entry->box->setMaximum(maximum);
}

void Boxes::closeProgress(ProgressId id)
{
    reapClosedProgress();
    finishProgress(id);
}

bool Boxes::progressOpen(ProgressId id) const
{
    return findProgress(id) != nullptr;
}

void Boxes::Show_Progress_Dialog(const QString& text, const QString& caption, int maximum, int value)
{
    showProgress(text, caption, maximum, value, false);
}

void Boxes::setProgressValue(int value)
{
    if (ProgressEntry* entry = latestAnonymousProgress())
        entry->box->setValue(value);
}

void Boxes::setProgressMaximum(int maximum)
{
    if (ProgressEntry* entry = latestAnonymousProgress())
        entry->box->setMaximum(maximum);
}

void Boxes::Close_Progress_Dialog()
{
    reapClosedProgress();
    // Boxes opened with openProgress are never closed from here.
    if (ProgressEntry* entry = latestAnonymousProgress())
        finishProgress(entry->id);
}

} // namespace tarvex
