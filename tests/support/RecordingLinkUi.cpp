/*
 * Records each dialog and message the link asks for as a Box with its kind, texts, argument, icon
 * and simulated time, and answers as a user would from values a test sets.
 */
#include "support/RecordingLinkUi.h"

#include "platform/Platform.h"
#include "platform/Timer.h"

namespace tarvex::test {

int RecordingLinkUi::count(Kind kind) const
{
    return int(of(kind).size());
}

std::vector<RecordingLinkUi::Box> RecordingLinkUi::of(Kind kind) const
{
    std::vector<Box> out;
    for (const Box& b : boxes)
        if (b.kind == kind)
            out.push_back(b);
    return out;
}

const RecordingLinkUi::Box& RecordingLinkUi::record(Kind kind, const QString& message, const QString& caption,
                                                    int arg, Icon icon)
{
    // The time is -1 when there is no platform.
    boxes.push_back({kind, message, caption, arg, icon, platform_ ? platform_->nowMs() : -1});
    if (onBox) {
        // onBox gets a copy, since the vector may grow while the callback runs and move the stored
        // element.
        const Box copy = boxes.back();
        onBox(copy);
    }
    return boxes.back();
}

void RecordingLinkUi::Show_Error_Dialog(const QString& message, const QString& caption, int seconds)
{
    record(Kind::Error, message, caption, seconds);
    // When asked, the call blocks for the box's seconds in simulated time: waitUntil returns once
    // a timer of seconds*1000 ms ticks, e.g. 3 seconds waits 3000 ms.
    if (errorBoxesTakeTheirTime && platform_ && seconds > 0) {
        bool closed = false;
        Timer countdown(*platform_, QStringLiteral("test.errorBox"), seconds * 1000, true);
        countdown.onTick = [&] { closed = true; };
        countdown.start();
        platform_->waitUntil([&] { return closed; });
    }
}

int RecordingLinkUi::Show_Info_Dialog(const QString& message, const QString& caption, int style)
{
    record(Kind::Info, message, caption, style);
    // Queued answers are used first, in order; after that styles 3 and 4 get 6 and every other
    // style gets 1.
    if (!infoAnswers.empty()) {
        const int answer = infoAnswers.front();
        infoAnswers.pop_front();
        return answer;
    }
    return style == 3 || style == 4 ? 6 : 1;
}

void RecordingLinkUi::Show_Progress_Dialog(const QString& text, const QString& caption, int maximum, int value)
{
    record(Kind::Progress, text, caption, maximum);
    progressOpen = true;
    progressMaximum = maximum;
    progressValue = value;
}

void RecordingLinkUi::setProgressValue(int value)
{
    // Progress changes with no box open are dropped.
    if (progressOpen)
        progressValue = value;
}

void RecordingLinkUi::setProgressMaximum(int maximum)
{
    if (progressOpen)
        progressMaximum = maximum;
}

void RecordingLinkUi::Close_Progress_Dialog()
{
    progressOpen = false;
}

void RecordingLinkUi::showPlatformMessage(const QString& text, const QString& caption, Icon icon)
{
    record(Kind::PlatformMessage, text, caption, 0, icon);
}

void RecordingLinkUi::setBusyPointer(bool busy)
{
    // Only real changes are counted, so setting the same state again leaves busyChanges as it is.
    if (busy != busyPointer)
        ++busyChanges;
    busyPointer = busy;
}

void RecordingLinkUi::Change_Data_Folder(int unit)
{
    dataFolderUnits.push_back(unit);
    if (onChangeDataFolder)
        onChangeDataFolder(unit);
}

} // namespace tarvex::test
