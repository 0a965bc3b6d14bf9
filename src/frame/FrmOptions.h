#pragma once

#include "frame/FolderList.h"

#include <QDialog>
#include <QString>

#include <array>

class QButtonGroup;
class QCheckBox;
class QFileSystemModel;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace tarvex {

class frmOrn;
struct ConfigSettings;

// "OPTIONS": the data folder, the serial port and four preferences. A window of its own
// over the main window, which stays disabled while it is open. Its UPDATE writes
// "config.AMB", reads it back and, while the system runs without a changer, tries the
// port and the link start again.
//
// The data folder is chosen in a tree of the file system's folders (`dltDrive`); there are
// no drives to choose between, so the drive list of other systems has no counterpart.
class frmOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmOptions(frmOrn& main);
    ~frmOptions() override;

    QTabWidget* tbsOpt;
    // The tabs' pages, 1 to 3.
    QWidget* pictopt(int n) const { return pictopt_.at(n - 1); }
    QGroupBox* fraFolda;
    FolderList* dltDrive;
    QGroupBox* fraCOM;
    // The port buttons "COM 1" to "COM 4", 1 to 4.
    QRadioButton* optCom(int n) const { return optCom_.at(n - 1); }
    QGroupBox* fraEtc;
    QCheckBox* chkNoWeb;
    QCheckBox* chkWeb;
    QCheckBox* chkInit;
    QCheckBox* chkSilent;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    // Captions, the settings of "config.AMB", the place over the main window; disables
    // the main window and shows the dialog.
    void Form_Load();
    // The chosen tab's page is enabled, the others are not.
    void tbsOpt_Click();
    // "Always Execute Internet Search." can be set only while Internet lookups are allowed.
    void chkNoWeb_Click();
    // UPDATE. A configuration that cannot be written is reported and the dialog stays open
    // with the choices, to try again or cancel.
    void cmdOK_Click();
    // CANCEL: nothing is written.
    void cmdCancel_Click();
    // Writes "config.AMB" from the controls and, once it is written, takes its values.
    bool SAVE_CONFIG(QString* error = nullptr);

    // The folder chosen in `dltDrive` (without a trailing "/"), or the folder shown before
    // any is chosen.
    QString dltDrivePath() const;
    // Chooses an existing folder in `dltDrive`; false when there is none of that name.
    bool setDltDrivePath(const QString& folder);
    // The configuration values the controls stand for.
    ConfigSettings chosenSettings() const;

    // Esc and the window's close box act as CANCEL.
    void reject() override;

private:
    void buildDialog();
    void centreOverMainWindow();
    // The main window enabled again and brought to the front; the dialog closes.
    void Form_Unload(int result);
    // Shows a failure in the information box; the main window stays disabled while the
    // dialog is open.
    void showProblem(const QString& text);

    frmOrn& main_;
    std::array<QWidget*, 3> pictopt_{};
    std::array<QRadioButton*, 4> optCom_{};
    QButtonGroup* comButtons_ = nullptr;
    QFileSystemModel* folders_ = nullptr;
    // The folder the tree stands for before one is chosen: the default data folder.
    QString designFolder_;
};

} // namespace tarvex
