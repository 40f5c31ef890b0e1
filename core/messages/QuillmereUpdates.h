#pragma once

#include <QNetworkInformation>
#include <QString>

#include <memory>
#include <optional>

namespace platform {
class HttpOperation;
class UserDefaults;
}

// Checks the maker's message page ("appmsg/KV3Msg.asp" on the web service) at launch and at
// each return to the foreground. The page holds "<---number,text--->"; when the number is
// higher than the one seen last ("kquillmereLastMessage"), "com.quillmere.kvmessaging" is
// posted with the text as object (the map screen opens it as a web page) and the number is
// stored. The first check after installation only learns the number.
//
// - One check at a time: a call while a check is still out is dropped.
// - The page is fetched without blocking anything (its completion runs on the main thread),
//   read up to kMaxPageSize bytes, and compared and stored on the main thread.
// - A page whose number lies outside 0..kMaxMessageNumber is skipped: nothing is stored.
// - A message to show whose text is not an http or https address is skipped and its number
//   not stored, so that it does not use up the number.
// - With the network down (QNetworkInformation says disconnected) the check ends at once; no
//   reachability backend, or an unknown state, counts as reachable. The platform's backend is
//   loaded on the event loop after the first check asks for it, never within that check.
//
// Main thread only.
class QuillmereUpdates : public std::enable_shared_from_this<QuillmereUpdates>
{
public:
    static inline const QString kNotification = QStringLiteral("com.quillmere.kvmessaging");
    static inline const QString kLastMessageKey = QStringLiteral("kquillmereLastMessage");
    static inline const QString kMessagePath = QStringLiteral("appmsg/KV3Msg.asp");
    static constexpr qint64 kMaxPageSize = 16 * 1024;
    static constexpr int kMaxMessageNumber = 1000000000;
    static constexpr int kTimeoutMs = 20000;

    struct Message {
        int number = 0;
        QString text;
        bool operator==(const Message &) const = default;
    };

    // Starts a check unless one is out.
    static void appLaunched();
    // The same (the argument of the platform's notification is not needed).
    static void appEnteredForeground();
    // The same, only on a device without multitasking.
    static void appLaunchedWithoutMultitasking();

    // Whether the network may be reached (see above).
    static bool connectedToNetwork();
    // Tests: the reachability to report instead of the platform's (nullopt: the platform's).
    static void setReachabilityOverride(std::optional<QNetworkInformation::Reachability> reachability);

    // A check is out.
    static bool isChecking();

    // The message of a page, or nullopt when it has no "<---" or no comma, or its number is out
    // of range. White space around the number and the text is dropped.
    static std::optional<Message> parsePage(const QString &page);
    // Compares with the stored number and answers whether to show the text. A number that is
    // not to be shown (the first one, or a lower one) is stored at once; one to show is stored
    // by messageShown() once it has been shown.
    static bool takeMessage(const Message &message, platform::UserDefaults &defaults);
    static void messageShown(const Message &message, platform::UserDefaults &defaults);
    // Whether a message's text is an address the web page screen shows: http or https with a
    // host.
    static bool isWebAddress(const QString &text);

    ~QuillmereUpdates();

private:
    QuillmereUpdates() = default;
    void start();
    void finish(const QString &page);

    std::shared_ptr<platform::HttpOperation> m_rootRequest;
};
