/*
 * Builds the program panel's frame and only lays out its widgets. Three small helpers create each
 * label, button and list with an object name equal to its member's name. The constructor stacks
 * three rows: a header with the bold title and a flat close button, then the disc, track and step
 * lists with the ADD, DEL and ALL DEL buttons between tracks and steps, then SET and CLEAR at the
 * right.
 */
#include "panel/ProgramPanelWidget.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace tarvex {

namespace {

QLabel* label(const char* name, const char* text)
{
    auto* l = new QLabel(QLatin1String(text));
    l->setObjectName(QLatin1String(name));
    return l;
}

QPushButton* button(const char* name)
{
    auto* b = new QPushButton;
    b->setObjectName(QLatin1String(name));
    return b;
}

PanelList* list(const char* name)
{
    auto* l = new PanelList;
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

ProgramPanelWidget::ProgramPanelWidget(QWidget* parent, QSize size) : QFrame(parent)
{
    setObjectName(QStringLiteral("picPgmSetting"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    resize(size);

    lbPGStitle = label("lbPGStitle", "PROGRAM PLAY");
    QFont big = lbPGStitle->font();
    big.setBold(true);
    lbPGStitle->setFont(big);
    cmdPGSQuit = button("cmdPGSQuit");
    cmdPGSQuit->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    cmdPGSQuit->setFlat(true);
    lbPGSDNO = label("lbPGSDNO", "DISC");
    lstPGSDNO = list("lstPGSDNO");
    lbPGSTRACK = label("lbPGSTRACK", "TRACK");
    lstPGSTNO = list("lstPGSTNO");
    lbPGSPGM = label("lbPGSPGM", "PROGRAM LIST");
    lstPGSPGM = list("lstPGSPGM");
    // A step carries its track and disc titles: it wraps rather than hiding behind a
    // scroll bar, so every step shows whole.
    lstPGSPGM->setWordWrap(true);
    lstPGSPGM->setTextElideMode(Qt::ElideNone);
    // Adjust lays the items out again whenever the view is resized, so wrapped steps re-wrap to
    // the new width instead of keeping their old line breaks.
    lstPGSPGM->setResizeMode(QListView::Adjust);
    lstPGSPGM->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cmdPGSADD = button("cmdPGSADD");
    cmdPGSDEL = button("cmdPGSDEL");
    cmdPGSDELALL = button("cmdPGSDELALL");
    cmdPGSSET = button("cmdPGSSET");
    cmdPGSClear = button("cmdPGSClear");

    auto* head = new QHBoxLayout;
    head->addWidget(lbPGStitle);
    head->addStretch(1);
    head->addWidget(cmdPGSQuit);

    auto* lists = new QHBoxLayout;
    auto* discs = new QVBoxLayout;
    discs->addWidget(lbPGSDNO);
    discs->addWidget(lstPGSDNO);
    auto* tracks = new QVBoxLayout;
    tracks->addWidget(lbPGSTRACK);
    tracks->addWidget(lstPGSTNO);
    auto* stepButtons = new QVBoxLayout;
    stepButtons->addStretch(1);
    for (QPushButton* b : {cmdPGSADD, cmdPGSDEL, cmdPGSDELALL})
        stepButtons->addWidget(b);
    stepButtons->addStretch(1);
    auto* steps = new QVBoxLayout;
    steps->addWidget(lbPGSPGM);
    steps->addWidget(lstPGSPGM);
    // The stretch factors split the spare width among the lists: with 3, 3 and 4 the step list
    // gets four tenths and the disc and track lists three tenths each. The button column has no
    // factor, so it keeps only its own width.
    lists->addLayout(discs, 3);
    lists->addLayout(tracks, 3);
    lists->addLayout(stepButtons);
    lists->addLayout(steps, 4);

    auto* commands = new QHBoxLayout;
    commands->addStretch(1);
    commands->addWidget(cmdPGSSET);
    commands->addWidget(cmdPGSClear);

    auto* column = new QVBoxLayout(this);
    column->addLayout(head);
    // Only the list row stretches, so extra height goes to the lists while the header and command
    // rows keep their natural height.
    column->addLayout(lists, 1);
    column->addLayout(commands);

    // The frame starts hidden and disabled, so nothing on it shows or takes input until it is
    // shown and enabled.
    hide();
    setEnabled(false);
}

} // namespace tarvex
