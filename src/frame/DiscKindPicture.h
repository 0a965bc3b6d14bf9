#pragma once

#include <QPixmap>

namespace tarvex {

// The picture of a disc's media kind byte (10h, 11h, 20h, 21h, 22h and their text forms
// 90h, 91h, A0h), drawn at size x size pixels: a disc with the kind's name under it and a
// "TEXT" band for a disc with text. Any other byte (A1h and A2h included) has no picture:
// the result is null.
QPixmap discKindPicture(int kind, int size = 64);

// The kind's name on its picture ("CD", "DVD-VIDEO", ...); empty for a kind without one.
QString discKindName(int kind);

} // namespace tarvex
