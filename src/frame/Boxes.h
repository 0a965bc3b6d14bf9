#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QDialog;

namespace tarvex {

class Platform;
struct Shared;

// The text a box shows: CR LF and a bare CR break the line; a word longer than a box can
// hold (a path) is shortened in its middle, keeping its start and its file name; the whole
// text is cut to a readable length. A huge text can thus neither freeze the program nor fill
// the screen.
QString boxText(const QString& text);

// The program's own boxes: the error box `dlgError`, the information box `frmInfo` and the
// progress box `dlgProg`. Each box is a real, non-modal window of its own, centred over the
// main window, which stays disabled while any box is open. The error and information boxes
// are waited for in Platform::waitUntil, so serial bytes, timers and clicks keep flowing; every
// call has its own box and its own answer, so boxes may nest.
class Boxes {
public:
    // mainWindow may be null (no window to disable or centre over: the box centres on the screen).
    Boxes(Platform& platform, Shared& shared, QWidget* mainWindow);
    ~Boxes();
    Boxes(const Boxes&) = delete;
    Boxes& operator=(const Boxes&) = delete;

    // Shows the error box and returns when it has closed: by OK, by the window's close command,
    // or, when seconds is above 0, by itself after that many seconds.
    void Show_Error_Dialog(const QString& message, const QString& caption, int seconds);

    // Asks a question and returns the answer: 6 Yes, 7 No, 2 Cancel, 1 OK. Style 4 offers
    // YES/NO, style 3 YES/NO/Cancel, any other style OK only. Closing the box without a button
    // answers 7 for style 4, 2 for style 3 and 1 otherwise.
    int Show_Info_Dialog(const QString& message, const QString& caption, int style);

    // Progress boxes. A box offers Cancel only when `AllReadContinue` is set as it opens; Cancel
    // then clears the flag and closes the box. The window's close command does nothing: the job
    // closes its box. Values and maxima written to a closed box are ignored.
    //
    // A job that holds its box by id is never closed or moved by another job's calls; the
    // calls without an id act on the latest box opened by Show_Progress_Dialog.
    using ProgressId = quint64;
    ProgressId openProgress(const QString& text, const QString& caption, int maximum, int value);
    void setProgressValue(ProgressId id, int value);
    void setProgressMaximum(ProgressId id, int maximum);
    void closeProgress(ProgressId id);
    bool progressOpen(ProgressId id) const;

    void Show_Progress_Dialog(const QString& text, const QString& caption, int maximum, int value);
    void setProgressValue(int value);
    void setProgressMaximum(int maximum);
    // Closing when no such box is open does nothing.
    void Close_Progress_Dialog();

    // Boxes now open, of every kind.
    int openCount() const { return openCount_; }

    // Runs with each box just after it has opened (tests answer boxes from here).
    std::function<void(QDialog*)> onBoxOpened;

private:
    struct ProgressEntry;
    ProgressId showProgress(const QString& text, const QString& caption, int maximum, int value, bool heldById);
    ProgressEntry* findProgress(ProgressId id) const;
    ProgressEntry* latestAnonymousProgress() const;
    void finishProgress(ProgressId id);
    void reapClosedProgress();
    void opened(QDialog* box);
    void closed(bool mainWindowToFront);

    Platform& platform_;
    Shared& shared_;
    QPointer<QWidget> mainWindow_;
    int openCount_ = 0;
    ProgressId nextProgressId_ = 1;
    std::vector<std::unique_ptr<ProgressEntry>> progress_;
    // Boxes closed from their own button handlers are destroyed on the next call.
    std::vector<std::unique_ptr<ProgressEntry>> closedProgress_;
};

} // namespace tarvex
