#include "platform/services/Keychain.h"

#include <qt6keychain/keychain.h>

#include <QDBusConnection>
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

// A D-Bus error that says no Secret Service (or no session bus) is there.
bool isMissingService(const QString &errorText)
{
    static const char *const kMarks[] = {
        "org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
        "org.freedesktop.DBus.Error.NoServer",       "org.freedesktop.DBus.Error.NotSupported",
        "org.freedesktop.secrets",                    "Cannot autolaunch D-Bus",
    };
    for (const char *mark : kMarks) {
        if (errorText.contains(QLatin1String(mark), Qt::CaseInsensitive))
            return true;
    }
    return false;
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
    // Without a Secret Service on the session bus, or without a session bus at all, the keychain
    // reports the D-Bus failure as some other error (in the words of the library underneath, which
    // may be translated); it means there is no keychain to ask.
    if (result.status == Keychain::Status::OtherError
        && (isMissingService(result.errorText) || !QDBusConnection::sessionBus().isConnected()))
        result.status = Keychain::Status::NoBackend;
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
