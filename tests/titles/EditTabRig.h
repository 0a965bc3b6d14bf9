#pragma once

// The program on simulated time with the simulated changer, its Edit tab shown and set up;
// the program's boxes are recorded and answered from a queue.

#include "link/FrameCodec.h"
#include "support/ProgramRig.h"
#include "platform/Messages.h"
#include "frame/CddbDialogs.h"
#include "platform/Codec.h"
#include "titles/AllDiscRead.h"
#include "titles/AllReadPanel.h"
#include "titles/CddbLookup.h"
#include "titles/CddbMenu.h"
#include "titles/DiscData.h"
#include "titles/DiscId.h"
#include "titles/EditTabChanges.h"
#include "titles/EditTabLoad.h"
#include "titles/TextEditTab.h"
#include "titles/TitleFiles.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <deque>

namespace tarvex::test {

// The PC's title permission request (command 80h) among the units of the PC.
inline bool isTitlePermission(const QByteArray& unit)
{
    return sim::byteAt(unit, 1) == sim::kSTX && sim::byteAt(unit, 2) == Command_Frame && sim::byteAt(unit, 5) == 0x80;
}

// Slot 12 of the tests: a three-track CD whose titles the changer's memory holds.
inline sim::Slot memoryCd()
{
    sim::Slot cd = sim::Slot::audioCd(3, "Memory 12", "Memory Artist");
    cd.trackTitles = {{1, "M1"}, {2, "M2"}, {3, "M3"}};
    return cd;
}

// A CD's title file as the Edit tab and the CDDB writer write it.
inline QByteArray titleFile(const QByteArray& id, int discNo, const char* title, std::vector<QByteArray> tracks,
                            const char* artist)
{
    DiscTitleFile f;
    f.discId = id;
    f.discNo = discNo;
    f.minTno = 1;
    f.maxTno = int(tracks.size());
    f.discTitle = title;
    f.titles = std::move(tracks);
    f.artist = artist;
    return titleFileContent(f, NumberForm::Printed);
}

// The texts of the messages, as the boxes' first lines show them.
inline QStringList messages(std::initializer_list<int> ids)
{
    QStringList out;
    for (int m : ids)
        out << messageText(m);
    return out;
}

struct EditTabRig : ProgramRig {
    // mode 2: the Edit tab comes up by itself; nothing in the player until a test loads one.
    explicit EditTabRig(bool online = true)
    {
        changer.model.disc = 0;
        changer.model.access = 0;
        changer.model.setChangerMode(2);
        if (!online)
            sim.line().setAvailablePorts({});
        window->ui().boxes().onBoxOpened = [this](QDialog* box) { answer(box); };
        window->Form_Load();
        started = runUntil([&] { return window->stMain()->isVisible() && (shared.PanelFlags & PANEL_EDIT_READY); },
                           10 * 60 * 1000);
        boxes.clear();
    }

    TextEditTab& tab() { return panels->editTab(); }
    EditTabLoad& load() { return panels->editLoad(); }

    // Puts disc n in the player, ready, and waits until the program knows it.
    bool inPlayer(int n)
    {
        changer.model.setCurrentDisc(n);
        changer.peer.sendStatusReport();
        return runUntil([&] { return shared.status.CurDiscNo == n && shared.status.DiscReady == 1; }, 60 * 1000);
    }
    // Chooses disc n among the box's items and presses Load.
    bool chooseDisc(int n)
    {
        DiscNumberBox* box = tab().cmbTextDno();
        for (int i = 0; i < box->count(); ++i) {
            if (box->item(i).trimmed() == QByteArray::number(n)) {
                box->setListIndex(i);
                tab().loadButton()->click();
                return true;
            }
        }
        return false;
    }
    // Another disc (or none) put into slot n by hand; the program has the changer's report.
    bool swapDisc(int n, const sim::Slot& disc)
    {
        changer.model.swapDisc(n, disc);
        changer.peer.sendStatusReport();
        const int media = changer.model.media;
        return runUntil([&] { return shared.status.DiscKind == media; }, 60 * 1000);
    }
    // A Read ALL DISCS run of these discs, ticked in its panel; false when one has no item or
    // the run does not end.
    bool readAllDiscs(std::initializer_list<int> discs)
    {
        AllDiscRead& run = panels->allDiscRead();
        run.mnuAllRead_Click();
        run.cmdAllClear_Click();
        QListWidget* list = run.picAllRead()->lstAllRead;
        size_t ticked = 0;
        for (int i = 0; i < list->count(); ++i) {
            const auto n = allReadItemDiscNo(toCp1252(list->item(i)->text()));
            if (n && std::find(discs.begin(), discs.end(), *n) != discs.end()) {
                list->item(i)->setCheckState(Qt::Checked);
                ++ticked;
            }
        }
        if (ticked != discs.size())
            return false;
        run.cmdAllGo_Click();
        return runUntil(
            [&] { return !shared.AllReadContinue && !shared.FormBusy && shared.TarminalState == TARMINAL_FREE; },
            10 * 60 * 1000);
    }
    // Types into a box as the user would: focus, then the keys.
    void type(QLineEdit* box, const QString& text)
    {
        box->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    // Types the number into the box and presses Load.
    void loadDisc(const QString& number)
    {
        tab().cmbTextDno()->setEditText(number);
        tab().loadButton()->click();
    }

    // The id the program makes of slot n's disc.
    DiscIdRecord idOfSlot(int n) const
    {
        const sim::Slot& s = changer.model.database.slot(n);
        DiscIdRecord id;
        id.value(1) = int16_t(n);
        TocTable toc = tocOfSlot(n);
        if (isAudioCd(s.media)) {
            (void)Make_DISC_ID(toc, id, s.media);
        } else {
            for (int v = 0; v < 4; ++v)
                id.value(v + 2) = int16_t(s.idDigits.mid(2 * v, 2).toInt());
        }
        return id;
    }
    TocTable tocOfSlot(int n) const
    {
        TocTable toc;
        for (const auto& row : changer.model.database.slot(n).toc)
            toc.rows.push_back({row[0], row[1], row[2]});
        return toc;
    }

    // Slot n's disc of `tracks` tracks known to the PC as a load finds it: its block of the
    // disc data file and a title file of its id ("PC Title", "p1" ... , "PC Artist"). False
    // when the block could not be written.
    bool knownDisc(int n, int tracks, const char* title = "PC Title", int userFile = 0, int musicType = 0)
    {
        const DiscIdRecord id = idOfSlot(n);
        std::vector<QByteArray> rows;
        for (int t = 1; t <= tracks; ++t)
            rows.push_back("p" + QByteArray::number(t));
        write(QStringLiteral("DISC%1.txt").arg(n), titleFile(discIdTextLower(id), n, title, rows, "PC Artist"));
        return Write_DISCDATA(shared.DataDir, id, tocOfSlot(n), 1, tracks, userFile, musicType, 0x20);
    }
    // Submit Changes of the CDDB2 menu for disc `looked` (slot and id) after the user
    // edited its record in the disc editor to this title and these track titles.
    void submitChanges(const DiscIdRecord& looked, const QByteArray& title, std::vector<QByteArray> tracks)
    {
        CddbLookup& lookup = panels->cddbLookup();
        lookup.CddbDialogResult = CddbDialogs::kDiscChanged;
        lookup.CddbDisc = {};
        lookup.CddbDisc.category = "rock";
        lookup.CddbDisc.discId = discIdTextLower(looked);
        lookup.CddbDisc.title = title;
        lookup.CddbDisc.artist = "Band";
        lookup.CddbDisc.trackTitles = std::move(tracks);
        lookup.CddbDiscInputs.CddbDiscInfo = looked;
        lookup.CddbDiscInputs.CddbMinTno = 1;
        lookup.CddbDiscInputs.CddbMaxTno = int16_t(lookup.CddbDisc.trackTitles.size());
        panels->cddbMenu().mnuCDDB2_SMI_Click();
    }

    QString dataFile(const QString& name) const { return shared.DataDir + name; }
    // The stash files of disc id: its own (told by its table) and its id's.
    QStringList stashesOf(const DiscIdRecord& id) const
    {
        return QDir(shared.DataDir).entryList({"t" + QString::fromLatin1(discIdTextLower(id)) + "*._xt"});
    }
    // The content of the stash a restore of the disc takes first, its own before its id's
    // ("<missing>" without one).
    QByteArray stashOf(const DiscIdRecord& id) const
    {
        const QStringList files = stashesOf(id);
        return files.isEmpty() ? QByteArray("<missing>") : read(files.back());
    }
    QByteArray read(const QString& name) const
    {
        QFile f(dataFile(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void write(const QString& name, const QByteArray& content) const
    {
        QFile f(dataFile(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
    }

    // The first line of every box shown, in order.
    QStringList boxes;
    // Buttons to press in the next boxes ("YES", "NO", "Cancel", "OK"); an empty queue
    // closes the box.
    std::deque<QString> answers;
    bool started = false;

private:
    void answer(QDialog* box)
    {
        // Progress boxes close with their job.
        if (box->objectName() == QLatin1String("dlgProg"))
            return;
        QString text;
        for (const char* name : {"lbInfomation", "lbError"}) {
            if (auto* l = box->findChild<QLabel*>(QLatin1String(name)); l && !l->text().isEmpty())
                text = l->text();
        }
        boxes << text.split(QLatin1Char('\n')).value(0);
        QString press;
        if (box->objectName() == QLatin1String("frmInfo") && !answers.empty()) {
            press = answers.front();
            answers.pop_front();
        }
        sim.scheduleMs(5, [box = QPointer<QDialog>(box), press] {
            if (!box)
                return;
            for (QPushButton* b : box->findChildren<QPushButton*>()) {
                if (!press.isEmpty() && b->isVisibleTo(box) && b->text() == press) {
                    b->click();
                    return;
                }
            }
            box->close();
        });
    }
};

} // namespace tarvex::test
