#pragma once

#include "link/LinkUi.h"

#include <QString>
#include <deque>
#include <functional>
#include <vector>

namespace tarvex {
class Platform;
}

namespace tarvex::test {

// A LinkUi that records every box and call. Boxes answer at once unless told otherwise.
class RecordingLinkUi : public LinkUi {
public:
    explicit RecordingLinkUi(Platform* platform = nullptr) : platform_(platform) {}

    enum class Kind { Error, Info, Progress, PlatformMessage };
    struct Box {
        Kind kind;
        QString message;
        QString caption;
        int arg = 0; // seconds of an error box, style of an info box, maximum of a progress box
        Icon icon = Icon::None;
        qint64 atMs = -1;
    };
    std::vector<Box> boxes;
    int count(Kind kind) const;
    // The boxes of one kind, in order.
    std::vector<Box> of(Kind kind) const;

    // Answers of the information boxes in order; when none is left: 1 (OK) for an OK box,
    // 6 (Yes) for the others.
    std::deque<int> infoAnswers;
    // With a platform, an error box stays open for its seconds on the platform's clock.
    bool errorBoxesTakeTheirTime = false;
    // Runs while a box is open (after it was recorded).
    std::function<void(const Box&)> onBox;

    bool busyPointer = false;
    int busyChanges = 0;
    std::vector<int> dataFolderUnits;
    // Runs at each switch of the data folder (a test switches Shared::DataDir from here).
    std::function<void(int unit)> onChangeDataFolder;
    int terminated = 0;

    bool progressOpen = false;
    int progressMaximum = 0;
    int progressValue = 0;

    void Show_Error_Dialog(const QString& message, const QString& caption, int seconds) override;
    int Show_Info_Dialog(const QString& message, const QString& caption, int style) override;
    void Show_Progress_Dialog(const QString& text, const QString& caption, int maximum, int value) override;
    void setProgressValue(int value) override;
    void setProgressMaximum(int maximum) override;
    void Close_Progress_Dialog() override;
    void showPlatformMessage(const QString& text, const QString& caption, Icon icon) override;
    void setBusyPointer(bool busy) override;
    void Change_Data_Folder(int unit) override;
    void terminate() override { ++terminated; }

private:
    const Box& record(Kind kind, const QString& message, const QString& caption, int arg, Icon icon = Icon::None);
    Platform* platform_;
};

} // namespace tarvex::test
