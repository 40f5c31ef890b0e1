/*
 * Describes every command-line option once, in kGroups, and uses that one table both to check the
 * arguments and to print the usage text. check() walks the arguments after argv[0] up to the
 * Chromium separator. Along the way it passes over links, skips Qt's own options when they are
 * still present, and splits each option at its first "=" to look up its name. It takes the next
 * argument as a value where one is needed and keeps only the first refusal. usage() prints the
 * groups in table order, with each description wrapped in a column.
 */
#include "platform/services/ProgramOptions.h"

#include <QTextStream>

#include <algorithm>
#include <iterator>
#include <optional>

namespace platform {

namespace {

struct OptionSpec
{
    const char *name;        // "--services"
    const char *value;       // "URL"; null for a switch
    const char *text;        // what it sets
    const char *environment; // the variable that sets the same; null when there is none
};

struct OptionGroup
{
    const char *heading;
    std::initializer_list<OptionSpec> options;
};

// findOption() returns the first entry whose name matches, so each name appears once here. The
// environment text is printed as written in brackets, "KORVANE_MULTITASKING=0" included.
const OptionGroup kGroups[] = {
    {"General",
     {
         {"--help", nullptr, "show these options and end (also -h)", nullptr},
         {"--version", nullptr, "show the version and end", nullptr},
     }},
    {"Services (http or https addresses; the simulator's http://127.0.0.1:8787/ by default)",
     {
         {"--services", "URL", "every service at one address", "KORVANE_SERVICES"},
         {"--service-appapi", "URL", "live feed, flight paths, server clock, metadata", "KORVANE_SERVICE_APPAPI"},
         {"--service-web", "URL", "maker messages, help pages and technical drawings", "KORVANE_SERVICE_WEB"},
         {"--service-photo", "URL", "photo lists and photographs", "KORVANE_SERVICE_PHOTO"},
         {"--service-chart", "URL", "aviation chart catalogue", "KORVANE_SERVICE_CHART"},
         {"--service-account", "URL", "user accounts", "KORVANE_SERVICE_ACCOUNT"},
         {"--service-analytics", "URL", "usage analytics", "KORVANE_SERVICE_ANALYTICS"},
         {"--service-push", "URL", "the push relay that hands out this device's push payloads",
          "KORVANE_SERVICE_PUSH"},
         {"--map-tiles", "TEMPLATE", "raster base-map tiles, an address with {z}, {x} and {y} (none by default)",
          "KORVANE_MAP_TILES"},
     }},
    {"Keys and identifiers of outside services (empty by default, never logged)",
     {
         {"--maps-key", "KEY", "the map service's key", "KORVANE_MAPS_KEY"},
         {"--analytics-key", "KEY", "the analytics key; without one, events only go to the log",
          "KORVANE_ANALYTICS_KEY"},
         {"--crash-beta-id", "ID", "the crash reporter's beta identifier", "KORVANE_CRASH_BETA_ID"},
         {"--crash-live-id", "ID", "the crash reporter's live identifier", "KORVANE_CRASH_LIVE_ID"},
     }},
    {"Device facts",
     {
         {"--device-size", "phone|tablet", "the window's size: a phone (390 x 844, the default) or a tablet (768 x 1024)",
          "KORVANE_DEVICE_SIZE"},
         {"--device-model", "NAME", "the hardware model (Desktop1,1)", "KORVANE_DEVICE_MODEL"},
         {"--screen-scale", "N", "the screen's scale (the screen's own ratio)", "KORVANE_SCREEN_SCALE"},
         {"--no-multitasking", nullptr, "a device that cannot multitask", "KORVANE_MULTITASKING=0"},
         {"--multitasking", nullptr, "a device that can multitask (the default)", "KORVANE_MULTITASKING=1"},
         {"--system-version", "V", "the system version (6.1); below 5.0 the bars keep their plain look",
          "KORVANE_SYSTEM_VERSION"},
         {"--bundle-version", "V", "the program's bundle version", "KORVANE_BUNDLE_VERSION"},
         {"--short-version", "V", "the program's short version", "KORVANE_SHORT_VERSION"},
         {"--language", "L", "the preferred language (the system's)", "KORVANE_PREFERRED_LANGUAGE"},
         {"--locale-identifier", "I", "the locale identifier (the system's)", "KORVANE_LOCALE_IDENTIFIER"},
     }},
    {"Start-up",
     {
         {"--push-payload", "JSON", "a push payload (a JSON object of at most 4096 bytes), as if the push service "
                                    "had sent it",
          nullptr},
     }},
};

// Qt's own options on Linux, as QCoreApplication, QGuiApplication, QApplication and the X11
// window system take them, each also written with two dashes: options whose value is the next
// argument, options that also take it after "=", and switches.
const char *const kQtOptionsWithValue[] = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry", "-geometry",
    "-qwindowtitle", "-title", "-qwindowicon", "-icon", "-session", "-style", "-stylesheet",
    "-qmljsdebugger", "-display", "-name", "-visual",
};
// These also take their value after "=", e.g. "-style=fusion", which is then passed over without
// taking the next argument.
const char *const kQtOptionsWithEquals[] = {"-style", "-stylesheet", "-qmljsdebugger"};
const char *const kQtSwitches[] = {"-reverse", "-testability", "-widgetcount", "-qdevel", "-qdebug", "-nograb",
                                   "-dograb"};

enum class QtForm { None, Switch, WithValue, WithEquals };

// A leading "--" loses one dash, so "--platform" is matched as "-platform". Exact names are tried
// first, so "-style" takes the next argument and only "-style=x" falls to the "=" check.
QtForm qtOptionForm(const QString &argument)
{
    const QString arg = argument.startsWith(QLatin1String("--")) ? argument.mid(1) : argument;
    auto matches = [&arg](const char *name) { return arg == QLatin1String(name); };
    if (std::any_of(std::begin(kQtSwitches), std::end(kQtSwitches), matches))
        return QtForm::Switch;
    if (std::any_of(std::begin(kQtOptionsWithValue), std::end(kQtOptionsWithValue), matches))
        return QtForm::WithValue;
    for (const char *name : kQtOptionsWithEquals) {
        if (arg.startsWith(QLatin1String(name) + QLatin1Char('=')))
            return QtForm::WithEquals;
    }
    return QtForm::None;
}

// A linear search on the whole name: "-h" is not in the table and is handled by check() itself.
const OptionSpec *findOption(const QString &name)
{
    for (const OptionGroup &group : kGroups) {
        for (const OptionSpec &option : group.options) {
            if (name == QLatin1String(option.name))
                return &option;
        }
    }
    return nullptr;
}

} // namespace

ProgramOptions::Outcome ProgramOptions::check(const QStringList &arguments, QtOptions qt)
{
    bool help = false;
    bool version = false;
    std::optional<QString> refusal;
    // Only the first refusal is kept; later problems are still walked over but not reported.
    auto refuse = [&refusal](const QString &message) {
        if (!refusal)
            refusal = message;
    };
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Nothing after the separator is looked at, not even --help.
        if (argument.compare(kChromiumSeparator, Qt::CaseInsensitive) == 0)
            break;
        // Links such as "kvkorvane:..." and a lone "-" are left for other readers.
        if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-"))
            continue;
        if (argument == QLatin1String("-h")) {
            help = true;
            continue;
        }
        // With QtOptions::Taken, a Qt option still present reaches findOption() and is refused as
        // unknown.
        if (qt == QtOptions::Present) {
            const QtForm form = qtOptionForm(argument);
            if (form == QtForm::WithValue) {
                // The next argument is the value, whatever it looks like.
                if (i + 1 < arguments.size())
                    ++i;
                else
                    refuse(QStringLiteral("option '%1' needs a value").arg(argument));
                continue;
            }
            // Switches and "-style=x" forms need nothing more.
            if (form != QtForm::None)
                continue;
        }
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? argument : argument.left(equals);
        const OptionSpec *option = findOption(name);
        if (!option) {
            refuse(QStringLiteral("unknown option '%1'").arg(name));
            continue;
        }
        // "--help=1" is refused because a switch takes no value, and it does not ask for help.
        if (!option->value) {
            if (equals >= 0)
                refuse(QStringLiteral("option '%1' takes no value").arg(name));
            else if (name == QLatin1String("--help"))
                help = true;
            else if (name == QLatin1String("--version"))
                version = true;
            continue;
        }
        // The next argument is taken even if it begins with "-": in "--language --help", "--help"
        // is the language and does not ask for help.
        if (equals < 0) {
            // The next argument is the value, whatever it looks like.
            if (i + 1 < arguments.size())
                ++i;
            else
                refuse(QStringLiteral("option '%1' needs a value (%2)").arg(name, QLatin1String(option->value)));
        }
    }
    // Help wins over version, and both win over any refusal, wherever they appear.
    if (help)
        return {Action::Help, {}};
    if (version)
        return {Action::Version, {}};
    if (refusal)
        return {Action::Refuse, *refusal};
    return {Action::Run, {}};
}

QString ProgramOptions::usage(const QString &programName)
{
    QString text;
    QTextStream out(&text);
    out << "Usage: " << programName << " [options] [kvkorvane:ADDRESS]\n\n"
        << "Korvane, a live air-traffic viewer.\n\n"
        << "Options take their value as \"--option value\" or \"--option=value\"; the command line\n"
        << "wins over the environment variable named in brackets.\n";
    // The descriptions begin at column 34, and the lines are kept within 100 characters.
    constexpr int kColumn = 34;
    constexpr int kWidth = 100;
    for (const OptionGroup &group : kGroups) {
        out << '\n' << group.heading << ":\n";
        for (const OptionSpec &option : group.options) {
            QString head = QStringLiteral("  ") + QLatin1String(option.name);
            if (option.value)
                head += QLatin1Char(' ') + QLatin1String(option.value);
            out << head;
            // A head of 33 characters or more puts its description on the next line; "  --services
            // URL" (16 characters) is padded with 18 spaces instead.
            if (head.size() + 2 > kColumn)
                out << '\n' << QString(kColumn, QLatin1Char(' '));
            else
                out << QString(kColumn - head.size(), QLatin1Char(' '));
            // The text wrapped at kWidth, its lines under one another.
            QString line;
            QString words = QLatin1String(option.text);
            if (option.environment)
                words += QStringLiteral(" [%1]").arg(QLatin1String(option.environment));
            for (const QString &word : words.split(QLatin1Char(' '))) {
                // A word moves to a new line only when the line already holds a word, so a single
                // word longer than the room stays whole on its own line.
                if (!line.isEmpty() && kColumn + line.size() + 1 + word.size() > kWidth) {
                    out << line << '\n' << QString(kColumn, QLatin1Char(' '));
                    line.clear();
                }
                line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
            }
            out << line << '\n';
        }
    }
    // The link line is laid out by hand in the same two columns as the options.
    const QString link = QStringLiteral("  kvkorvane:ADDRESS");
    out << "\nArguments:\n"
        << link << QString(kColumn - link.size(), QLatin1Char(' '))
        << "a link to open, e.g. 'kvkorvane://open?flight=BAW12'; a running\n"
        << QString(kColumn, QLatin1Char(' ')) << "Korvane of the same data folder is handed the link instead\n"
        << "\nQt's own options (-platform, -style, -reverse, ...) are understood as well; Chromium's\n"
        << "options for the web pages follow " << kChromiumSeparator << ".\n"
        << "The data and cache folders are chosen by KORVANE_DATA_DIR and KORVANE_CACHE_DIR.\n";
    return text;
}

} // namespace platform
