/*
 * Turns a one-line field's text into what its store keeps, character by character, and reports
 * what is lost. storedFieldText does the conversion, and quotedCharacters and unstorableMessage
 * phrase the loss. showStorable writes the kept text back into a QLineEdit and shows the notes as
 * a tooltip under it; keepStorable runs this after every user edit.
 */
#include "frame/FieldText.h"

#include "link/FrameCodec.h"
#include "platform/Codec.h"

#include <QLineEdit>
#include <QToolTip>

namespace tarvex {

QString blankControls(QString text)
{
    for (QChar& c : text) {
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    }
    return text;
}

StoredField storedFieldText(const QString& text, FieldStore store)
{
    StoredField out;
    out.text.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken whole, so a character outside the basic plane is converted and
        // reported as one character, not as two halves.
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QString c = text.mid(i, pair ? 2 : 1);
        i += c.size();
        // Only a single unit below 32 counts as a control; it becomes a blank and is not reported
        // as lost.
        if (c.size() == 1 && c[0].unicode() < 32) {
            out.text += QLatin1Char(' ');
            continue;
        }
        const QByteArray byte = toCp1252(c);
        // For the changer, the code-page bytes also pass through changerStoredText. Converting
        // back shows what survives, and a result that differs marks c as lost, once each.
        const QByteArray kept = store == FieldStore::Changer ? changerStoredText(byte) : byte;
        const QString shown = fromCp1252(kept);
        if (shown != c && !out.lost.contains(c))
            out.lost += c;
        out.text += shown;
    }
    return out;
}

QString quotedCharacters(const QString& lost)
{
    QStringList quoted;
    for (qsizetype i = 0; i < lost.size();) {
        // Unlike storedFieldText, this takes any high surrogate followed by another unit as a
        // pair, without checking for a low one.
        const qsizetype n = lost[i].isHighSurrogate() && i + 1 < lost.size() ? 2 : 1;
        quoted << u'"' + lost.mid(i, n) + u'"';
        i += n;
    }
    return quoted.join(u' ');
}

QString unstorableMessage(const QString& lost, FieldStore store)
{
    return store == FieldStore::Changer
               ? QStringLiteral("The changer cannot store %1: the box shows what it will keep.").arg(quotedCharacters(lost))
               : QStringLiteral("The title file cannot keep %1 (it keeps the 8-bit code page): the box shows what it "
                                "will keep.")
                     .arg(quotedCharacters(lost));
}

QString showStorable(QLineEdit* box, FieldStore store, const QString& text,
                     const std::function<QStringList(const QString& kept)>& moreNotes)
{
    const StoredField stored = storedFieldText(text, store);
    if (stored.text != box->text()) {
        // setText moves the cursor to the end, so the old position is put back, clamped to the new
        // length.
        const int cursor = box->cursorPosition();
        box->setText(stored.text);
        box->setCursorPosition(std::min<int>(cursor, int(stored.text.size())));
    }
    QStringList notes;
    if (!stored.lost.isEmpty())
        notes << unstorableMessage(stored.lost, store);
    if (moreNotes)
        notes << moreNotes(stored.text);
    showAtBox(box, notes);
    return stored.text;
}

void showStorable(QLineEdit* box, FieldStore store)
{
    showStorable(box, store, box->text());
}

void showAtBox(QLineEdit* box, const QStringList& notes)
{
    if (!notes.isEmpty())
        QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), notes.join(u'\n'), box);
}

void keepStorable(QLineEdit* box, FieldStore store)
{
    // textEdited fires only for user edits, not for setText, so the rewrite in showStorable does
    // not set itself off again.
    QObject::connect(box, &QLineEdit::textEdited, box, [box, store] { showStorable(box, store); });
}

} // namespace tarvex
