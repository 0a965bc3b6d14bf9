#pragma once

#include <QDialog>
#include <QValidator>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvex {

class Configuration;
class StartupUi;

// The proxy port box: a number 1 to 65535, or nothing.
class PortValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// Refuses characters the system's 8-bit code page lacks, and control characters, so that
// what is stored is exactly what was typed.
class Cp1252Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// "Proxy Setting": asked on the first run, writes the proxy file for the main window's load.
class frmSetProxy : public QDialog {
    Q_OBJECT
public:
    frmSetProxy(Configuration& config, StartupUi& ui, QWidget* parent = nullptr);

    QLabel* lbProxyNmae;
    QLabel* lbProxyPort;
    QLabel* lbClientNmae;
    QLabel* lbPassWord;
    QLineEdit* txtProxyName;
    QLineEdit* txtProxyPort;
    QLineEdit* txtClientName;
    QLineEdit* txtPassWord;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    // Stores the settings, marks the proxy question answered, hides the dialog and
    // emits stored(); with a name missing it asks again and stays open.
    void cmdOK_Click();
    // Hides the dialog and emits cancelled(): the program is to end.
    void cmdCancel_Click();

    // Esc and the window's close button act as Cancel.
    void reject() override;

signals:
    void stored();
    void cancelled();

private:
    Configuration& m_config;
    StartupUi& m_ui;
};

} // namespace tarvex
