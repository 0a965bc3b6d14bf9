#pragma once

#include <QString>

class QLineEdit;

namespace tarvex {

// Text for a one-line field: control characters (TAB, CR, LF and the rest below 32)
// become blanks, as the line files would write them anyway.
QString blankControls(QString text);

// Keeps what the user types, pastes or drops into the box on one line: after each such
// edit its control characters are blanks. With maxLength above 0 the box also holds at
// most that many characters, whatever arrives.
void keepOneLine(QLineEdit* box, int maxLength = 0);

} // namespace tarvex
