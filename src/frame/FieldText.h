#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QLineEdit;

namespace tarvex {

// Text for a one-line field: control characters (TAB, CR, LF and the rest below 32)
// become blanks, as the line files would write them anyway.
QString blankControls(QString text);

// Where a field's text is kept: a title file (the 8-bit code page) or the changer's title
// memory (which stores a blank for a byte of 127 to 159).
enum class FieldStore { TitleFile, Changer };

// The text as its store keeps it, and the characters the store cannot keep, each once.
struct StoredField {
    QString text;
    QString lost;
};
StoredField storedFieldText(const QString& text, FieldStore store);
// Each character of lost in double quotes, separated by blanks: "☃" "Ω".
QString quotedCharacters(const QString& lost);
// What the user is told about characters the store cannot keep.
QString unstorableMessage(const QString& lost, FieldStore store);

// After an edit of the box: its text shows what the store keeps of text (control characters
// are blanks), and the characters the store cannot keep are reported at the box, with what
// moreNotes (when given) adds for the text kept. Returns what the box now holds.
QString showStorable(QLineEdit* box, FieldStore store, const QString& text,
                     const std::function<QStringList(const QString& kept)>& moreNotes = {});
// The same for the box's own text.
void showStorable(QLineEdit* box, FieldStore store);
// Shows notes at the box, one a line (nothing when there are none).
void showAtBox(QLineEdit* box, const QStringList& notes);
// A one-line box whose text goes to the store: showStorable after every edit.
void keepStorable(QLineEdit* box, FieldStore store);

} // namespace tarvex
