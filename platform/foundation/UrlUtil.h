#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace platform {

// Percent-encodes a value for use in a query string or a form body: every byte of its UTF-8
// form except the unreserved characters A-Z a-z 0-9 - . _ ~ becomes %XX (upper-case hex), so
// '&', '=', '+', '/', '?', '#', '%' and spaces can never change the meaning of the query
// ("a b&c" -> "a%20b%26c", "é" -> "%C3%A9").
QString percentEncodeQueryValue(const QString &value);

// True for an absolute http or https address with a host. Every other scheme (file, ftp,
// javascript, data, a custom scheme), a relative address and an address without a host are
// refused. Use it for every address that comes from outside the program (replies, pushes,
// settings, the command line).
bool isAllowedWebUrl(const QUrl &url);

// An address as log lines show it: scheme, host, port and path, without the user name and
// password, the query and the fragment ("http://127.0.0.1:8787/APPAPI/planeFlightPath.php").
// A query can carry values (keys, positions, what the user typed): it never goes into the log.
// An empty address reads "(no address)".
QString addressForLog(const QUrl &url);

// "key=value&key=value" in the given order, with every key and value percent-encoded as above.
// An empty list gives an empty text.
QString queryString(const QList<QPair<QString, QString>> &pairs);

} // namespace platform
