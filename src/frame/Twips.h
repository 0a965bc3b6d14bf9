#pragma once

#include <QRect>
#include <cmath>

namespace tarvex {

// Window and control places are given in twips; the screen counts 15 twips to a pixel.
constexpr int TwipsPerPixel = 15;

inline int twipsToPx(int twips)
{
    return int(std::lround(double(twips) / TwipsPerPixel));
}

inline int pxToTwips(int px)
{
    return px * TwipsPerPixel;
}

inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPx(left), twipsToPx(top), twipsToPx(width), twipsToPx(height));
}

} // namespace tarvex
