/*
 * A dialog that collects a proxy host, port, client name and password, checks each box as it is
 * typed, writes the four values to the proxy file in the program folder and then marks the proxy
 * question answered in the configuration. The port box takes only a number without a leading zero,
 * up to 65535, and the three text boxes take only characters that survive a round trip through the
 * 8-bit code page. OK reports success through stored(); Cancel, Esc and the close button report
 * through cancelled(), and both paths hide the dialog.
 */
#include "frame/FrmSetProxy.h"

#include "frame/Configuration.h"
#include "frame/ProgramTitle.h"
#include "frame/ProxyFile.h"
#include "frame/StartupUi.h"
#include "platform/Codec.h"
#include "platform/Messages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tarvex {

QValidator::State PortValidator::validate(QString& input, int&) const
{
    if (input.isEmpty())
        return Acceptable;
    // A leading zero is refused, which also rules out 0 itself, and so is a sixth digit; with at
    // most five digits toInt cannot overflow.
    if (input.front() == u'0' || input.size() > 5)
        return Invalid;
    for (QChar c : input) {
        if (c < u'0' || c > u'9')
            return Invalid;
    }
    // Example: "65535" is Acceptable and "65536" is Invalid; because Invalid rather than
    // Intermediate comes back, QLineEdit refuses the keystroke and keeps its previous text.
    return input.toInt() <= 65535 ? Acceptable : Invalid;
}

QValidator::State Cp1252Validator::validate(QString& input, int&) const
{
    for (QChar c : input) {
        // Control characters, tab included, are refused outright.
        if (c.unicode() < 32)
            return Invalid;
    }
    // A character the code page cannot hold does not come back unchanged from the round trip, so
    // the whole input is refused.
    return fromCp1252(toCp1252(input)) == input ? Acceptable : Invalid;
}

frmSetProxy::frmSetProxy(Configuration& config, StartupUi& ui, QWidget* parent)
    : QDialog(parent)
    , m_config(config)
    , m_ui(ui)
{
    setObjectName(QStringLiteral("frmSetProxy"));
    setWindowTitle(QStringLiteral("Proxy Setting"));

    lbProxyNmae = new QLabel(QStringLiteral("Proxy Name:"), this);
    lbProxyPort = new QLabel(QStringLiteral("Proxy Port:"), this);
    lbClientNmae = new QLabel(QStringLiteral("Client Name:"), this);
    lbPassWord = new QLabel(QStringLiteral("Pass Word:"), this);
    txtProxyName = new QLineEdit(this);
    txtProxyPort = new QLineEdit(this);
    txtClientName = new QLineEdit(this);
    txtPassWord = new QLineEdit(this);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);

    // Each label goes in column 0 beside its box in column 1; after the loop row is 4, the row the
    // buttons take.
    const std::pair<QLabel*, QLineEdit*> rows[] = {
        {lbProxyNmae, txtProxyName}, {lbProxyPort, txtProxyPort},
        {lbClientNmae, txtClientName}, {lbPassWord, txtPassWord}};
    auto* grid = new QGridLayout;
    int row = 0;
    for (auto [label, box] : rows) {
        label->setBuddy(box);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row++, 1);
    }
    txtProxyName->setObjectName(QStringLiteral("txtProxyName"));
    txtProxyPort->setObjectName(QStringLiteral("txtProxyPort"));
    txtClientName->setObjectName(QStringLiteral("txtClientName"));
    txtPassWord->setObjectName(QStringLiteral("txtPassWord"));

    // One validator owned by the dialog serves all three text boxes, since it keeps no state
    // between calls.
    auto* text = new Cp1252Validator(this);
    txtProxyName->setValidator(text);
    txtClientName->setValidator(text);
    txtPassWord->setValidator(text);
    txtProxyPort->setValidator(new PortValidator(this));
    txtPassWord->setEchoMode(QLineEdit::Password);
    txtPassWord->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));

    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmSetProxy::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSetProxy::cmdCancel_Click);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    grid->addLayout(buttons, row, 0, 1, 2);
    setLayout(grid);

    setTabOrder(txtProxyName, txtProxyPort);
    setTabOrder(txtProxyPort, txtClientName);
    setTabOrder(txtClientName, txtPassWord);
    setTabOrder(txtPassWord, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    txtProxyName->setFocus();
}

void frmSetProxy::cmdOK_Click()
{
    // Port and password may stay empty; a missing name clears all four boxes, the filled ones too,
    // and the dialog stays shown.
    if (txtProxyName->text().isEmpty() || txtClientName->text().isEmpty()) {
        m_ui.platformMessage(messageText(383), QStringLiteral("USER Registration"), StartupUi::Icon::None,
                             StartupUi::Buttons::Ok);
        txtProxyName->setFocus();
        for (QLineEdit* box : {txtProxyName, txtProxyPort, txtClientName, txtPassWord})
            box->clear();
        txtProxyName->selectAll();
        return;
    }

    // The question counts as answered only once the settings are on disk; until then the
    // typed settings stay in the boxes, to try again or cancel.
    QString error;
    // The file is written before ProxySet is set, so the flag is never stored as answered without
    // the file on disk.
    if (!writeProxyFile(PROXY_File(m_config.programFolder()), txtProxyName->text(), txtPassWord->text(),
                        txtProxyPort->text(), txtClientName->text(), &error)) {
        m_ui.platformMessage(error, programTitle(), StartupUi::Icon::Exclamation, StartupUi::Buttons::Ok);
        return;
    }
    m_config.settings.ProxySet = 1;
    // A failure to store the flag is shown but does not keep the dialog open: the proxy file is
    // already written, so stored() still follows.
    if (!m_config.rewriteProxySet(&error))
        m_ui.platformMessage(error, programTitle(), StartupUi::Icon::Exclamation, StartupUi::Buttons::Ok);

    hide();
    emit stored();
}

void frmSetProxy::cmdCancel_Click()
{
    hide();
    emit cancelled();
}

// Not calling QDialog::reject keeps Esc and the close button on the same hide-and-signal path as
// Cancel.
void frmSetProxy::reject()
{
    cmdCancel_Click();
}

} // namespace tarvex
