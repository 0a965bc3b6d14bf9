#pragma once

#include "frame/StartupUi.h"

#include <QString>

#include <functional>
#include <vector>

namespace tarvex::test {

// Records what start-up shows and answers its message boxes.
class RecordingStartupUi : public StartupUi {
public:
    struct Message {
        QString text;
        QString caption;
        Icon icon;
        Buttons buttons;
    };

    int platformMessage(const QString& text, const QString& caption, Icon icon, Buttons buttons) override
    {
        messages.push_back({text, caption, icon, buttons});
        if (onMessage)
            onMessage(messages.back());
        return buttons == Buttons::YesNo ? yesNoAnswer : AnswerOk;
    }
    void prepareMainWindow() override { ++mainWindowPrepared; }
    void showMainWindow() override
    {
        ++mainWindowShown;
        if (onMainWindow)
            onMainWindow();
    }
    void terminate() override { ++terminated; }

    std::vector<Message> messages;
    int yesNoAnswer = AnswerNo;
    int mainWindowPrepared = 0;
    int mainWindowShown = 0;
    int terminated = 0;
    std::function<void(const Message&)> onMessage;
    std::function<void()> onMainWindow;
};

} // namespace tarvex::test
