/*
 * Shows a blocking QMessageBox for StartupUi::platformMessage and maps its buttons to StartupUi's
 * answer codes.
 */
#include "frame/StartupUi.h"

#include "frame/Boxes.h"

#include <QMessageBox>

namespace tarvex {

int showPlatformMessageBox(const QString& text, const QString& caption, StartupUi::Icon icon,
                           StartupUi::Buttons buttons, QWidget* parent)
{
    QMessageBox box(icon == StartupUi::Icon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon, caption,
                    boxText(text), QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    if (buttons == StartupUi::Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        // Enter answers Yes, and Escape or closing the box answers No.
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? StartupUi::AnswerYes : StartupUi::AnswerNo;
    }
    box.setStandardButtons(QMessageBox::Ok);
    // An Ok box returns AnswerOk however it was closed.
    box.exec();
    return StartupUi::AnswerOk;
}

} // namespace tarvex
