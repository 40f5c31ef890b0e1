#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// The value of "--option value" or "--option=value" in `arguments`; the last occurrence wins.
// An option given last without a value is reported in the log (the option's name only, never a
// value) and ignored.
std::optional<QString> optionValue(const QStringList &arguments, const QString &option);

} // namespace platform
