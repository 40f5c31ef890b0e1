#include "tools/feedsim/src/CommandLine.h"

#include "tools/feedsim/src/Params.h"

namespace feedsim {

std::string usageText()
{
    return "usage: feedsim [options]\n"
           "  --port N             TCP port on loopback (default 8787; 0 picks a free port)\n"
           "  --host ADDRESS       127.0.0.1 (default), ::1 or localhost\n"
           "  --seed N             world seed (default 1)\n"
           "  --aircraft N         about N aircraft airborne at once (default 5000)\n"
           "  --clock MODE         real (default), frozen:UNIX, scaled:FACTOR or scaled:FACTOR@UNIX\n"
           "  --clock-offset S     run the server clock S seconds ahead (negative: behind)\n"
           "  --airports FILE      airport list {\"airports\": [[name, city, country, IATA, ICAO, lat, lon], ...]}\n"
           "  --fault SPEC         ENDPOINT:key=value[,key=value...]; ENDPOINT is planeUpdateFAA, timesync,\n"
           "                       planeFlightPath or all; keys delay_ms, status, truncate, nonjson, badrows,\n"
           "                       empty, emptyarray, close (flags take 0 or 1), count; may be repeated\n"
           "  --tick-ms N          how often the world looks at the clock (default 200)\n"
           "  --quiet              do not log requests to stderr\n"
           "  --help               this text\n"
           "Control endpoint: POST /__feedsim/faults?endpoint=NAME&KEY=VALUE... (replaces that endpoint's\n"
           "switches), POST /__feedsim/reset, GET /__feedsim/faults, /__feedsim/status, /__feedsim/requests.\n"
           "POSTs need a Content-Length, e.g. curl -d '' 'http://127.0.0.1:8787/__feedsim/faults?endpoint=all&status=503'\n";
}

bool parseCommandLine(const std::vector<std::string> &args, ServerOptions &options, bool &help, std::string &error)
{
    help = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        const size_t eq = name.find('=');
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
        static constexpr const char *kWithValue[] = {"--port",     "--host",         "--seed",     "--aircraft",
                                                     "--clock",    "--clock-offset", "--airports", "--fault",
                                                     "--tick-ms"};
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
            value = args[++i];
        }
        std::int64_t n = 0;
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
            options.seed = std::uint64_t(n);
        } else if (name == "--aircraft") {
            if (!parseInteger(value, n) || n < 1 || n > 200000) {
                error = "--aircraft must be a whole number from 1 to 200000";
                return false;
            }
            options.aircraft = int(n);
        } else if (name == "--clock") {
            if (!parseClock(value, options.clock, error))
                return false;
        } else if (name == "--clock-offset") {
            if (!parseInteger(value, n) || n < -315360000 || n > 315360000) {
                error = "--clock-offset must be a whole number of seconds (within ten years)";
                return false;
            }
            options.clockOffsetSeconds = n;
        } else if (name == "--airports") {
            if (value.empty()) {
                error = "--airports needs a file name";
                return false;
            }
            options.airportsPath = value;
        } else if (name == "--fault") {
            std::vector<Endpoint> endpoints;
            FaultSpec spec;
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
        }
    }
    return true;
}

} // namespace feedsim
