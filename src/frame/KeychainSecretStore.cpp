/*
 * Reads, writes and removes secrets in the desktop keyring through QtKeychain jobs, each run
 * synchronously by runBounded. A job is made with auto-delete on and the plain-file fallback off,
 * started under a bound timer, and waited for while events run. Its finish or the timer's tick
 * ends the wait; no answer in time and every error other than a missing entry both count as no
 * keyring.
 */
#include "frame/KeychainSecretStore.h"

#include "platform/Platform.h"
#include "platform/Timer.h"

#include <qt6keychain/keychain.h>

namespace tarvex {

namespace {

// Starts the job and waits for its answer or the bound. A job that outlives the bound finishes
// on its own later and deletes itself; nothing here hears of it any more.
SecretStore::Result runBounded(Platform& platform, int boundMs, QKeychain::Job* job, QString* readValue)
{
    bool answered = false;
    QKeychain::Error error = QKeychain::NoError;
    // The listener is the connection's context: when it goes out of scope the connection is
    // dropped, so a job finishing after the bound never reaches the lambda and its dangling
    // references to these locals.
    QObject listener;
    QObject::connect(job, &QKeychain::Job::finished, &listener, [&](QKeychain::Job* done) {
        answered = true;
        error = done->error();
        // Only read passes readValue, so the cast to ReadPasswordJob applies only to read jobs.
        if (readValue && error == QKeychain::NoError)
            *readValue = static_cast<QKeychain::ReadPasswordJob*>(done)->textData();
    });
    bool timedOut = false;
    Timer bound(platform, QStringLiteral("keychainBound"), boundMs, true);
    bound.onTick = [&timedOut] { timedOut = true; };
    // The timer starts before the job, so the bound also covers a job that answers during start().
    bound.start();
    job->start();
    platform.waitUntil([&] { return answered || timedOut; });
    if (!answered)
        return SecretStore::Result::NoKeyring;
    switch (error) {
    case QKeychain::NoError:
        return SecretStore::Result::Done;
    case QKeychain::EntryNotFound:
        return SecretStore::Result::NotFound;
    default:
        return SecretStore::Result::NoKeyring;
    }
}

template <class Job>
Job* makeJob(const QString& service, const QString& key)
{
    auto* job = new Job(service);
    job->setAutoDelete(true);
    // With the fallback off, a missing keyring fails instead of storing the secret in a plain
    // file.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(Platform& platform, QString service, int boundMs)
    : platform_(platform), service_(std::move(service)), boundMs_(boundMs)
{
}

SecretStore::Result KeychainSecretStore::read(const QString& key, QString& value)
{
    QString found;
    const Result result =
        runBounded(platform_, boundMs_, makeJob<QKeychain::ReadPasswordJob>(service_, key), &found);
    // value is left untouched unless the read succeeded.
    if (result == Result::Done)
        value = found;
    return result;
}

SecretStore::Result KeychainSecretStore::write(const QString& key, const QString& value)
{
    auto* job = makeJob<QKeychain::WritePasswordJob>(service_, key);
    job->setTextData(value);
    return runBounded(platform_, boundMs_, job, nullptr);
}

SecretStore::Result KeychainSecretStore::remove(const QString& key)
{
    return runBounded(platform_, boundMs_, makeJob<QKeychain::DeletePasswordJob>(service_, key), nullptr);
}

} // namespace tarvex
