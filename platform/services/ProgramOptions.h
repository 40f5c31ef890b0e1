#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Every option the program understands on its command line, for the usage text and for refusing
// what it does not know. The options themselves are read where they are used (ServiceAddresses,
// ServiceKeys, DeviceInfo, Window, LaunchArguments); this is only their list.
//
// Options take their value as "--option value" or "--option=value". Arguments that do not begin
// with "-" (the kvkorvane: links the desktop passes) are left to LaunchArguments. Qt's own
// options (-platform, -style, ...) are taken out of the arguments by QApplication; before it is
// made, check() passes over them when told that they are still there, so that an option that is
// neither Korvane's nor Qt's is refused before a display is needed. Everything after
// --webEngineArgs belongs to Chromium and is not looked at.
class ProgramOptions
{
public:
    enum class Action {
        Run,     // nothing asked for but the program
        Help,    // --help or -h: print usage() and end
        Version, // --version: print the version and end
        Refuse,  // an unknown option or a missing value: print the message and end with an error
    };

    struct Outcome {
        Action action = Action::Run;
        QString message; // Refuse: what is wrong, naming the option
    };

    // Whether Qt's own options are still among the arguments: Present before QApplication is
    // made; Taken once it has taken out those it uses, when any left is refused as unknown.
    enum class QtOptions { Taken, Present };

    static inline const QString kChromiumSeparator = QStringLiteral("--webEngineArgs");

    // Reads the arguments (argv[0] included). --help anywhere wins, then --version, then the
    // first argument that is refused.
    static Outcome check(const QStringList &arguments, QtOptions qt = QtOptions::Taken);

    // The usage text: every option with its value, what it sets and its environment variable.
    static QString usage(const QString &programName);
};

} // namespace platform
