/*
 * Turns the feedsim command line into ServerOptions and produces the usage text. parseCommandLine
 * walks the arguments once. It splits "--name=value" forms, checks each name against the options
 * that take a value, and validates the value's range. Clocks go to parseClock and fault specs to
 * parseFaultOption, and the first problem stops the walk with a message. usageText builds its
 * ENDPOINT list from endpointNamesText, so the help follows the endpoint table.
 */
#include "tools/feedsim/src/CommandLine.h"

#include "tools/feedsim/src/Params.h"

namespace feedsim {

std::string usageText()
{
    // The endpoint list is wrapped to the width of the other lines.
    std::string endpoints;
    // The list starts under the description column. Each word is appended with a leading space, so
    // wrapped lines begin with that space too.
    std::string line = "                       ENDPOINT is";
    std::string names = endpointNamesText();
    size_t start = 0;
    // Splits at single spaces, so each word keeps its trailing comma ("planeUpdateFAA,") and the
    // tail comes as "root", "or", "all". start jumps past the space; after the last word it lands
    // beyond the end, which ends the loop.
    while (start < names.size()) {
        size_t space = names.find(' ', start);
        if (space == std::string::npos)
            space = names.size();
        const std::string word = names.substr(start, space - start);
        // A word moves to a new line when the current line plus one space plus the word would pass
        // 100 characters. The word is still appended whole, however long it is.
        if (line.size() + 1 + word.size() > 100) {
            endpoints += line + "\n";
            line = "                      ";
        }
        line += ' ' + word;
        start = space + 1;
    }
    // The semicolon closes the sentence "ENDPOINT is ... or all;" before the fixed line of keys
    // that follows.
    endpoints += line + ";\n";
    return "usage: feedsim [options]\n"
           "  --port N             TCP port on loopback (default 8787; 0 picks a free port)\n"
           "  --host ADDRESS       127.0.0.1 (default), ::1 or localhost\n"
           "  --seed N             world seed (default 1)\n"
           "  --aircraft N         about N aircraft airborne at once (default 5000)\n"
           "  --clock MODE         real (default), frozen:UNIX, scaled:FACTOR or scaled:FACTOR@UNIX\n"
           "  --clock-offset S     run the server clock S seconds ahead (negative: behind)\n"
           "  --airports FILE      airport list {\"airports\": [[name, city, country, IATA, ICAO, lat, lon], ...]}\n"
           "  --fault SPEC         ENDPOINT:key=value[,key=value...], may be repeated;\n"
           + endpoints +
           "                       keys delay_ms, status, truncate, nonjson, badrows, empty, emptyarray,\n"
           "                       close, antimeridian (flags take 0 or 1), count\n"
           "  --tick-ms N          how often the world looks at the clock (default 200)\n"
           "  --push-match-ms N    how often push alerts are matched against the world (default 5000;\n"
           "                       0: only on POST /__feedsim/push/match)\n"
           "  --message-number N   the number of the maker's message page (default 1)\n"
           "  --quiet              do not log requests to stderr\n"
           "  --help               this text\n"
           "Push alert service (form POSTs, answers \"1\" or \"0\"): /APNS/apns_new_device.php,\n"
           "/APNS/apns_change_device.php, /APNS/apns_new_alert.php, /APNS/apns_edit_alert.php,\n"
           "/APNS/remove_user_alert.php; the list /APNS/get_user_alerts.php (devicetoken) answers JSON.\n"
           "Push relay: GET /__feedsim/push/poll?token=TOKEN[&wait=S] waits up to S seconds (25 at most\n"
           "and by default) and answers a JSON array of that device's payloads; POST /__feedsim/push/inject with\n"
           "{\"token\": TOKEN, \"payload\": {...}} queues one; POST /__feedsim/push/match matches at once.\n"
           "Volcanic ash: GET /APPAPI/vaa.php answers the advisory areas ({id: [{lat, lon}, ...]}); the fault\n"
           "flag antimeridian adds an area across 180 degrees, badrows adds points and areas that do not fit.\n"
           "Charts: GET /charts/catalogue.php answers the chart catalogue; the tiles are\n"
           "/charts/tiles/CHART/Z/X/Y.png (256-pixel PNGs, 404 outside the chart's bounds and zoom range).\n"
           "Accounts: POST /auth/api/v1.php with action=create|login|request_reset, email, password;\n"
           "accounts live in memory (the form bodies are never logged). Maker message: GET\n"
           "/appmsg/KV3Msg.asp answers <---N,ADDRESS--->, ADDRESS being /appmsg/message.html?n=N; POST\n"
           "/__feedsim/message?number=N sets N. GET / answers the web host's root page.\n"
           "Control endpoint: POST /__feedsim/faults?endpoint=NAME&KEY=VALUE... (replaces that endpoint's\n"
           "switches), POST /__feedsim/reset (also forgets devices, alerts and payloads), GET\n"
           "/__feedsim/faults, /__feedsim/status, /__feedsim/requests.\n"
           "POSTs need a Content-Length, e.g. curl -d '' 'http://127.0.0.1:8787/__feedsim/faults?endpoint=all&status=503'\n";
}

// Values are written into options as they are read, so after a failure options may already hold
// the earlier ones. A repeated option overwrites, except --fault, which appends. --help only sets
// help and does not stop the walk, so a later bad option still fails.
bool parseCommandLine(const std::vector<std::string> &args, ServerOptions &options, bool &help, std::string &error)
{
    help = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        const size_t eq = name.find('=');
        // Only arguments beginning with "--" are split, at the first '='. "--port=8787" gives name
        // "--port" and value "8787", while "-h=1" stays whole and is reported unknown. For --help
        // and --quiet, anything after '=' is dropped.
        if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        if (name == "--help" || name == "-h") {
            help = true;
            continue;
        }
        if (name == "--quiet") {
            options.logToStderr = false;
            continue;
        }
        // Every option other than --help, -h and --quiet must be one of these, and each takes
        // exactly one value.
        static constexpr const char *kWithValue[] = {"--port",     "--host",         "--seed",     "--aircraft",
                                                     "--clock",    "--clock-offset", "--airports", "--fault",
                                                     "--tick-ms",  "--push-match-ms", "--message-number"};
        bool known = false;
        for (const char *k : kWithValue)
            known = known || name == k;
        if (!known) {
            error = "unknown option " + name;
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return false;
            }
            // The next argument is consumed even when it looks like an option, so "--port --seed"
            // takes "--seed" as the port and fails its number check.
            value = args[++i];
        }
        std::int64_t n = 0;
        // 0 passes here; the usage text gives it as picking a free port.
        if (name == "--port") {
            if (!parseInteger(value, n) || n < 0 || n > 65535) {
                error = "--port must be a port number from 0 to 65535";
                return false;
            }
            options.port = int(n);
        } else if (name == "--host") {
            if (value != "127.0.0.1" && value != "::1" && value != "localhost") {
                error = "--host must be a loopback address (127.0.0.1, ::1 or localhost)";
                return false;
            }
            options.host = value;
        } else if (name == "--seed") {
            if (!parseInteger(value, n) || n < 0) {
                error = "--seed must be a whole number, not negative";
                return false;
            }
            // The value was checked not to be negative, so converting it to unsigned keeps it
            // unchanged.
            options.seed = std::uint64_t(n);
        } else if (name == "--aircraft") {
            if (!parseInteger(value, n) || n < 1 || n > 200000) {
                error = "--aircraft must be a whole number from 1 to 200000";
                return false;
            }
            options.aircraft = int(n);
        } else if (name == "--clock") {
            // parseClock writes its own message into error.
            if (!parseClock(value, options.clock, error))
                return false;
        } else if (name == "--clock-offset") {
            // 315360000 seconds is 10 × 365 × 86400, ten years of 365 days, allowed in either
            // direction.
            if (!parseInteger(value, n) || n < -315360000 || n > 315360000) {
                error = "--clock-offset must be a whole number of seconds (within ten years)";
                return false;
            }
            options.clockOffsetSeconds = n;
        } else if (name == "--airports") {
            // Only emptiness is checked here; the file itself is read when the server prepares its
            // world.
            if (value.empty()) {
                error = "--airports needs a file name";
                return false;
            }
            options.airportsPath = value;
        } else if (name == "--fault") {
            std::vector<Endpoint> endpoints;
            FaultSpec spec;
            // "all" expands to every endpoint, each receiving a copy of the same spec. Entries
            // keep command-line order, and the server applies them in that order, so a later
            // --fault for the same endpoint wins.
            if (!parseFaultOption(value, endpoints, spec, error))
                return false;
            for (Endpoint e : endpoints)
                options.faults.emplace_back(e, spec);
        } else if (name == "--tick-ms") {
            if (!parseInteger(value, n) || n < 10 || n > 60000) {
                error = "--tick-ms must be from 10 to 60000";
                return false;
            }
            options.tickMs = int(n);
        } else if (name == "--push-match-ms") {
            if (!parseInteger(value, n) || n < 0 || n > 3600000) {
                error = "--push-match-ms must be from 0 to 3600000";
                return false;
            }
            options.pushMatchMs = int(n);
        } else if (name == "--message-number") {
            if (!parseInteger(value, n) || n < 0 || n > 1000000000) {
                error = "--message-number must be from 0 to 1000000000";
                return false;
            }
            options.messageNumber = int(n);
        }
    }
    return true;
}

} // namespace feedsim
