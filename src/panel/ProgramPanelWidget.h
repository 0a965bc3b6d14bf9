#pragma once

#include "panel/PanelList.h"

#include <QFrame>

class QLabel;
class QPushButton;

namespace tarvex {

// The program panel's widgets, laid over the Control tab: the disc list, the track list of
// the disc chosen there, the step list, and the buttons. It only lays them out; the panel's
// behaviour (ProgramPanel) fills the lists and answers the buttons.
class ProgramPanelWidget : public QFrame
{
public:
    explicit ProgramPanelWidget(QWidget* parent, QSize size);

    QLabel* lbPGStitle;
    QPushButton* cmdPGSQuit;
    QLabel* lbPGSDNO;
    PanelList* lstPGSDNO;
    QLabel* lbPGSTRACK;
    PanelList* lstPGSTNO;
    QLabel* lbPGSPGM;
    PanelList* lstPGSPGM;
    QPushButton* cmdPGSADD;
    QPushButton* cmdPGSDEL;
    QPushButton* cmdPGSDELALL;
    QPushButton* cmdPGSSET;
    QPushButton* cmdPGSClear;
};

} // namespace tarvex
