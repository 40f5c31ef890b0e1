/*
 * Scans every argument for an option, in either the separate or the "=" form, keeping the last
 * value found.
 */
#include "platform/foundation/CommandLine.h"

#include "platform/foundation/Log.h"

namespace platform {

std::optional<QString> optionValue(const QStringList &arguments, const QString &option)
{
    std::optional<QString> found;
    const QString withEquals = option + QLatin1Char('=');
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == option) {
            if (i + 1 < arguments.size()) {
                found = arguments.at(i + 1);
                // Skips the consumed value. Example: "--x", "--x", "v" gives "--x" as the value,
                // and "v" is then passed over.
                ++i;
            } else {
                // found keeps any earlier value in this case.
                logWarning(QStringLiteral("Missing value for %@"), option);
            }
        } else if (argument.startsWith(withEquals)) {
            found = argument.mid(withEquals.size());
        }
    }
    return found;
}

} // namespace platform
