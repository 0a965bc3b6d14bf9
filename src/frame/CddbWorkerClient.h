#pragma once

#include "frame/CddbClient.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace tarvex {

class Platform;

// A CDDB client whose calls that reach the server (lookup, full record, submission) run
// on a worker thread, one at a time, while the UI thread waits in the event loop: the
// changer is answered and the window repaints meanwhile. The cancel check is looked at
// whenever an event has run and at least every PollMs; when it holds the wait ends and
// the call's late answer is dropped. A call started while a given-up one still runs waits
// for it first (the server's time-out bounds it).
class CddbWorkerClient : public CddbClient {
public:
    static constexpr int PollMs = 20;

    CddbWorkerClient(Platform& platform, CddbClient& inner);
    // Waits for a call still running (within the server's time-out).
    ~CddbWorkerClient() override;
    CddbWorkerClient(const CddbWorkerClient&) = delete;
    CddbWorkerClient& operator=(const CddbWorkerClient&) = delete;

    void setClientIdentity(const CddbIdentity& identity) override;
    void setServer(const CddbServer& server) override;
    CddbServer server() const override { return inner_.server(); }
    CddbLookupOptions lookupOptions() override { return inner_.lookupOptions(); }
    void setLookupOptions(const CddbLookupOptions& options) override;
    int userRegistration(int prompt) override { return inner_.userRegistration(prompt); }
    CddbQueryAnswer lookupByToc(const QByteArray& tocString) override;
    bool readFullRecord(const CddbDiscRecord& candidate, CddbDiscRecord& full, QString* error) override;
    bool submitDisc(const CddbDiscRecord& record, QString* error) override;
    void setCancelCheck(std::function<bool()> cancelled) override { cancelled_ = std::move(cancelled); }

    // True while a call runs on the worker (also one whose wait was given up).
    bool busy() const { return job_ && !job_->load(); }

private:
    // Runs call on the worker and waits; false when the wait was given up.
    bool run(const std::function<void()>& call);
    // Waits, running events, until no call runs (the settings the worker reads stay put).
    void waitIdle();
    void joinIfDone();

    Platform& platform_;
    CddbClient& inner_;
    std::function<bool()> cancelled_;
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> job_; // the running call's end
};

} // namespace tarvex
