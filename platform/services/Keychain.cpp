#include "platform/services/Keychain.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

namespace platform {

namespace {

Keychain::Status statusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError: return Keychain::Status::Ok;
    case QKeychain::EntryNotFound: return Keychain::Status::NotFound;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser: return Keychain::Status::AccessDenied;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented: return Keychain::Status::NoBackend;
    default: return Keychain::Status::OtherError;
    }
}

// Runs the job to its end and answers its outcome.
Keychain::Result run(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false); // never write a password to a plain file
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    Keychain::Result result;
    result.status = statusOf(job.error());
    if (result.status != Keychain::Status::Ok && result.status != Keychain::Status::NotFound)
        result.errorText = job.errorString();
    return result;
}

} // namespace

Keychain::Result Keychain::readPassword(const QString &service, const QString &account)
{
    QKeychain::ReadPasswordJob job(service);
    job.setKey(account);
    Result result = run(job);
    if (result.ok())
        result.password = job.textData();
    return result;
}

Keychain::Result Keychain::writePassword(const QString &service, const QString &account, const QString &password)
{
    QKeychain::WritePasswordJob job(service);
    job.setKey(account);
    job.setTextData(password);
    return run(job);
}

Keychain::Result Keychain::deletePassword(const QString &service, const QString &account)
{
    QKeychain::DeletePasswordJob job(service);
    job.setKey(account);
    return run(job);
}

} // namespace platform
