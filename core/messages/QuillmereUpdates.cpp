#include "core/messages/QuillmereUpdates.h"

#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>

namespace {

bool g_checking = false;
std::optional<QNetworkInformation::Reachability> g_reachabilityOverride;

} // namespace

QuillmereUpdates::~QuillmereUpdates()
{
    if (m_rootRequest)
        m_rootRequest->cancel();
}

void QuillmereUpdates::appLaunched()
{
    if (g_checking)
        return;
    std::shared_ptr<QuillmereUpdates> poller(new QuillmereUpdates);
    poller->start();
}

void QuillmereUpdates::appEnteredForeground()
{
    appLaunched();
}

void QuillmereUpdates::appLaunchedWithoutMultitasking()
{
    if (!platform::DeviceInfo::isMultitaskingSupported())
        appLaunched();
}

void QuillmereUpdates::setReachabilityOverride(std::optional<QNetworkInformation::Reachability> reachability)
{
    g_reachabilityOverride = reachability;
}

bool QuillmereUpdates::isChecking()
{
    return g_checking;
}

bool QuillmereUpdates::connectedToNetwork()
{
    if (g_reachabilityOverride)
        return *g_reachabilityOverride != QNetworkInformation::Reachability::Disconnected;
    const auto *information = QNetworkInformation::instance();
    if (!information) {
        // Loading the platform's backend (a plugin that asks the network service over D-Bus)
        // takes the main thread for tens of milliseconds: it is not done within the launch but
        // on a later turn of the event loop, ready for the next check. Until then the state is
        // unknown, which counts as reachable.
        static bool loadScheduled = false;
        if (!loadScheduled) {
            loadScheduled = true;
            QTimer::singleShot(0, qApp, [] {
                if (!QNetworkInformation::instance())
                    QNetworkInformation::loadDefaultBackend();
            });
        }
        return true;
    }
    return information->reachability() != QNetworkInformation::Reachability::Disconnected;
}

void QuillmereUpdates::start()
{
    auto &defaults = platform::UserDefaults::standard();
    if (!connectedToNetwork()) {
        defaults.synchronize();
        return;
    }
    g_checking = true;
    const platform::HttpClient client(platform::Service::Web);

    // Wakes the connection to the maker's host; the answer is not read. The poller owns the
    // request: it goes when the check has ended.
    platform::HttpRequest root = client.get(QStringLiteral("/"));
    root.timeout = std::chrono::milliseconds(kTimeoutMs);
    root.maxBodySize = kMaxPageSize;
    root.showsActivity = false;
    m_rootRequest = client.start(root, platform::HttpReplyKind::Data, [](const platform::HttpResult &) {});

    platform::HttpRequest page = client.get(kMessagePath);
    page.timeout = std::chrono::milliseconds(kTimeoutMs);
    page.maxBodySize = kMaxPageSize;
    page.showsActivity = false;
    client.start(page, platform::HttpReplyKind::Data,
                 [self = shared_from_this()](const platform::HttpResult &result) {
                     self->finish(result.success ? QString::fromLatin1(result.body) : QString());
                 });
}

void QuillmereUpdates::finish(const QString &page)
{
    g_checking = false;
    auto &defaults = platform::UserDefaults::standard();
    const std::optional<Message> message = parsePage(page);
    if (message && takeMessage(*message, defaults)) {
        // A message that cannot be shown keeps its number free: the next check offers it again
        // (or the maker's corrected page under the same number).
        if (isWebAddress(message->text)) {
            platform::NotificationCenter::defaultCenter().post(kNotification, message->text);
            messageShown(*message, defaults);
        } else {
            platform::log(QStringLiteral("Maker message %@ skipped: not an http or https address"), message->number);
        }
    }
    defaults.synchronize();
}

std::optional<QuillmereUpdates::Message> QuillmereUpdates::parsePage(const QString &page)
{
    const qsizetype open = page.indexOf(QLatin1String("<---"));
    if (open < 0)
        return std::nullopt;
    const qsizetype from = open + 4;
    const qsizetype close = page.indexOf(QLatin1String("--->"), from);
    const QString part = page.mid(from, close < 0 ? -1 : close - from);
    const QStringList pieces = part.split(QLatin1Char(','));
    if (pieces.size() < 2)
        return std::nullopt;
    const qint64 number = platform::integerValue(pieces.at(0));
    if (number < 0 || number > kMaxMessageNumber) {
        // Stored, such a number would hold back every later message.
        platform::log(QStringLiteral("Maker message page skipped: message number out of range"));
        return std::nullopt;
    }
    Message message;
    message.number = int(number);
    // White space around the text (a space after the comma, a line break before the end
    // marker) is not part of the address; the number piece already tolerates it.
    message.text = pieces.at(1).trimmed();
    message.text.replace(QLatin1String("<br>"), QLatin1String("\n"));
    return message;
}

bool QuillmereUpdates::takeMessage(const Message &message, platform::UserDefaults &defaults)
{
    const qint64 last = defaults.integerForKey(kLastMessageKey);
    if (last == message.number)
        return false;
    if (last != 0 && last < message.number)
        return true; // stored once shown
    defaults.setInteger(message.number, kLastMessageKey);
    return false;
}

void QuillmereUpdates::messageShown(const Message &message, platform::UserDefaults &defaults)
{
    defaults.setInteger(message.number, kLastMessageKey);
}

bool QuillmereUpdates::isWebAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}
