#include "frame/FieldText.h"

#include <QLineEdit>

namespace tarvex {

QString blankControls(QString text)
{
    for (QChar& c : text) {
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    }
    return text;
}

void keepOneLine(QLineEdit* box, int maxLength)
{
    if (maxLength > 0)
        box->setMaxLength(maxLength);
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString& text) {
        const QString clean = blankControls(text);
        if (clean == text)
            return;
        const int cursor = box->cursorPosition();
        box->setText(clean);
        box->setCursorPosition(cursor);
    });
}

} // namespace tarvex
