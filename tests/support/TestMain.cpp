/*
 * Prepares a headless, isolated environment, then builds the QApplication before Google Test
 * parses its flags and runs every test.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

// Widgets run for real in every test; without a display they go offscreen.
int main(int argc, char** argv)
{
    // An explicit QT_QPA_PLATFORM is kept; offscreen applies only when no display exists.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        static QByteArray runtime = QDir::tempPath().toUtf8() + "/tarvexplus-tests-runtime";
        QDir().mkpath(QString::fromUtf8(runtime));
        // Owner-only rights, as Qt expects of a runtime folder before it warns.
        QFile::setPermissions(QString::fromUtf8(runtime), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime);
    }
    // Test mode sends standard paths to test locations, keeping the user's own settings untouched.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName("tarvexplus-tests");
    QApplication::setApplicationName("tarvexplus-tests");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
