// The Control tab's play status display and the presentation of the disc in the player, in
// the whole main window against the simulated changer on simulated time.

#include "link/ProgramPlayFile.h"
#include "platform/SharedProcs.h"
#include "sim/SimFrames.h"
#include "support/DataFolder.h"
#include "support/ProgramRig.h"
#include "support/QtPrinters.h"
#include "titles/DiscId.h"
#include "titles/PastList.h"
#include "titles/TitleFiles.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTabWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarvex;
using namespace tarvex::test;

namespace {

// The slot that loadCd fills and makes current; idOf and the title files are built for this number
// too.
constexpr int kDisc = 21;

// An audio CD of 4 tracks without text in slot 21, whose title memory names two tracks.
void loadCd(ProgramRig& rig)
{
    // Only tracks 1 and 2 get titles, so tracks 3 and 4 show "* NO TITLE *" when the changer's
    // memory is used.
    sim::Slot cd = sim::Slot::audioCd(4, "Album 21", "Band 21");
    cd.trackTitles = {{1, "Opening"}, {2, "Second"}};
    rig.changer.model.database.slot(kDisc) = cd;
    rig.changer.model.setCurrentDisc(kDisc);
}

// Builds the disc id the program would make from this slot's TOC, so a title file or past-list
// entry can be made to match it. If Make_DISC_ID rejects the TOC, the test fails but the id is
// still returned.
DiscIdRecord idOf(const sim::Slot& slot)
{
    TocTable toc;
    for (const auto& r : slot.toc)
        toc.rows.push_back({r[0], r[1], r[2]});
    DiscIdRecord id;
    id.value(1) = kDisc;
    EXPECT_TRUE(Make_DISC_ID(toc, id, slot.media));
    return id;
}

// The one-disc title reads the PC asked the changer for (data kind 6).
int oneDiscReads(const sim::ChangerPeer& peer)
{
    // Counts over the whole wire log, so callers compare a count taken before an action with one
    // taken after it.
    int n = 0;
    for (const sim::WireEntry& e : peer.wire())
        n += e.fromPc && sim::byteAt(e.unit, 1) == sim::kSTX && sim::byteAt(e.unit, 2) == 0x03
             && sim::byteAt(e.unit, 6) == 0x01 && sim::byteAt(e.unit, 7) == 6;
    return n;
}

struct Display {
    // Binds the rig's window and Control tab once, so each test reaches them through short names.
    explicit Display(ProgramRig& r) : rig(r), w(*r.window), tab(r.panels->controlTab().tab()) {}
    ProgramRig& rig;
    frmOrn& w;
    ControlTab& tab;

    PanelState& state() { return rig.panels->controlTab().state(); }
    QString playInfo() const { return w.lbPLAYINFO()->text(); }

    // The link start, the mode pass and the first presentation.
    void bringUp()
    {
        // Form_Load must bring the link up before it returns; LinkUp is checked right after the
        // call, before any simulated time passes.
        w.Form_Load();
        ASSERT_EQ(rig.shared.LinkUp, 1);
        ASSERT_TRUE(rig.runUntil([&] { return w.stMain()->isVisible(); }, kPassLimitMs));
        // The first presentation is done once the shown disc matches the disc in the changer
        // model. The extra 50 ms lets the last refresh run.
        ASSERT_TRUE(rig.runUntil([&] { return state().ShownDiscNo == rig.changer.model.disc; }, 60000));
        rig.sim.runForMs(50);
    }
    void modeReport()
    {
        // Sends a report the changer makes unasked; tests change the model first so the report
        // carries the new values.
        rig.changer.peer.sendModeReport();
    }
    void statusReport() { rig.changer.peer.sendStatusReport(); }
};

// ---- Play status -------------------------------------------------------------------------

TEST(PlayStatusDisplay, TheFirstRefreshesShowModeThenStateThenTheDisc)
{
    ProgramRig rig;
    loadCd(rig);
    Display d(rig);
    // Written before loading so the check at the end shows the first mode pass in track mode
    // deleted it.
    const QString programFile = programPlayFilePath(rig.config.settings.DataDir);
    putFile(programFile, "old program\r\n");

    d.w.Form_Load();
    ASSERT_TRUE(rig.runUntil([&] { return d.w.stMain()->isVisible(); }, kPassLimitMs));
    // The moment each kind first shows, tick by tick.
    qint64 modeAt = -1, stateAt = -1, discAt = -1;
    QString lineAfterMode;
    // Steps 1 ms at a time, for at most 20 s, so the tick at which mode, state and disc each first
    // show can be ordered. The loop stops as soon as the disc is shown.
    for (qint64 t = 0; t < 20000 && discAt < 0; ++t) {
        rig.sim.runForMs(1);
        if (modeAt < 0 && !d.tab.lbAudioPLAYMODE->text().isEmpty()) {
            modeAt = t;
            lineAfterMode = d.w.lbAudioInfo()->text();
            EXPECT_TRUE(d.playInfo().isEmpty()) << "the state waits for its own tick";
        }
        if (stateAt < 0 && !d.playInfo().isEmpty()) {
            stateAt = t;
            EXPECT_EQ(d.state().ShownDiscNo, 0) << "the disc waits for its own tick";
        }
        if (d.state().ShownDiscNo == kDisc)
            discAt = t;
    }
    ASSERT_GE(modeAt, 0);
    // Strictly less: each kind shows on a later tick than the one before it, never on the same
    // tick.
    EXPECT_LT(modeAt, stateAt);
    EXPECT_LT(stateAt, discAt);

    EXPECT_EQ(d.tab.lbAudioPLAYMODE->text(), "Track Mode");
    EXPECT_EQ(d.tab.lbRandom->text(), "OFF");
    EXPECT_EQ(d.tab.lbRepeatONOFF->text(), "OFF");
    // Message 923 and then 926: the line is left with the repeat setting.
    EXPECT_EQ(lineAfterMode, "You have selected repeat OFF");
    EXPECT_FALSE(QFile::exists(programFile));
    EXPECT_EQ(d.playInfo(), "Music is stopped.");
    // The play state line is drawn at 15 points.
    EXPECT_EQ(d.w.lbPLAYINFO()->font().pointSize(), 15);
    EXPECT_TRUE(d.tab.cmdPGMPlay->isEnabled());
    EXPECT_FALSE(d.tab.lbPGM->isVisible());

    // No title file and no lookup to make: the changer's memory names the tracks.
    EXPECT_EQ(itemsOf(*d.tab.cmbTTTL),
              (QStringList{"[  1] Opening", "[  2] Second", "[  3] * NO TITLE *", "[  4] * NO TITLE *"}));
    EXPECT_EQ(d.tab.txtArtistAUDIO->text(), "Band 21");
    EXPECT_EQ(d.tab.txtDISC->text(), "21");
    EXPECT_EQ(d.state().SelectedDiscNo, kDisc);
    EXPECT_EQ(d.tab.cmbDTTL->item(d.tab.cmbDTTL->listIndex()).left(5), "[ 21]");
    EXPECT_FALSE(d.tab.picCDTEXT->pixmap().isNull());
    // Presenting from the changer's memory leaves no audiotmp.txt behind.
    EXPECT_FALSE(QFile::exists(rig.home.filePath("audiotmp.txt")));
}

TEST(PlayStatusDisplay, PlayModeAndRepeatChangesShowTheirSettingsAndMessages)
{
    ProgramRig rig;
    loadCd(rig);
    Display d(rig);
    d.bringUp();
    const QString programFile = programPlayFilePath(rig.config.settings.DataDir);

    // programShown covers both lbPGM and txtPNO; pgmButton is whether cmdPGMPlay is enabled.
    struct Step {
        int mode, repeat;
        const char* name;
        const char* random;
        const char* repeatText;
        const char* message; // nullptr: no message
        bool programShown;
        bool pgmButton;
        bool programDeleted; // leaving program play deletes the program file
    };
    // Each row is compared with the row before it. A message shows only when the random or repeat
    // setting changes: mode 1 turns random on and shows a message, and mode 2 keeps it on and
    // shows none. The program file is deleted only in row six, the step back to track mode from
    // user-file play.
    const std::vector<Step> steps = {
        {1, 0, "Track Mode", "ONE DISC", "OFF", "You have selected random ON", false, false, false},
        {2, 0, "Track Mode", "ALL DISC", "OFF", nullptr, false, false, false},
        {0, 0, "Track Mode", "OFF", "OFF", "You have selected random OFF", false, true, false},
        {3, 0, "Program Mode", "OFF", "OFF", nullptr, true, true, false},
        {8, 0, "User File Mode", "ON", "OFF", "You have selected random ON", true, false, false},
        {0, 0, "Track Mode", "OFF", "OFF", "You have selected random OFF", false, true, true},
        {0, 2, "Track Mode", "OFF", "ON", "You have selected repeat OFF", false, true, false},
        {0, 1, "Track Mode", "OFF", "ON", "You have selected repeat ON", false, true, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "mode " << s.mode << " repeat " << s.repeat);
        // The status line back at rest, so a new message shows as a fresh 6-second one.
        rig.sim.runForMs(7000);
        // At rest the status line ticks every 1000 ms; a fresh message sets the interval to 6000
        // ms.
        ASSERT_EQ(d.w.tm_display.interval(), 1000);
        // Rewritten on every step, so a missing file can only come from the step under test.
        putFile(programFile, "old program\r\n");
        rig.changer.model.playMode = uint8_t(s.mode);
        rig.changer.model.repeat = uint8_t(s.repeat);
        d.modeReport();
        rig.sim.runForMs(200);
        EXPECT_EQ(d.tab.lbAudioPLAYMODE->text(), s.name);
        EXPECT_EQ(d.tab.lbRandom->text(), s.random);
        EXPECT_EQ(d.tab.lbRepeatONOFF->text(), s.repeatText);
        EXPECT_EQ(d.tab.lbPGM->isVisible(), s.programShown);
        EXPECT_EQ(d.tab.txtPNO->isVisible(), s.programShown);
        EXPECT_EQ(d.tab.cmdPGMPlay->isEnabled(), s.pgmButton);
        // The disc list can be chosen only in track mode 0.
        EXPECT_EQ(d.tab.cmbDTTL->isEnabled(), s.mode == 0);
        if (s.message) {
            EXPECT_EQ(d.w.tm_display.interval(), 6000);
            EXPECT_EQ(d.w.lbAudioInfo()->text(), s.message);
        } else {
            EXPECT_EQ(d.w.tm_display.interval(), 1000) << "no message";
        }
        EXPECT_EQ(QFile::exists(programFile), !s.programDeleted);
    }
}

TEST(PlayStatusDisplay, OneKindOfChangePerTickInOrder)
{
    ProgramRig rig;
    loadCd(rig);
    Display d(rig);
    d.bringUp();
    ASSERT_EQ(d.playInfo(), "Music is stopped.");

    rig.changer.model.playMode = 1;
    rig.changer.model.playState = 0x70;
    d.modeReport();
    ASSERT_TRUE(rig.runUntil([&] { return d.tab.lbRandom->text() == "ONE DISC"; }, 1000));
    EXPECT_EQ(d.playInfo(), "Music is stopped.");
    // The play state shows within 4 ms of simulated time after the mode, not on the same refresh.
    rig.sim.runForMs(4);
    EXPECT_EQ(d.playInfo(), "Music is playing.");
    EXPECT_EQ(d.w.lbPLAYINFO()->font().pointSize(), 15);

    struct Case {
        int state;
        int media;
        const char* text;
    };
    // playStateText is checked without the window. The same state byte reads "Music" or
    // "Movie/Video" depending on the media byte.
    for (const Case& c : std::vector<Case>{{0x50, 0x20, "Music"},
                                           {0x50, 0x11, "Movie/Video"},
                                           {0x80, 0x20, "Music is paused."},
                                           {0xA0, 0x20, "Fast-Backward."},
                                           {0x60, 0x20, "Now searching music. Please Wait..."},
                                           {0x41, 0x21, "Movie/Video is Resume Stopped."}})
        EXPECT_EQ(PlayStatusDisplay::playStateText(c.state, c.media), c.text);
}

// ---- Track ---------------------------------------------------------------------------------

TEST(PlayStatusDisplay, ARandomModeShowsATrackOnlyOnceItHasStayed)
{
    ProgramRig rig;
    loadCd(rig);
    Display d(rig);
    d.bringUp();
    rig.changer.model.playMode = 1;
    rig.changer.model.playState = 0x70;
    d.modeReport();
    rig.sim.runForMs(200);

    std::vector<std::pair<qint64, QString>> shown;
    QString last = d.tab.txtTRACK->text();
    // Records each change of the track box together with its simulated time, so only tracks that
    // were actually shown are counted.
    const auto watch = [&](qint64 ms) {
        for (qint64 t = 0; t < ms; ++t) {
            rig.sim.runForMs(1);
            if (d.tab.txtTRACK->text() != last) {
                last = d.tab.txtTRACK->text();
                shown.emplace_back(rig.sim.nowMs(), last);
            }
        }
    };
    const qint64 start = rig.sim.nowMs();
    // Tracks 3 and 4 are each replaced within 120 ms, so neither stays long enough to show. Track
    // 2, reported about 240 ms after start, is the only one shown, at 500 to 600 ms from start.
    for (int track : {3, 4}) {
        rig.changer.model.track = uint16_t(track);
        d.statusReport();
        watch(120);
    }
    rig.changer.model.track = 2;
    d.statusReport();
    watch(1500);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second, "2");
    EXPECT_GE(shown[0].first - start, 500);
    EXPECT_LE(shown[0].first - start, 600);
    EXPECT_EQ(d.tab.txtTTTL->text(), "[  2] Second");
    EXPECT_EQ(d.state().SelectedTrackNo, 2);

    // While searching no track is shown; the search over, the track shows after its wait.
    rig.changer.model.playState = 0x60;
    d.modeReport();
    rig.changer.model.track = 1;
    d.statusReport();
    watch(3000);
    // During the 3 s search, track 1 has been reported but the box still shows 2.
    EXPECT_EQ(last, "2");
    rig.changer.model.playState = 0x70;
    d.modeReport();
    watch(1200);
    EXPECT_EQ(last, "1");
    // The title list is zero-based, so track 1 is index 0.
    EXPECT_EQ(d.tab.cmbTTTL->listIndex(), 0);
}

TEST(PlayStatusDisplay, TrackMode0ShowsATrackChangeAtOnceAlsoWhileSearching)
{
    ProgramRig rig;
    loadCd(rig);
    Display d(rig);
    d.bringUp();
    rig.changer.model.playState = 0x60;
    d.modeReport();
    rig.sim.runForMs(200);
    rig.changer.model.track = 4;
    d.statusReport();
    ASSERT_TRUE(rig.runUntil([&] { return d.tab.txtTRACK->text() == "4"; }, 200));
    // Track 4 is index 3 in the zero-based title list.
    EXPECT_EQ(d.tab.cmbTTTL->listIndex(), 3);
    EXPECT_EQ(d.state().SelectedTrackNo, 4);
}

TEST(PlayStatusDisplay, ADvdHidesTheTrackWidgetsAndIsReadWithItsTitle)
{
    ProgramRig rig;
    loadCd(rig);
    // A DVD in slot 30; the test switches to it below with a status report, after bringUp has
    // shown disc 21.
    rig.changer.model.database.slot(30) = sim::Slot::dvd("12345678", {12, 3}, "Film 30");
    Display d(rig);
    d.bringUp();
    EXPECT_TRUE(d.tab.cmbTTTL->isVisible());
    EXPECT_TRUE(d.tab.ImgIconTrack->isVisible());
    const int readsBefore = oneDiscReads(rig.changer.peer);
    // frmInfo boxes are the questions the program asks; a count taken before the switch isolates
    // any that the DVD raises.
    const auto questions = [&] { return rig.boxesOpened.count(QStringLiteral("frmInfo")); };
    const auto questionsBefore = questions();

    rig.changer.model.setCurrentDisc(30);
    rig.changer.model.group = 2;
    d.statusReport();
    ASSERT_TRUE(rig.runUntil([&] { return d.state().ShownDiscNo == 30; }, 60000));
    for (QWidget* hidden : std::initializer_list<QWidget*>{d.tab.cmbTTTL, d.tab.txtTTTL, d.tab.txtTRACK,
                                                           d.tab.ImgTGost, d.tab.ImgIconTrack})
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    EXPECT_EQ(d.tab.txtDISC->text(), "30");
    // No question for a DVD: its titles come from the changer's memory, for its title.
    EXPECT_EQ(questions(), questionsBefore);
    // Exactly one one-disc title read is made for the DVD.
    EXPECT_EQ(oneDiscReads(rig.changer.peer), readsBefore + 1);
    EXPECT_FALSE(rig.shared.FormBusy);
}

// Counts the widgets painted anew while it lives.
struct PaintCounter : QObject {
    // Watches paint events for the whole application; the destructor removes the filter so later
    // tests are not watched.
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && o->isWidgetType())
            painted << o->objectName() + "/" + QString::fromLatin1(o->metaObject()->className());
        // Returns false so every paint still happens; the filter only records it.
        return false;
    }
    QStringList painted;
};

// Nothing changed, a refresh changes no widget: after every report in changer mode 1 or 2.
TEST(PlayStatusDisplay, IdleRefreshesChangeNoWidget)
{
    // Run in changer mode 1 and in mode 2; the check below shows that tab 1 is enabled only in
    // mode 1.
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        ProgramRig rig;
        loadCd(rig);
        rig.changer.model.setChangerMode(mode);
        rig.window->Form_Load();
        ASSERT_TRUE(rig.runUntil([&] { return rig.window->stMain()->isVisible(); }, kPassLimitMs));
        // Thirty simulated seconds let the first presentation and its timed messages finish before
        // the count starts.
        rig.sim.runForMs(30000);
        ASSERT_EQ(rig.window->stMain()->isTabEnabled(1), mode == 1);
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
        QApplication::processEvents();

        PaintCounter counter;
        // A thousand refreshes, each followed by processEvents, so any widget a refresh touched
        // would have painted and been recorded.
        for (int i = 0; i < 1000; ++i) {
            rig.panels->statusDisplay().Refresh_Status_Display();
            QApplication::processEvents();
        }
        EXPECT_TRUE(counter.painted.isEmpty()) << counter.painted.size() << " " << counter.painted.value(0).toStdString();
    }
}

// The media kind picture: one of its own for each of the eight kinds, none for any other
// byte (VCD or MP3 with text, A1h and A2h, included).
TEST(LoadedDiscPresentation, TheMediaKindPictures)
{
    ProgramRig rig;
    LoadedDiscPresentation& p = rig.panels->presentation();
    QLabel* picture = rig.panels->controlTab().tab().picCDTEXT;
    std::vector<QImage> seen;
    // Each of the eight kinds must give a non-null picture that differs from every picture seen
    // before it.
    for (int kind : {0x10, 0x11, 0x20, 0x21, 0x22, 0x90, 0x91, 0xA0}) {
        SCOPED_TRACE(kind);
        picture->clear();
        p.Show_Disc_Kind_Picture(int16_t(kind));
        const QImage image = picture->pixmap().toImage();
        ASSERT_FALSE(image.isNull());
        for (const QImage& other : seen)
            EXPECT_NE(image, other);
        seen.push_back(image);
    }
    for (int kind : {0x00, 0x12, 0x30, 0x80, 0xA1, 0xA2, 0xB0, 0xFF}) {
        SCOPED_TRACE(kind);
        // Sets a picture first, so a null result shows the kind cleared it rather than leaving an
        // earlier empty label.
        p.Show_Disc_Kind_Picture(0x20);
        p.Show_Disc_Kind_Picture(int16_t(kind));
        EXPECT_TRUE(picture->pixmap().isNull());
    }
}

// The 400-disc list pops up a screenful at most, and the lists keep their place when the
// media kind picture is hidden.
TEST(ControlTabLayout, TheDiscListPopupAndThePictureKeepToTheirPlaces)
{
    ControlTab tab;
    for (int n = 1; n <= 400; ++n)
        tab.cmbDTTL->addItem(Bracket_Number(int16_t(n)) + "Album " + QByteArray::number(n));
    tab.cmbTTTL->addItem("[  1] One");
    tab.resize(900, 400);
    tab.show();
    QApplication::processEvents();

    tab.cmbDTTL->showPopup();
    QAbstractItemView* view = tab.cmbDTTL->view();
    const int row = view->sizeHintForRow(0);
    ASSERT_GT(row, 0);
    // At most 21 rows plus 20 pixels of frame: with 20-pixel rows, a height of no more than 440.
    EXPECT_LE(view->window()->height(), 21 * row + 20) << "row " << row;
    tab.cmbDTTL->hidePopup();

    // Geometry is captured before the picture is hidden; equal geometry afterwards means the
    // layout did not reflow into the freed space.
    const QRect lists = tab.cmbTTTL->geometry();
    const QRect icon = tab.ImgIconTrack->geometry();
    tab.picCDTEXT->hide();
    QApplication::processEvents();
    EXPECT_EQ(tab.cmbTTTL->geometry(), lists);
    EXPECT_EQ(tab.ImgIconTrack->geometry(), icon);
}

// ---- Presentation --------------------------------------------------------------------------

TEST(LoadedDiscPresentation, ATitleFileWithTheDiscsIdIsShownWithoutReadingTheChanger)
{
    ProgramRig rig;
    loadCd(rig);
    const DiscIdRecord id = idOf(rig.changer.model.database.slot(kDisc));
    DiscTitleFile file;
    // The id is written in lower case, the form discIdTextLower produces.
    file.discId = discIdTextLower(id);
    file.discNo = kDisc;
    file.minTno = 1;
    file.maxTno = 4;
    file.discTitle = "From the file";
    file.titles = {"One", "Two", "Three", "Four"};
    file.artist = "File artist";
    putFile(titleFilePath(rig.config.settings.DataDir, kDisc), titleFileContent(file, NumberForm::Plain));

    Display d(rig);
    d.bringUp();
    EXPECT_EQ(itemsOf(*d.tab.cmbTTTL), (QStringList{"[  1] One", "[  2] Two", "[  3] Three", "[  4] Four"}));
    EXPECT_EQ(d.tab.txtArtistAUDIO->text(), "File artist");
    EXPECT_EQ(d.tab.txtDTTL->text(), "[ 21] From the file");
    // A file whose id matches is used as it is: no one-disc read goes to the changer.
    EXPECT_EQ(oneDiscReads(rig.changer.peer), 0);
    EXPECT_TRUE(d.tab.cmbTTTL->isEnabled());
    EXPECT_FALSE(d.tab.txtTTTL->isVisible());
}

TEST(LoadedDiscPresentation, ACdWithoutTitlesAsksBeforeALookup)
{
    struct Case {
        const char* name;
        bool pastListed;
        bool always;
        int questions;
        int lookups;
    };
    // "asked, No" gets one question and no lookup, so titles come from the changer with one read.
    // A past-list entry skips the question. "always" looks the disc up without asking and makes no
    // changer read.
    for (const Case& c : std::vector<Case>{{"asked, No", false, false, 1, 0},
                                           {"looked up before", true, false, 0, 0},
                                           {"always", false, true, 0, 1}}) {
        SCOPED_TRACE(c.name);
        ProgramRig rig;
        loadCd(rig);
        const QString dataDir = rig.config.settings.DataDir;
        const DiscIdRecord id = idOf(rig.changer.model.database.slot(kDisc));
        if (c.pastListed) {
            ASSERT_TRUE(Add_Past_List(dataDir, id));
        }
        rig.config.settings.AlwaysWebSearch = c.always ? 1 : 0;
        QStringList captions;
        // Records the "No title" captions and closes every box 5 ms later. QPointer guards against
        // a box already destroyed by then.
        rig.window->ui().boxes().onBoxOpened = [&](QDialog* box) {
            if (box->windowTitle().startsWith(QStringLiteral("No title")))
                captions << box->windowTitle();
            rig.sim.scheduleMs(5, [box = QPointer<QDialog>(box)] {
                if (box)
                    box->close(); // closing a Yes/No question answers No
            });
        };
        int lookups = 0;
        // Stands in for the web lookup: counts the calls, checks the id asked for and writes a
        // title file as the result before returning 0.
        rig.panels->presentation().sources.Web_search_CDDB = [&](const DiscPlace&, const DiscIdRecord& asked,
                                                                 const TocTable&, int16_t first,
                                                                 int16_t last) -> int16_t {
            ++lookups;
            EXPECT_EQ(asked, id);
            DiscTitleFile file;
            file.discId = discIdTextLower(asked);
            file.discNo = kDisc;
            file.minTno = first;
            file.maxTno = last;
            file.titles = {"Looked up"};
            putFile(titleFilePath(dataDir, kDisc), titleFileContent(file, NumberForm::Printed));
            return 0;
        };

        Display d(rig);
        d.bringUp();
        EXPECT_EQ(captions.size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(captions[0], "No title information with Disc #21");
        }
        EXPECT_EQ(lookups, c.lookups);
        if (c.lookups) {
            EXPECT_EQ(d.tab.cmbTTTL->item(0), "[  1] Looked up");
            EXPECT_EQ(oneDiscReads(rig.changer.peer), 0);
            EXPECT_TRUE(QFile::exists(dataDir + "discdata.txt"));
        } else {
            EXPECT_EQ(d.tab.cmbTTTL->item(0), "[  1] Opening") << "the changer's memory";
            EXPECT_EQ(oneDiscReads(rig.changer.peer), 1);
        }
    }
}

TEST(LoadedDiscPresentation, TheChangersMemoryFile)
{
    ProgramRig rig;
    LoadedDiscPresentation& p = rig.panels->presentation();
    ControlTab& tab = rig.panels->controlTab().tab();
    PanelState& state = rig.panels->controlTab().state();
    const QString path = p.changerTextPath();
    // A changer-memory record is a header line, a text line and three "0" lines, each ending in
    // CRLF. Headers here are ##n for the disc, ###n for the artist and #n for track n.
    const auto record = [](const QByteArray& header, const QByteArray& text) {
        return header + "\r\n" + text + "\r\n0\r\n0\r\n0\r\n";
    };

    // 20 titles for a disc of 25 tracks: the changer holds no more, the rest are named so.
    QByteArray twenty = record("##7", "Disc") + record("###7", "Artist 7");
    // Only 20 track records for a 25-track disc; tracks 21 to 25 are filled with "* CAN'T MEMORY
    // *".
    for (int t = 1; t <= 20; ++t)
        twenty += record("#" + QByteArray::number(t), "T" + QByteArray::number(t));
    state.ShownMinTno = 1;
    state.ShownMaxTno = 25;
    putFile(path, twenty);
    p.Open_Changer_Text_AUDIO(path);
    const QStringList items = itemsOf(*tab.cmbTTTL);
    ASSERT_EQ(items.size(), 25);
    EXPECT_EQ(items[19], "[ 20] T20");
    EXPECT_EQ(items[20], "[ 21] * CAN'T MEMORY *");
    EXPECT_EQ(items[24], "[ 25] * CAN'T MEMORY *");
    EXPECT_EQ(tab.txtArtistAUDIO->text(), "Artist 7");
    // Reading the changer-memory file also deletes it.
    EXPECT_FALSE(QFile::exists(path));

    // Every track record the read stored, in track order, whatever it left out, the order it
    // came in or the track it began with.
    struct Case {
        const char* name;
        int first;
        std::vector<int> sent;
    } cases[] = {
        {"track 4 left out", 1, {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {"tracks out of order", 1, {1, 2, 4, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"a first track of 3", 3, {3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tab.cmbTTTL->clearItems();
        QByteArray file;
        QStringList expected;
        // The expected list is sorted by track number, whatever order the records were written in.
        // A track that was left out gets no line, so "track 4 left out" expects 13 items.
        std::vector<int> inOrder = c.sent;
        std::sort(inOrder.begin(), inOrder.end());
        for (const int t : c.sent)
            file += record("#" + QByteArray::number(t), "T" + QByteArray::number(t));
        for (const int t : inOrder)
            expected << QString::fromLatin1(Bracket_Number(int16_t(t)) + "T" + QByteArray::number(t));
        state.ShownMinTno = int16_t(c.first);
        // The highest track sent bounds the list, for example 14 in "track 4 left out".
        state.ShownMaxTno = int16_t(inOrder.back());
        putFile(path, file);
        p.Open_Changer_Text_AUDIO(path);
        EXPECT_EQ(itemsOf(*tab.cmbTTTL), expected);
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST(LoadedDiscPresentation, ADiscAboveTheSlotCountIsNamedAndNotRead)
{
    ProgramRig rig;
    // Disc 250 lies above the 200-slot count.
    rig.shared.MaxDiscNo = 200;
    rig.shared.status.CurDiscNo = 250;
    rig.shared.status.DiscKind = 0x20;
    rig.panels->presentation().Show_Loaded_Disc();
    EXPECT_EQ(rig.panels->controlTab().tab().txtDTTL->text(), "[250] * This DISC Slot cannot be supported. *");
    EXPECT_EQ(rig.panels->controlTab().state().ShownDiscNo, 250);
    // An unsupported slot is named from text alone: nothing is sent to the changer, and the form
    // is not left busy.
    EXPECT_TRUE(rig.changer.peer.unitsFromPc().empty());
    EXPECT_FALSE(rig.shared.FormBusy);
}

} // namespace
