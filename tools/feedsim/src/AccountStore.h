#pragma once

#include "tools/feedsim/src/Faults.h"

#include <map>
#include <mutex>
#include <string>

namespace feedsim {

// The account service of the simulator: accounts in memory, found by the lower-cased e-mail
// address. One form request ("action" create, login or request_reset with "email" and
// "password") gives an HTTP status and a JSON body {"response": text}:
//   create         201 made; 400 a field missing or an address that is not one; 409 taken
//   login          200 signed in; 400 a field missing; 401 unknown address or wrong password
//   request_reset  200 whether or not the address is known (the service never tells); 400
//                  without an address
//   anything else  400
// Passwords are kept only here and never written anywhere. Thread-safe.
class AccountStore {
public:
    struct Reply {
        int status = 400;
        std::string body;
    };

    Reply handle(const Params &form);
    void clear();

    // For tests: the account exists; how many resets were asked for this address.
    bool hasAccount(const std::string &email) const;
    int resetRequests(const std::string &email) const;

private:
    struct Account {
        std::string password;
        int resets = 0;
    };
    mutable std::mutex m_mutex;
    std::map<std::string, Account> m_accounts;
    std::map<std::string, int> m_unknownResets;
};

} // namespace feedsim
