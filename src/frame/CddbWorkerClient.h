#pragma once

#include "frame/CddbClient.h"

#include <functional>
#include <memory>

namespace tarvex {

class Platform;

// A CDDB client whose calls that reach the server (lookup, full record, submission) run
// on a worker thread, one at a time, while the UI thread waits in the event loop: the
// changer is answered and the window repaints meanwhile.
//
// The server's time-out bounds a whole call (connect, query, read), not each line the
// server sends: at the deadline the wait ends with a clear message. The cancel check is
// looked at whenever an event has run and at least every PollMs; when it holds the wait
// ends at once. A call whose wait has ended is abandoned: its thread is cut out of the
// network call (a signal that breaks libcddb's socket waits, repeated until it returns)
// and its late answer is dropped. A call started while an abandoned one is still being
// cut waits for it with its own cancel check and deadline, so the calls into libcddb
// stay one at a time. The end of the client waits at most AbandonWaitMs for a call.
class CddbWorkerClient : public CddbClient {
public:
    static constexpr int PollMs = 20;
    static constexpr int AbandonWaitMs = 1000;

    CddbWorkerClient(Platform& platform, CddbClient& inner);
    ~CddbWorkerClient() override;
    CddbWorkerClient(const CddbWorkerClient&) = delete;
    CddbWorkerClient& operator=(const CddbWorkerClient&) = delete;

    void setClientIdentity(const CddbIdentity& identity) override { inner_.setClientIdentity(identity); }
    void setServer(const CddbServer& server) override { inner_.setServer(server); }
    CddbServer server() const override { return inner_.server(); }
    CddbLookupOptions lookupOptions() override { return inner_.lookupOptions(); }
    bool setLookupOptions(const CddbLookupOptions& options) override { return inner_.setLookupOptions(options); }
    int userRegistration(int prompt) override { return inner_.userRegistration(prompt); }
    CddbQueryAnswer lookupByToc(const QByteArray& tocString) override;
    bool readFullRecord(const CddbDiscRecord& candidate, CddbDiscRecord& full, QString* error) override;
    bool submitDisc(const CddbDiscRecord& record, QString* error) override;
    void setCancelCheck(std::function<bool()> cancelled) override { cancelled_ = std::move(cancelled); }
    void giveUpWaiting() override;
    bool waitingForServer() const override { return waiting_; }

    // True while a call runs on a worker thread (also one that was abandoned).
    bool busy() const;

private:
    struct Job;
    struct Waker;
    // Busy: a call asked for inside the wait of another (from a window action meanwhile).
    enum class Outcome { Done, Cancelled, TimedOut, Busy };

    // Runs call on a worker thread and waits for it within the server's time-out.
    Outcome run(const std::function<void(CddbClient&)>& call);
    // Waits for job's end, the cancel check or the deadline (steady clock, ms).
    Outcome waitFor(Job& job, qint64 deadlineMs);
    QString givenUpText(Outcome outcome, const QString& what) const;

    Platform& platform_;
    CddbClient& inner_;
    std::function<bool()> cancelled_;
    bool closing_ = false;
    bool waiting_ = false;
    std::shared_ptr<Job> job_;        // the last call started
    std::shared_ptr<Waker> waker_;    // wakes the UI thread's wait; silent once the client is gone
};

} // namespace tarvex
