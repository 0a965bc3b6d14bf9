#pragma once

#include <QToolButton>

namespace tarvex {

// A picture button of the Control tab's remote-control keys. Any mouse button works it
// like the left one: it goes down, comes up and clicks. mouseDown and mouseUp follow the
// button's own press and release, not the pointer leaving the button meanwhile; a key
// that is disabled while held (a box opened over the window) comes up, since the release
// would never reach it.
class KeyButton : public QToolButton
{
    Q_OBJECT

public:
    enum class Picture { Play, Stop, Pause, Random, Repeat, SkipBack, SkipForward, SearchBack, SearchForward };

    KeyButton(Picture picture, const char* name, QWidget* parent = nullptr);

    bool held() const { return m_heldWith != Qt::NoButton; }

    // The key's picture, drawn at size x size pixels.
    static QPixmap drawPicture(Picture picture, int size);

signals:
    void mouseDown();
    void mouseUp();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The mouse button that holds the key down, NoButton while it is up.
    Qt::MouseButton m_heldWith = Qt::NoButton;
};

} // namespace tarvex
