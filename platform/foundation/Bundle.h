#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// The application's shipped resources, found by file name as the phone platform's main bundle
// finds them. Resources may sit in sub-folders of a resources root (images/, sounds/, strings/
// ...); the lookup is by file name alone.
//
// Roots, searched in this order (the first one holding the file wins):
//   1. the folder named by the environment variable KORVANE_RESOURCES_DIR;
//   2. the Qt resource system (":/", and ":/resources");
//   3. ../share/korvane beside the executable (an installed tree);
//   4. the source tree's resources/ folder (KORVANE_SOURCE_RESOURCES_DIR).
// Each root is indexed once (file name -> path, the shallowest and then alphabetically first
// path winning within a root; an unreadable file counts as missing), when a lookup first reaches
// it; lookups are safe from any thread.
class Bundle
{
public:
    // Full path of "name.type" ("airports", "json"), or of name alone when type is empty
    // ("B737_R.png"); a leading '.' on type is allowed. Empty text when there is no such file.
    static QString pathForResource(const QString &name, const QString &type = QString());

    // The file's contents; an empty array when it is missing or unreadable.
    static QByteArray dataForResource(const QString &name, const QString &type = QString());

    // The roots in search order, as they exist now (tests, diagnostics).
    static QStringList searchRoots();

    // Forgets the index so the next lookup reads the roots again (tests
    // that change KORVANE_RESOURCES_DIR).
    static void reset();
};

} // namespace platform
