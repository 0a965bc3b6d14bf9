/*
 * Stands in for the CDDB client in tests: each call appends a line naming the method and its
 * arguments to calls, then answers from the public fields a test fills beforehand. Lookups return
 * the set answer, a full read looks for a stored record with the same category and disc id, and a
 * submission is kept in submitted unless submitWorks is false. The two hooks let a test act in the
 * middle of a lookup or a submission, before the answer is returned.
 */
#pragma once

#include "frame/CddbClient.h"

#include <QStringList>

#include <functional>

namespace tarvex {

// A CDDB client that answers from memory and notes what it was asked.
class FakeCddbClient : public CddbClient {
public:
    void setClientIdentity(const CddbIdentity& value) override
    {
        identity = value;
        calls << QStringLiteral("setClientIdentity");
    }
    void setServer(const CddbServer& value) override
    {
        server_ = value;
        calls << QStringLiteral("setServer");
    }
    CddbServer server() const override { return server_; }
    CddbLookupOptions lookupOptions() override
    {
        calls << QStringLiteral("lookupOptions");
        return options;
    }
    void setLookupOptions(const CddbLookupOptions& value) override
    {
        options = value;
        calls << QStringLiteral("setLookupOptions");
    }
    int userRegistration(int prompt) override
    {
        calls << QStringLiteral("userRegistration %1").arg(prompt);
        return registered ? 1 : 0;
    }

    CddbQueryAnswer lookupByToc(const QByteArray& tocString) override
    {
        // The TOC bytes are read as Latin-1, so each byte shows as one character in the logged
        // line.
        calls << QStringLiteral("lookupByToc %1").arg(QString::fromLatin1(tocString));
        if (whileWaiting)
            whileWaiting();
        return answer;
    }
    bool readFullRecord(const CddbDiscRecord& candidate, CddbDiscRecord& full, QString* error) override
    {
        calls << QStringLiteral("readFullRecord %1 %2").arg(QString::fromLatin1(candidate.category),
                                                               QString::fromLatin1(candidate.discId));
        // The first record matching both category and disc id wins; the candidate's other fields
        // play no part.
        for (const CddbDiscRecord& record : fullRecords) {
            if (record.category == candidate.category && record.discId == candidate.discId) {
                full = record;
                return true;
            }
        }
        // On no match, full is left as it was, and the error is only set when the caller passed a
        // place for it.
        if (error)
            *error = QStringLiteral("no such record");
        return false;
    }
    bool submitDisc(const CddbDiscRecord& record, QString* error) override
    {
        calls << QStringLiteral("submitDisc %1").arg(QString::fromLatin1(record.discId));
        // The hook runs before the success check, so it also runs for a submission that is then
        // refused.
        if (whileSubmitting)
            whileSubmitting();
        if (!submitWorks) {
            if (error)
                *error = QStringLiteral("The CDDB server did not take the disc.");
            return false;
        }
        // Only a taken submission is kept; a refused one leaves nothing but its line in calls.
        submitted.push_back(record);
        return true;
    }

    CddbQueryAnswer answer;
    // Runs inside each lookup, as if it happened while the lookup waited for the server.
    std::function<void()> whileWaiting;
    // The same inside each submission.
    std::function<void()> whileSubmitting;
    std::vector<CddbDiscRecord> fullRecords;
    std::vector<CddbDiscRecord> submitted;
    CddbIdentity identity;
    CddbServer server_;
    CddbLookupOptions options;
    bool registered = true;
    bool submitWorks = true;
    QStringList calls;
};

} // namespace tarvex
