/*
 * Tests ProgramOptions::check and ProgramOptions::usage. check sorts a command line into Run,
 * Help, Version or Refuse. The tests first call both as plain functions over argument tables, then
 * run the built KORVANE_PROGRAM in a fresh temporary folder tree. Help outranks Version and any
 * unknown option, and a refusal names the first unknown option in single quotes. Everything after
 * --webEngineArgs, matched without regard to letter case, is left to the web engine and is not
 * checked. The ProgramRun fixture points every data, cache, home and XDG variable at its own
 * folders, so each run can be shown to have written nothing there.
 */
#include "platform/services/ProgramOptions.h"
#include "platform/services/SingleInstance.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

using korvane::test::spinUntil;
using platform::ProgramOptions;

namespace {

// Every option the program reads, as the README lists them.
const QStringList kEveryOption = {
    "--help",           "--version",       "--services",        "--service-appapi", "--service-web",
    "--service-photo",  "--service-chart", "--service-account", "--service-analytics", "--service-push",
    "--map-tiles",      "--maps-key",      "--analytics-key",   "--crash-beta-id",  "--crash-live-id",
    "--device-model",   "--screen-scale",  "--no-multitasking", "--multitasking",   "--system-version",
    "--bundle-version", "--short-version", "--language",        "--locale-identifier", "--device-size",
    "--push-payload",   "kvkorvane:",
};

// Only the message of a Refuse outcome is inspected, for the option named in single quotes. For
// --bogus=1 the quoted name is --bogus without its value, and with two unknown options only the
// first is named.
TEST(ProgramOptions, CheckTable)
{
    using Action = ProgramOptions::Action;
    struct Case {
        const char *name;
        QStringList arguments; // after the program's name
        Action action;
        QString named;         // Refuse: the option the message names
    };
    // A value is consumed by its option even when it looks like an option, so --device-model
    // --help runs instead of showing help. A switch such as --no-multitasking takes no =value, and
    // an option that needs a value is refused when it comes last.
    const QList<Case> cases = {
        {"nothing", {}, Action::Run, {}},
        {"link", {"kvkorvane://open?flight=BAW12"}, Action::Run, {}},
        {"valuesBothWays",
         {"--services", "http://127.0.0.1:1/", "--service-web=http://127.0.0.1:2/", "--device-size", "tablet",
          "--push-payload", "{}", "--no-multitasking", "--multitasking", "--screen-scale=2"},
         Action::Run,
         {}},
        {"valueThatLooksLikeAnOption", {"--device-model", "--help"}, Action::Run, {}},
        {"chromiumsAfterSeparator", {"--webEngineArgs", "--remote-debugging-port=0", "--bogus"}, Action::Run, {}},
        {"separatorAnyCase", {"--webengineargs", "--bogus"}, Action::Run, {}},
        {"help", {"--help"}, Action::Help, {}},
        {"shortHelp", {"-h"}, Action::Help, {}},
        {"helpWinsOverUnknown", {"--bogus", "--help"}, Action::Help, {}},
        {"version", {"--version"}, Action::Version, {}},
        {"helpBeforeVersion", {"--version", "--help"}, Action::Help, {}},
        {"helpAfterSeparatorIsChromiums", {"--webEngineArgs", "--help"}, Action::Run, {}},
        {"unknown", {"--services", "http://127.0.0.1:1/", "--bogus"}, Action::Refuse, "--bogus"},
        {"unknownWithValue", {"--bogus=1"}, Action::Refuse, "--bogus"},
        {"singleDash", {"-x"}, Action::Refuse, "-x"},
        {"firstOfTwoNamed", {"--first", "--second"}, Action::Refuse, "--first"},
        {"missingValue", {"--services"}, Action::Refuse, "--services"},
        {"switchWithValue", {"--no-multitasking=1"}, Action::Refuse, "--no-multitasking"},
        {"misspelt", {"--service=http://127.0.0.1:1/"}, Action::Refuse, "--service"},
    };
    for (const Case &c : cases) {
        // The program name is prepended so that check sees the whole argument list, name first.
        const ProgramOptions::Outcome outcome = ProgramOptions::check(QStringList{"korvane"} + c.arguments);
        EXPECT_EQ(outcome.action, c.action) << c.name;
        if (c.action == Action::Refuse) {
            EXPECT_TRUE(outcome.message.contains("'" + c.named + "'")) << c.name << ": "
                                                                       << outcome.message.toStdString();
        }
    }
}

// Before QApplication is made, Qt's own options are still among the arguments: they and their
// values are passed over, and what is neither Korvane's nor Qt's is refused as afterwards.
TEST(ProgramOptions, CheckBeforeQtPassesOverQtsOptions)
{
    using Action = ProgramOptions::Action;
    using QtOptions = ProgramOptions::QtOptions;
    // QtOptions::Present describes the arguments before QApplication has removed Qt's options, and
    // Taken describes them afterwards.
    struct Case {
        const char *name;
        QtOptions qt;
        QStringList arguments; // after the program's name
        Action action;
        QString named; // Refuse: the option the message names
    };
    // Qt's options appear in one- and two-dash forms, with joined and separate values. Here
    // --bogus is consumed as the value of -qwindowtitle and s1 as the value of --session, so
    // neither is refused.
    const QStringList qts = {"-platform", "offscreen", "--platformtheme", "gtk3", "-style=Fusion", "-style", "Fusion",
                             "-stylesheet", "a.qss", "-reverse", "--widgetcount", "-display", ":0", "-qwindowtitle",
                             "--bogus", "--session", "s1", "-qmljsdebugger=port:1"};
    // A Qt option that needs a value is refused when it comes last. -platform=offscreen is refused
    // because Qt takes -platform only with a separate value.
    const QList<Case> cases = {
        {"qtsAndKorvanes", QtOptions::Present, qts + QStringList{"--services", "http://127.0.0.1:1/"}, Action::Run, {}},
        {"unknownAfterQts", QtOptions::Present, qts + QStringList{"--no-such-option"}, Action::Refuse,
         "--no-such-option"},
        {"unknownSingleDash", QtOptions::Present, {"-x"}, Action::Refuse, "-x"},
        {"qtsValueMissing", QtOptions::Present, {"--services=http://127.0.0.1:1/", "-platform"}, Action::Refuse,
         "-platform"},
        {"qtOptionInAFormQtDoesNotTake", QtOptions::Present, {"-platform=offscreen"}, Action::Refuse, "-platform"},
        {"helpStillWins", QtOptions::Present, {"--no-such-option", "-platform", "xcb", "--help"}, Action::Help, {}},
        {"versionStillWins", QtOptions::Present, {"-reverse", "--no-such-option", "--version"}, Action::Version, {}},
        // Afterwards, a Qt option still there is one Qt did not take.
        {"leftByQt", QtOptions::Taken, {"-platform", "offscreen"}, Action::Refuse, "-platform"},
    };
    for (const Case &c : cases) {
        const ProgramOptions::Outcome outcome = ProgramOptions::check(QStringList{"korvane"} + c.arguments, c.qt);
        EXPECT_EQ(outcome.action, c.action) << c.name;
        if (c.action == Action::Refuse) {
            EXPECT_TRUE(outcome.message.contains("'" + c.named + "'")) << c.name << ": "
                                                                       << outcome.message.toStdString();
        }
    }
}

// Each option, including the link scheme kvkorvane:, is searched for as a plain substring of the
// usage text.
TEST(ProgramOptions, UsageListsEveryOption)
{
    const QString usage = ProgramOptions::usage("korvane");
    for (const QString &option : kEveryOption)
        EXPECT_TRUE(usage.contains(option)) << option.toStdString();
}

// The built program, run in folders of its own.
class ProgramRun : public ::testing::Test
{
protected:
    // Seven folders are made. runtime is limited to owner read, write and execute, the mode the
    // XDG base directory rules require of XDG_RUNTIME_DIR.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (const char *folder : {"data", "cache", "home", "config", "share", "xdgcache", "runtime"})
            ASSERT_TRUE(QDir(root.path()).mkpath(folder));
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Starts from the test's own environment and overrides only the folder variables, so every
        // place the program could write lies under root.
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KORVANE_DATA_DIR", path("data"));
        environment.insert("KORVANE_CACHE_DIR", path("cache"));
        environment.insert("HOME", path("home"));
        environment.insert("XDG_CONFIG_HOME", path("config"));
        environment.insert("XDG_DATA_HOME", path("share"));
        environment.insert("XDG_CACHE_HOME", path("xdgcache"));
        environment.insert("XDG_RUNTIME_DIR", path("runtime"));
    }

    QString path(const QString &folder) const { return QDir(root.path()).filePath(folder); }

    // The files and folders under one of the folders.
    QStringList entriesOf(const QString &folder) const
    {
        QStringList found;
        // The listing is recursive and includes hidden and system entries, so even a dot file or
        // an empty subfolder is reported.
        QDirIterator it(path(folder), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(it.next());
        return found;
    }

    // runtime is left out because the SingleInstance socket of the help test lives there.
    void expectUserFoldersEmpty() const
    {
        for (const char *folder : {"data", "cache", "home", "config", "share", "xdgcache"})
            EXPECT_EQ(entriesOf(folder), QStringList()) << folder;
    }

    struct Result {
        int exitCode = -1;
        QString out, err;
    };

    Result run(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(KORVANE_PROGRAM), arguments);
        // Polls the process state with spinUntil. A child still running after the wait is killed
        // and reaped so that it cannot outlive the test.
        const bool ended = spinUntil([&] { return process.state() == QProcess::NotRunning; });
        EXPECT_TRUE(ended) << "korvane " << arguments.join(' ').toStdString() << " is still running";
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        EXPECT_NE(process.error(), QProcess::FailedToStart) << process.errorString().toStdString();
        Result result;
        // A crash or a kill gives -1 instead of whatever exitCode() holds, so it can never pass as
        // 0 or 2.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        result.err = QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }

    // QTemporaryDir removes the folder and its contents when the fixture is destroyed.
    QTemporaryDir root;
    QProcessEnvironment environment;
};

TEST_F(ProgramRun, HelpPrintsEveryOptionAndEndsBeforeAnythingElse)
{
    // A Korvane of the same data folder already runs: --help must not hand it anything.
    const QByteArray savedData = qgetenv("KORVANE_DATA_DIR");
    qputenv("KORVANE_DATA_DIR", path("data").toUtf8());
    const QString key = platform::SingleInstance::defaultKey();
    qputenv("KORVANE_DATA_DIR", savedData);
    // Plays the running Korvane. It claims the primary role on a socket in the runtime folder and
    // records each activation and URL that a later start hands it.
    platform::SingleInstance running(QDir(path("runtime")).filePath("korvane"), key);
    ASSERT_EQ(running.start(), platform::SingleInstance::Role::Primary);
    int activations = 0;
    QList<QUrl> urls;
    QObject::connect(&running, &platform::SingleInstance::activationRequested, [&] { ++activations; });
    QObject::connect(&running, &platform::SingleInstance::urlReceived, [&](const QUrl &url) { urls.append(url); });

    // Nor does it need a display: the program answers before its window system starts.
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // Three forms are run: --help alone; -h before a link, which must not be handed over; and
    // --help after Qt options, Korvane's own options and an unknown option, where help still wins.
    for (const QStringList &arguments : {QStringList{"--help"}, QStringList{"-h", "kvkorvane://open?flight=BAW12"},
                                         QStringList{"-platform", "offscreen", "--services", "http://127.0.0.1:1/",
                                                     "--bogus", "--help"}}) {
        const Result result = run(arguments);
        EXPECT_EQ(result.exitCode, 0) << arguments.join(' ').toStdString() << "\n" << result.err.toStdString();
        EXPECT_TRUE(result.out.startsWith("Usage: korvane")) << result.out.toStdString();
        for (const QString &option : kEveryOption)
            EXPECT_TRUE(result.out.contains(option)) << option.toStdString();
    }
    expectUserFoldersEmpty();

    // A start without --help hands its link over; by the time it has arrived, a hand-over from
    // the runs above would have arrived too.
    const QUrl link("kvkorvane://open?flight=CTRL1");
    // This start has to get past the window system, so offscreen replaces xcb.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    EXPECT_EQ(run({link.toString()}).exitCode, 0);
    KORVANE_TRY_VERIFY(!urls.isEmpty());
    // Exactly one link and one activation arrive, so none of them came from the three help runs.
    EXPECT_EQ(urls, QList<QUrl>{link});
    EXPECT_EQ(activations, 1);
}

TEST_F(ProgramRun, VersionPrintsTheVersion)
{
    // The output must be exactly one line built from KORVANE_VERSION, and nothing may be written
    // to the folders.
    const Result result = run({"--version"});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, QStringLiteral("Korvane %1\n").arg(KORVANE_VERSION));
    expectUserFoldersEmpty();
}

TEST_F(ProgramRun, RefusesWhatItDoesNotKnowButKeepsQtsOptions)
{
    struct Case {
        QStringList arguments;
        QString named;
    };
    // With a display (offscreen) and with none at all (no platform chosen, no X11 or Wayland
    // display): an option that is neither Korvane's nor Qt's is refused before the window
    // system is needed.
    const QProcessEnvironment withDisplay = [this] {
        QProcessEnvironment env = environment;
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }();
    // XDG_SESSION_TYPE is removed as well, so nothing in the environment names a window system.
    const QProcessEnvironment withoutDisplay = [this] {
        QProcessEnvironment env = environment;
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
            env.remove(name);
        return env;
    }();
    // platform is the value given to -platform in each run: offscreen where a display is emulated,
    // and xcb where no display exists and reaching the window system would fail.
    const struct {
        const char *name;
        QProcessEnvironment env;
        QString platform;
    } runs[] = {{"with a display", withDisplay, "offscreen"}, {"without a display", withoutDisplay, "xcb"}};
    for (const auto &r : runs) {
        SCOPED_TRACE(r.name);
        // run() reads the fixture's environment, so it is replaced for each run.
        environment = r.env;
        // Qt's options, a link, Korvane's own options and Chromium's after the separator all come
        // before the one refused, which the message alone names.
        const QStringList accepted = {"-platform", r.platform, "-style", "Fusion", "-reverse",
                                      "kvkorvane://open?flight=BAW12", "--services=http://127.0.0.1:1/",
                                      "--device-size", "tablet", "--no-multitasking"};
        // --maps-key is refused because its value is missing, and --multitasking=no because that
        // switch takes no value.
        const QList<Case> cases = {
            {{"--no-such-option"}, "--no-such-option"},
            {accepted + QStringList{"--bogus-option", "--webEngineArgs", "--disable-gpu"}, "--bogus-option"},
            {accepted + QStringList{"--maps-key"}, "--maps-key"},
            {accepted + QStringList{"--multitasking=no"}, "--multitasking"},
        };
        for (const Case &c : cases) {
            const Result result = run(c.arguments);
            // Exit code 2 marks a refusal, apart from the 0 of help and version.
            EXPECT_EQ(result.exitCode, 2) << c.named.toStdString() << "\n" << result.err.toStdString();
            EXPECT_TRUE(result.err.contains("'" + c.named + "'")) << result.err.toStdString();
            EXPECT_TRUE(result.err.contains("--help")) << result.err.toStdString();
            // None of the accepted arguments, and not the word display, may appear in the message.
            // This shows it names only the refused option and did not come from a failed
            // window-system start.
            for (const char *other : {"-platform", "-style", "-reverse", "kvkorvane", "--services", "--device-size",
                                      "--disable-gpu", "display"})
                EXPECT_FALSE(result.err.contains(other)) << other << " in " << result.err.toStdString();
            EXPECT_EQ(result.out, QString());
        }
    }
    expectUserFoldersEmpty();
}

} // namespace
