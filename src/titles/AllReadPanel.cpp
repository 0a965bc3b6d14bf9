/*
 * Builds the Read ALL DISCS panel: a fixed-size widget on a light background with a bold title,
 * two wrapping notice labels, a single-selection disc list and a button row. It starts hidden, and
 * AllDiscRead fills it and answers its buttons.
 */
#include "titles/AllReadPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvex {

namespace {

QLabel* textLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Plain text, so a notice holding '<' is never taken as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QPushButton* button(QWidget* parent, const QString& text, const char* name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

AllReadPanel::AllReadPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("picAllRead"));
    setFixedSize(kWidth, kHeight);
    // Without auto-fill, the Window colour set below would not be painted behind this child
    // widget.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xe3, 0xe9, 0xf0));
    setPalette(pal);

    lbReadAllDiscs = textLabel(this, "lbReadAllDiscs");
    lbReadAllDiscs->setText(QStringLiteral("Read ALL DISCS"));
    lbReadAllDiscs->setAlignment(Qt::AlignHCenter);
    QFont titleFont = lbReadAllDiscs->font();
    titleFont.setPointSize(16);
    titleFont.setBold(true);
    lbReadAllDiscs->setFont(titleFont);
    lbAllRead0 = textLabel(this, "lbAllRead0");
    lbAllRead1 = textLabel(this, "lbAllRead1");

    lstAllRead = new QListWidget(this);
    lstAllRead->setObjectName(QStringLiteral("lstAllRead"));
    lstAllRead->setSelectionMode(QAbstractItemView::SingleSelection);

    cmdAllGo = button(this, QStringLiteral("Start"), "cmdAllGo");
    cmdAllStop = button(this, QStringLiteral("Cancel"), "cmdAllStop");
    cmdAllClear = button(this, QStringLiteral("Select Clear"), "cmdAllClear");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdAllClear);
    // The stretch pushes Start and Cancel to the right, apart from Select Clear.
    buttons->addStretch();
    buttons->addWidget(cmdAllGo);
    buttons->addWidget(cmdAllStop);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbReadAllDiscs);
    layout->addWidget(lbAllRead0);
    layout->addWidget(lbAllRead1);
    // Stretch factor 1 gives the list all the height the labels and buttons leave within the fixed
    // 500 pixels.
    layout->addWidget(lstAllRead, 1);
    layout->addLayout(buttons);
    hide();
}

} // namespace tarvex
