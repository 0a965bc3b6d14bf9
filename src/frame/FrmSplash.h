#pragma once

#include <QWidget>

namespace tarvex {

// The splash window shown while the program starts: a picture with the title and version.
class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tarvex
