#include "frame/CddbWorkerClient.h"

#include "platform/Platform.h"
#include "platform/Timer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QScopedValueRollback>

#include <csignal>
#include <ctime>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tarvex {

namespace {

// How often an abandoned call is signalled until it has left libcddb: a signal that lands
// between two socket waits is lost, the next one breaks the wait after it.
constexpr long CutRepeatMs = 20;

int cutSignal()
{
    return SIGRTMIN + 5;
}

void onCutSignal(int)
{
}

// The handler does nothing; it is there so that the signal ends the socket wait (select
// is never restarted) without ending the program.
void installCutHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = onCutSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(cutSignal(), &action, nullptr);
    });
}

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

timespec spanOf(long ms)
{
    return timespec{ms / 1000, (ms % 1000) * 1000000L};
}

} // namespace

// One call on its thread. The mutex guards the signal timer, which only ever aims at the
// thread while it runs the call.
struct CddbWorkerClient::Job {
    std::atomic<bool> done{false};
    std::mutex mutex;
    std::condition_variable ended;
    pid_t tid = 0;
    bool cut = false;
    bool hasTimer = false;
    timer_t timer{};
    std::thread thread;

    // On the worker, before the call: false when the call was given up before it began.
    bool begin()
    {
        std::lock_guard lock(mutex);
        tid = gettid();
        return !cut;
    }

    // On the worker, after the call.
    void finish()
    {
        std::lock_guard lock(mutex);
        if (hasTimer)
            timer_delete(timer);
        hasTimer = false;
        done = true;
        ended.notify_all();
    }

    // Breaks the call off: its thread is signalled now and then every CutRepeatMs.
    void cutNow()
    {
        std::lock_guard lock(mutex);
        cut = true;
        if (done || tid == 0 || hasTimer)
            return;
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = cutSignal();
#ifdef sigev_notify_thread_id
        event.sigev_notify_thread_id = tid;
#else
        event._sigev_un._tid = tid; // glibc names the field only in newer headers
#endif
        if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0)
            return;
        hasTimer = true;
        itimerspec period{};
        period.it_value = spanOf(1);
        period.it_interval = spanOf(CutRepeatMs);
        timer_settime(timer, 0, &period, nullptr);
    }

    // Waits up to ms (wall clock, no events) for the call's end.
    bool waitEnd(int ms)
    {
        std::unique_lock lock(mutex);
        return ended.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done.load(); });
    }
};

// Wakes the UI thread's event loop when a call ends; silent once the client is gone.
struct CddbWorkerClient::Waker {
    std::mutex mutex;
    bool alive = true;

    void wake()
    {
        std::lock_guard lock(mutex);
        if (!alive)
            return;
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
    }
    void silence()
    {
        std::lock_guard lock(mutex);
        alive = false;
    }
};

CddbWorkerClient::CddbWorkerClient(Platform& platform, CddbClient& inner)
    : platform_(platform), inner_(inner), waker_(std::make_shared<Waker>())
{
}

CddbWorkerClient::~CddbWorkerClient()
{
    waker_->silence();
    if (!job_ || !job_->thread.joinable())
        return;
    if (!job_->done) {
        job_->cutNow();
        job_->waitEnd(AbandonWaitMs);
    }
    // A call that does not come out of libcddb in time (a name lookup that hangs) is left
    // to end on its own: it holds everything it uses.
    if (job_->done)
        job_->thread.join();
    else
        job_->thread.detach();
}

bool CddbWorkerClient::busy() const
{
    return job_ && !job_->done;
}

void CddbWorkerClient::giveUpWaiting()
{
    closing_ = true;
    if (job_)
        job_->cutNow();
}

CddbWorkerClient::Outcome CddbWorkerClient::waitFor(Job& job, qint64 deadlineMs)
{
    // A tick that lets the wait look at the call even where nothing else happens; it
    // sleeps a moment only while the call runs, so a simulated clock keeps pace with it.
    Timer poll(platform_, QStringLiteral("cddbPoll"), PollMs);
    poll.onTick = [&job] {
        if (!job.done)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    poll.start();
    Outcome outcome = Outcome::Done;
    const QScopedValueRollback<bool> waiting(waiting_, true);
    platform_.waitUntil([&] {
        if (job.done)
            return true;
        if (closing_ || (cancelled_ && cancelled_())) {
            outcome = Outcome::Cancelled;
            return true;
        }
        if (steadyMs() >= deadlineMs) {
            outcome = Outcome::TimedOut;
            return true;
        }
        return false;
    });
    poll.stop();
    return job.done ? Outcome::Done : outcome;
}

CddbWorkerClient::Outcome CddbWorkerClient::run(const std::function<void(CddbClient&)>& call)
{
    // The whole call, the wait for a call given up before it included.
    const qint64 deadline = steadyMs() + 1000LL * std::max(1, inner_.server().timeoutSeconds);
    if (closing_)
        return Outcome::Cancelled;
    // One call at a time: a call from inside another's wait would have to cut it off.
    if (waiting_)
        return Outcome::Busy;
    if (busy()) {
        job_->cutNow();
        if (const Outcome before = waitFor(*job_, deadline); before != Outcome::Done)
            return before;
    }
    if (job_ && job_->thread.joinable())
        job_->thread.join();

    installCutHandler();
    auto job = std::make_shared<Job>();
    // The call works on its own copy of the client where there is one, so that a call
    // given up may outlive this object.
    std::shared_ptr<CddbClient> copy = inner_.callCopy();
    CddbClient* target = copy ? copy.get() : &inner_;
    job->thread = std::thread([job, waker = waker_, copy, target, call] {
        if (job->begin())
            call(*target);
        job->finish();
        waker->wake();
    });
    job_ = job;
    const Outcome outcome = waitFor(*job, deadline);
    if (outcome != Outcome::Done)
        job->cutNow();
    return outcome;
}

QString CddbWorkerClient::givenUpText(Outcome outcome, const QString& what) const
{
    if (outcome == Outcome::TimedOut)
        return QStringLiteral("The CDDB server did not answer within %1 seconds.")
            .arg(std::max(1, inner_.server().timeoutSeconds));
    if (outcome == Outcome::Busy)
        return QStringLiteral("Another CDDB call is still waiting for the server.");
    return QStringLiteral("The CDDB %1 was cancelled.").arg(what);
}

CddbQueryAnswer CddbWorkerClient::lookupByToc(const QByteArray& tocString)
{
    auto answer = std::make_shared<CddbQueryAnswer>();
    const Outcome outcome = run([answer, tocString](CddbClient& client) { *answer = client.lookupByToc(tocString); });
    if (outcome == Outcome::Done)
        return *answer;
    CddbQueryAnswer given;
    given.cancelled = outcome == Outcome::Cancelled;
    given.error = givenUpText(outcome, QStringLiteral("lookup"));
    return given;
}

bool CddbWorkerClient::readFullRecord(const CddbDiscRecord& candidate, CddbDiscRecord& full, QString* error)
{
    struct Out {
        bool ok = false;
        CddbDiscRecord full;
        QString error;
    };
    auto out = std::make_shared<Out>();
    const Outcome outcome = run([out, candidate](CddbClient& client) {
        out->ok = client.readFullRecord(candidate, out->full, &out->error);
    });
    if (outcome != Outcome::Done) {
        if (error)
            *error = givenUpText(outcome, QStringLiteral("lookup"));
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
    const Outcome outcome =
        run([out, record](CddbClient& client) { out->ok = client.submitDisc(record, &out->error); });
    if (outcome != Outcome::Done) {
        if (error)
            *error = givenUpText(outcome, QStringLiteral("submission"));
        return false;
    }
    if (!out->ok && error)
        *error = out->error;
    return out->ok;
}

} // namespace tarvex
