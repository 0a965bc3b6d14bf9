#pragma once

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

namespace tarvex {

// The Read ALL DISCS panel `picAllRead`, shown over the main window's picture in place of
// the tabs: the title, the notice texts, the check list of discs and the three buttons.
// It only lays out; AllDiscRead fills it and answers its buttons.
class AllReadPanel : public QWidget
{
public:
    explicit AllReadPanel(QWidget* parent = nullptr);

    QLabel* lbReadAllDiscs;
    QLabel* lbAllRead0;
    QLabel* lbAllRead1;
    QListWidget* lstAllRead;
    QPushButton* cmdAllGo;
    QPushButton* cmdAllStop;
    QPushButton* cmdAllClear;

    static constexpr int kWidth = 640;
    static constexpr int kHeight = 500;
};

} // namespace tarvex
