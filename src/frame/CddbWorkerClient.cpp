#include "frame/CddbWorkerClient.h"

#include "platform/Platform.h"
#include "platform/Timer.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <optional>

namespace tarvex {

CddbWorkerClient::CddbWorkerClient(Platform& platform, CddbClient& inner) : platform_(platform), inner_(inner) {}

CddbWorkerClient::~CddbWorkerClient()
{
    if (thread_.joinable())
        thread_.join();
}

void CddbWorkerClient::joinIfDone()
{
    if (thread_.joinable() && job_ && job_->load())
        thread_.join();
}

void CddbWorkerClient::waitIdle()
{
    if (!busy()) {
        joinIfDone();
        return;
    }
    const std::function<bool()> none;
    const std::function<bool()> keep = std::exchange(cancelled_, none);
    run({}); // waits for the call before it, without a call of its own
    cancelled_ = keep;
}

bool CddbWorkerClient::run(const std::function<void()>& call)
{
    // One call at a time: a given-up call still talking to the server goes first.
    if (busy() && call) {
        const std::function<bool()> keep = std::exchange(cancelled_, std::function<bool()>());
        run({});
        cancelled_ = keep;
    }
    joinIfDone();
    auto done = job_;
    if (call) {
        // Settings read on this thread once, so the worker never loads them itself.
        (void)inner_.lookupOptions();
        done = std::make_shared<std::atomic<bool>>(false);
        job_ = done;
        thread_ = std::thread([call, done] {
            call();
            done->store(true);
            // Wakes the event loop of the waiting UI thread.
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
        });
    }
    if (!done)
        return true;
    // A tick that lets the wait look at the call even where nothing else happens; it
    // sleeps a moment only while the call runs, so a simulated clock keeps pace with it.
    Timer poll(platform_, QStringLiteral("cddbPoll"), PollMs);
    poll.onTick = [done] {
        if (!done->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    poll.start();
    platform_.waitUntil([&] { return done->load() || (cancelled_ && cancelled_()); });
    poll.stop();
    if (!done->load())
        return false;
    joinIfDone();
    return true;
}

void CddbWorkerClient::setClientIdentity(const CddbIdentity& identity)
{
    waitIdle();
    inner_.setClientIdentity(identity);
}

void CddbWorkerClient::setServer(const CddbServer& server)
{
    waitIdle();
    inner_.setServer(server);
}

void CddbWorkerClient::setLookupOptions(const CddbLookupOptions& options)
{
    waitIdle();
    inner_.setLookupOptions(options);
}

CddbQueryAnswer CddbWorkerClient::lookupByToc(const QByteArray& tocString)
{
    auto answer = std::make_shared<CddbQueryAnswer>();
    CddbClient& inner = inner_;
    if (!run([&inner, answer, tocString] { *answer = inner.lookupByToc(tocString); })) {
        CddbQueryAnswer given;
        given.cancelled = true;
        given.error = QStringLiteral("The CDDB lookup was cancelled.");
        return given;
    }
    return *answer;
}

bool CddbWorkerClient::readFullRecord(const CddbDiscRecord& candidate, CddbDiscRecord& full, QString* error)
{
    struct Out {
        bool ok = false;
        CddbDiscRecord full;
        QString error;
    };
    auto out = std::make_shared<Out>();
    CddbClient& inner = inner_;
    if (!run([&inner, out, candidate] { out->ok = inner.readFullRecord(candidate, out->full, &out->error); })) {
        if (error)
            *error = QStringLiteral("The CDDB lookup was cancelled.");
        return false;
    }
    if (out->ok)
        full = out->full;
    else if (error)
        *error = out->error;
    return out->ok;
}

bool CddbWorkerClient::submitDisc(const CddbDiscRecord& record, QString* error)
{
    struct Out {
        bool ok = false;
        QString error;
    };
    auto out = std::make_shared<Out>();
    CddbClient& inner = inner_;
    if (!run([&inner, out, record] { out->ok = inner.submitDisc(record, &out->error); })) {
        if (error)
            *error = QStringLiteral("The CDDB submission was cancelled.");
        return false;
    }
    if (!out->ok && error)
        *error = out->error;
    return out->ok;
}

} // namespace tarvex
