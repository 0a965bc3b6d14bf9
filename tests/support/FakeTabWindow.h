#pragma once

#include "frame/Boxes.h"
#include "frame/Configuration.h"
#include "frame/TabWindow.h"
#include "support/LinkRig.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStringList>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>
#include <utility>
#include <vector>

namespace tarvex::test {

// The window as the tabs' handlers see it, with no main window: the link rig's shared state,
// link and recording boxes, a configuration in a program folder of its own, a plain tab
// control with its two panels, the labels and the menus. Status lines, panels shown and tab
// switches are recorded.
class FakeTabWindow : public EditTabWindow, public ControlTabWindow {
public:
    explicit FakeTabWindow(LinkRig& rig)
        : rig_(rig), config_(programFolder_.path()), boxes_(rig.sim, rig.shared, nullptr)
    {
        picOrn_ = std::make_unique<QWidget>();
        picOrn_->resize(kPanelWidth, kPanelHeight);
        stMain_ = new QTabWidget(picOrn_.get());
        for (QWidget*& panel : picStab_) {
            panel = new QWidget;
            panel->resize(kPanelWidth, kPanelHeight);
            stMain_->addTab(panel, QString());
        }
        lbBackTextInfo_ = new QLabel(picStab_[0]);
        lbPLAYINFO_ = new QLabel(picStab_[1]);
        mnuAllRead_ = new QAction(picOrn_.get());
        mnuopt_ = new QAction(picOrn_.get());
        mnuHelp_ = new QAction(picOrn_.get());
        mnuCDDB2_ = new QMenu(picOrn_.get());
    }

    Shared& shared() override { return rig_.shared; }
    Configuration& config() override { return config_; }
    ChangerLink& link() override { return rig_.link; }
    RecordingLinkUi& ui() override { return rig_.ui; }
    Boxes& boxes() override { return boxes_; }

    void Show_Status_Message(int line, int id) override { statusMessages.emplace_back(line, id); }
    void Show_Status_Text(int line, const QString& text) override { statusTexts << QString::number(line) + ": " + text; }

    QWidget* picOrn() const override { return picOrn_.get(); }
    QTabWidget* stMain() const override { return stMain_; }
    QWidget* picStab(int tab) const override { return picStab_[tab == 0 ? 0 : 1]; }
    void Show_Tab_Panel(int tab) override { panelsShown.push_back(tab); }
    QAction* mnuAllRead() const override { return mnuAllRead_; }

    QLabel* lbBackTextInfo() const override { return lbBackTextInfo_; }
    MainWindowControlTab* controlTab() const override { return control; }
    QAction* mnuopt() const override { return mnuopt_; }
    QMenu* mnuCDDB2() const override { return mnuCDDB2_; }
    QAction* mnuHelp() const override { return mnuHelp_; }

    void selectTab(int tab) override { stMain_->setCurrentIndex(tab); }
    void stMain_Click(int previousTab) override { tabSwitches.push_back(previousTab); }
    QLabel* lbPLAYINFO() const override { return lbPLAYINFO_; }
    MainWindowEditTab* editTab() const override { return edit; }

    // The tabs the window knows; none until a test sets them.
    MainWindowEditTab* edit = nullptr;
    MainWindowControlTab* control = nullptr;

    std::vector<std::pair<int, int>> statusMessages; // (line, id)
    QStringList statusTexts;                          // "line: text"
    std::vector<int> panelsShown;
    std::vector<int> tabSwitches; // the tab left

private:
    LinkRig& rig_;
    QTemporaryDir programFolder_;
    Configuration config_;
    Boxes boxes_;
    std::unique_ptr<QWidget> picOrn_;
    QTabWidget* stMain_ = nullptr;
    QWidget* picStab_[2] = {};
    QLabel* lbBackTextInfo_ = nullptr;
    QLabel* lbPLAYINFO_ = nullptr;
    QAction* mnuAllRead_ = nullptr;
    QAction* mnuopt_ = nullptr;
    QAction* mnuHelp_ = nullptr;
    QMenu* mnuCDDB2_ = nullptr;
};

} // namespace tarvex::test
