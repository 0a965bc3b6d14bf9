#pragma once

#include "frame/CddbClient.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QDialog;

namespace tarvex {

class Platform;

// The small dialogs of the CDDB client: the candidate list, the about and extended
// information dialogs and the disc editor. Each is modal over the main window and waited
// for in Platform::waitUntil, so timers and serial bytes keep flowing.
class CddbDialogs {
public:
    CddbDialogs(Platform& platform, QWidget* mainWindow);

    // The candidate list: the position chosen, or -1 when the list was closed without one.
    int chooseCandidate(const std::vector<CddbDiscRecord>& candidates);
    void showAbout(const CddbServer& server);
    void showExtendedInfo(const CddbDiscRecord& record);
    // The disc editor: the user edits the disc title, artist and track titles. Answers
    // kDiscChanged when the user took changed texts (the record then holds them), else
    // `unchanged` (the record as it was).
    static constexpr int kDiscChanged = 1280;
    int editDisc(CddbDiscRecord& record, int unchanged);
    // The CDDB options: the server, the e-mail address of submissions, the music browser's
    // address and the proxy. True when the user took them (options then holds them); OK
    // with an e-mail address that is not one keeps the dialog open with a message.
    bool editOptions(CddbLookupOptions& options);

    // A small box telling that a lookup waits for the server, with Cancel (which runs
    // onCancel). It is not modal: the window stays usable meanwhile. It closes when the
    // returned object goes.
    std::unique_ptr<QDialog> openWaitBox(const QString& text, std::function<void()> onCancel);

    // Runs with each dialog just after it has opened (tests answer dialogs from here).
    std::function<void(QDialog*)> onOpened;
    // The same for the wait box.
    std::function<void(QDialog*)> onWaitBoxOpened;

private:
    // Shows the dialog modal and waits until it has closed; true when it was accepted.
    bool run(QDialog& dialog);

    Platform& platform_;
    QPointer<QWidget> mainWindow_;
};

} // namespace tarvex
