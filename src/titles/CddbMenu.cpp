#include "titles/CddbMenu.h"

#include "frame/CddbDialogs.h"
#include "link/LinkUi.h"
#include "link/Shared.h"
#include "titles/CddbLookup.h"
#include "titles/SlotCheck.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace tarvex {

CddbMenu::CddbMenu(QMenu& menu, CddbLookup& lookup, Needs needs) : lookup_(lookup), needs_(std::move(needs))
{
    auto item = [&menu](QMenu& in, const QString& name, const QString& caption, void (CddbMenu::*handler)(),
                        CddbMenu* self) {
        QAction* action = in.addAction(caption);
        action->setObjectName(name);
        QObject::connect(action, &QAction::triggered, &menu, [self, handler] { (self->*handler)(); });
        return action;
    };
    mnuCDDB2_ABT = item(menu, "mnuCDDB2_ABT", "&About CDDB", &CddbMenu::mnuCDDB2_ABT_Click, this);
    menu.addSeparator()->setObjectName("mnuSep0");
    mnuCDDB2_EXI = item(menu, "mnuCDDB2_EXI", "&Extended Info", &CddbMenu::mnuCDDB2_EXI_Click, this);
    mnuCDDB2_UDI = item(menu, "mnuCDDB2_UDI", "&Update Info", &CddbMenu::mnuCDDB2_UDI_Click, this);
    mnuCDDB2_SMI = item(menu, "mnuCDDB2_SMI", "&Submit Changes", &CddbMenu::mnuCDDB2_SMI_Click, this);
    mnuCDDB2_NSM = item(menu, "mnuCDDB2_NSM", "&New Disc Submit", &CddbMenu::mnuCDDB2_NSM_Click, this);
    mnuURL = menu.addMenu("&URL");
    mnuURL->setObjectName("mnuURL");
    mnuCDDB2_MBW = item(*mnuURL, "mnuCDDB2_MBW", "&CDDB Music Browser", &CddbMenu::mnuCDDB2_MBW_Click, this);
    menu.addSeparator()->setObjectName("mnuSep1");
    mnuCDDB2_REG = item(menu, "mnuCDDB2_REG", "&Register", &CddbMenu::mnuCDDB2_REG_Click, this);
    mnuCDDB2_OPT = item(menu, "mnuCDDB2_OPT", "&Options", &CddbMenu::mnuCDDB2_OPT_Click, this);
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [this] { tmWeb_Timer(); });
    tmWeb_Timer();
}

void CddbMenu::tmWeb_Timer()
{
    const bool loaded = lookup_.shared().CddbDiscLoaded != 0;
    for (QAction* action : {mnuCDDB2_EXI, mnuCDDB2_UDI, mnuCDDB2_SMI, mnuCDDB2_NSM})
        action->setEnabled(loaded);
}

void CddbMenu::mnuCDDB2_ABT_Click()
{
    lookup_.dialogs().showAbout(lookup_.client().server());
}

void CddbMenu::mnuCDDB2_EXI_Click()
{
    const int status = lookup_.shared().CddbLookupStatus;
    if (status == 2 || status == 3)
        lookup_.dialogs().showExtendedInfo(lookup_.CddbDisc);
    else
        lookup_.ui().Show_Info_Dialog("There no matches for this disc", "CDDB search result", 0);
}

void CddbMenu::mnuCDDB2_UDI_Click()
{
    lookup_.CddbDialogResult = 2;
    // Without a lookup answer for the disc in the player the editor starts from a record
    // of the last looked-up disc's table, unless a change made for that disc is pending.
    const bool pendingForToc = lookup_.changePending()
                               && lookup_.CddbDiscInputs.CddbDiscInfo == lookup_.CddbTocInputs.CddbDiscInfo
                               && lookup_.CddbDiscInputs.CddbToc == lookup_.CddbTocInputs.CddbToc;
    if (lookup_.shared().CddbLookupStatus == 1 && !pendingForToc) {
        lookup_.CddbDisc = cddbRecordForToc(lookup_.CddbTocString);
        lookup_.CddbDiscTaken = lookup_.CddbDisc;
        lookup_.CddbDiscInputs = lookup_.CddbTocInputs;
        lookup_.CddbDiscPlace = lookup_.CddbTocPlace;
    }
    lookup_.CddbDialogResult = lookup_.dialogs().editDisc(lookup_.CddbDisc, lookup_.CddbDialogResult);
}

void CddbMenu::mnuCDDB2_SMI_Click()
{
    if (needs_.guarded)
        needs_.guarded([this] { submitChanges(); });
    else
        submitChanges();
}

void CddbMenu::mnuCDDB2_NSM_Click()
{
    if (needs_.guarded)
        needs_.guarded([this] { submitNewDisc(); });
    else
        submitNewDisc();
}

void CddbMenu::submitChanges()
{
    // A change made in Update Info stays pending through other boxes and dialogs until it
    // is sent or edited back.
    if (!lookup_.changePending()) {
        // Only what Update Info changed is sent; edits of the Edit tab are saved there.
        lookup_.ui().Show_Info_Dialog(
            "There are no changes to submit: change the disc's titles with Update Info first.",
            "CDDB data sending", 0);
        return;
    }
    // The disc and its place as the submission begins (where it was looked up): a report
    // of another unit while the server is waited for changes neither.
    const DiscIdRecord disc = lookup_.CddbDiscInputs.CddbDiscInfo;
    const DiscPlace place = lookup_.CddbDiscPlace.value_or(lookup_.shared().place(disc.value(1)));
    lookup_.CddbDiscPlace = place;
    QString error;
    if (!lookup_.client().submitDisc(lookup_.CddbDisc, &error)) {
        // Nothing was sent: the disc's titles stay as they are.
        lookup_.ui().Show_Error_Dialog(error, "CDDB data sending", 0);
        return;
    }
    // The server holds the sent record as its next revision: a further change goes as the one after.
    lookup_.CddbDisc.revision = std::max(-1, lookup_.CddbDisc.revision) + 1;
    lookup_.CddbDiscTaken = lookup_.CddbDisc;
    lookup_.ui().Show_Info_Dialog("Disc Was Sent", "CDDB data sending", 0);
    // Decided before anything is written: the slot of the disc looked up may hold another
    // disc by now (also learned while the server was waited for), whose files and title
    // memory must not change.
    const SlotCheck slot = checkSlot(place.folder, disc);
    if (!slot.holds) {
        QString kept;
        if (lookup_.keepEditedRecord(place, &kept, &error))
            lookup_.ui().Show_Info_Dialog(slotChangedMessage(slot, disc, QStringLiteral("sent"), kept),
                                          "CDDB data sending", 0);
        else
            lookup_.ui().Show_Error_Dialog(error, "CDDB data sending", 0);
        return;
    }
    if (needs_.mayReplaceEdits && !needs_.mayReplaceEdits(disc))
        return;
    // The server takes a submission in only later: a new lookup would bring back the old
    // titles over the user's edits. The edited record is what the disc's titles now are.
    if (!lookup_.storeEditedRecord(place, &error))
        lookup_.ui().Show_Error_Dialog(error, "CDDB data sending", 0);
    if (needs_.showSubmittedDisc)
        needs_.showSubmittedDisc(lookup_.CddbDiscInputs.CddbDiscInfo);
    if (needs_.Show_Loaded_Disc)
        needs_.Show_Loaded_Disc();
    if (needs_.takeDiscTitleText)
        needs_.takeDiscTitleText();
}

void CddbMenu::submitNewDisc()
{
    // A new disc: its titles are typed in the disc editor, then sent.
    CddbDiscRecord record = cddbRecordForToc(lookup_.CddbTocString);
    if (lookup_.dialogs().editDisc(record, 0) == CddbDialogs::kDiscChanged) {
        QString error;
        if (!lookup_.client().submitDisc(record, &error))
            lookup_.ui().Show_Error_Dialog(error, "CDDB data sending", 0);
    }
    if (needs_.Reload_Disc_Text)
        needs_.Reload_Disc_Text();
    if (needs_.Show_Loaded_Disc)
        needs_.Show_Loaded_Disc();
    if (needs_.takeDiscTitleText)
        needs_.takeDiscTitleText();
}

void CddbMenu::mnuCDDB2_MBW_Click()
{
    if (!needs_.openUrl)
        return;
    const QString address = lookup_.client().lookupOptions().browserAddress;
    QUrl url(address);
    if (address.isEmpty()) {
        url = QUrl();
        url.setScheme("http");
        url.setHost(lookup_.client().server().host);
    }
    needs_.openUrl(url);
}

void CddbMenu::mnuCDDB2_REG_Click()
{
    lookup_.CddbDialogResult = lookup_.client().userRegistration(1);
}

void CddbMenu::mnuCDDB2_OPT_Click()
{
    // The answer does not go into CddbDialogResult: an edited disc can still be submitted
    // once the e-mail address is set.
    CddbClient& client = lookup_.client();
    CddbLookupOptions options = client.lookupOptions();
    if (lookup_.dialogs().editOptions(options) && !client.setLookupOptions(options) && !options.password.isEmpty())
        lookup_.ui().Show_Info_Dialog(QStringLiteral("No keyring answered: the proxy password serves this session "
                                                     "and is not kept for the next start."),
                                      QStringLiteral("CDDB Options"), 0);
}

} // namespace tarvex
