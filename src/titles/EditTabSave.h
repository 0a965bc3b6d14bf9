#pragma once

#include "link/Shared.h"
#include "link/Uploads.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace tarvex {

class EditTabModel;
class FileReplaces;
class LinkUi;

// The save of the loaded disc without widgets: first the PC's files (its title file, then
// the disc's block of the disc data file and its disc list line), then, when the changer
// is online, its permission and the upload of the changer side. A step that fails ends
// the save; the changer side is sent only when the model says it may be.
class EditTabSave
{
public:
    // What one title request tells the changer besides the titles: the unit and disc of
    // the save's place and the disc's values.
    using TitleFrame = RequestTarget;
    // The changer's part of the save; a test records it.
    class Changer
    {
    public:
        virtual ~Changer() = default;
        // The permission to set the disc's titles; false when refused or failed (told).
        virtual bool permit(const TitleFrame& frame) = 0;
        // The upload of the titles; false when it failed.
        virtual bool upload(const TitleFrame& frame, const EditTitles& titles) = 0;
    };

    enum class Result {
        Saved,            // the PC's files, and online the changer's titles
        ChangerSideKept,  // the PC's files; the changer side was never read nor filled
        FileNotWritten,   // error says why; nothing went to the changer
        ChangerFailed,    // refused or the upload failed; the PC's files are written
        ChangerValuesKept, // the PC's files; the user-file byte or the music type was not
                           // read, so nothing went to the changer
        SlotChanged,      // the slot holds another disc or none: nothing of it changed, the
                          // edits are in the stash under the loaded disc's id; error says so
        ChangerUnitUnknown, // the PC's files; the disc was loaded before the changer told its
                            // unit, so no unit can be asked and nothing went to a changer
    };


    // place: where the loaded disc lives (the unit, folder and slot its load took); the
    // files are written into its folder and the titles sent only to its unit.
    // changer null: offline, the PC's files are the save.
    EditTabSave(EditTabModel& model, const DiscPlace& place, LinkUi& ui, Changer* changer);

    Result save(QString* error = nullptr);

    // Called once the title file is written (target: the file written, path or its ".tmp"
    // file): the Edit tab brings the Control tab up to date.
    std::function<void(const QString& path, const QString& target)> titlesWritten;

    // The PC side into the title file at path (into its ".tmp" file while the model holds no
    // id), replaced whole; another disc's titles there are stashed first. Takes the track
    // range from the rows. *target gets the file written. False, with *error, on a failure.
    [[nodiscard]] static bool writeTitleFile(EditTabModel& model, const QString& path, QString* target,
                                             QString* error = nullptr);
    // The same, the new file staged in files (the stash, when one is due, is done at once).
    [[nodiscard]] static bool stageTitleFile(EditTabModel& model, const QString& path, QString* target,
                                             FileReplaces& files, QString* error = nullptr);
    // The PC side in the title file layout (the track range taken from the rows).
    static QByteArray titleFileBytes(EditTabModel& model);
    // The changer side as the upload sends it: never more than the changer side shows.
    static EditTitles changerTitles(const EditTabModel& model);

private:
    static void titleFileInPlace(const EditTabModel& model, const QString& path, const QString& target);

    EditTabModel& m_model;
    const DiscPlace m_place;
    const DataFolder& m_dataDir = m_place.folder;
    LinkUi& m_ui;
    Changer* m_changer;
};

} // namespace tarvex
