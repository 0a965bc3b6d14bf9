#include "frame/StartupUi.h"

#include <QMessageBox>

namespace tarvex {

int showPlatformMessageBox(const QString& text, const QString& caption, StartupUi::Icon icon,
                           StartupUi::Buttons buttons, QWidget* parent)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    QMessageBox box(icon == StartupUi::Icon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon, caption,
                    shown, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    if (buttons == StartupUi::Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? StartupUi::AnswerYes : StartupUi::AnswerNo;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return StartupUi::AnswerOk;
}

} // namespace tarvex
