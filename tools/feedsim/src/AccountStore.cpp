/*
 * Answers the simulator's account form requests from memory, under one mutex. Each request reads
 * its action, e-mail and password fields and lower-cases the address, so lookups ignore case. It
 * then checks the fields in a fixed order, and the first failure decides the answer. Every answer
 * is a status plus a JSON body holding one message. Reset requests are counted per address: in the
 * account when one exists, in a separate table otherwise, and resetRequests reads both.
 */
#include "tools/feedsim/src/AccountStore.h"

#include "tools/feedsim/src/Render.h"

#include <algorithm>
#include <cctype>

namespace feedsim {

namespace {

std::string lowerCased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The first matching key wins; a missing field reads as empty, the same as a field sent blank.
std::string field(const Params &form, std::string_view key)
{
    for (const auto &[k, v] : form)
        if (k == key)
            return v;
    return {};
}

// Something, an "@", something, a dot somewhere after it; no white space.
bool looksLikeAddress(const std::string &email)
{
    const auto at = email.find('@');
    if (at == std::string::npos || at == 0 || email.size() > 254)
        return false;
    const auto dot = email.find('.', at + 2);
    if (dot == std::string::npos || dot + 1 >= email.size())
        return false;
    return std::none_of(email.begin(), email.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

AccountStore::Reply answer(int status, const char *text)
{
    std::string body = "{\"response\":";
    appendJsonString(body, text);
    body += '}';
    return {status, std::move(body)};
}

} // namespace

AccountStore::Reply AccountStore::handle(const Params &form)
{
    const std::string action = field(form, "action");
    const std::string email = lowerCased(field(form, "email"));
    const std::string password = field(form, "password");
    std::lock_guard lock(m_mutex);
    if (action == "create") {
        if (email.empty() || password.empty())
            return answer(400, "Please enter an email address and a password.");
        if (!looksLikeAddress(email))
            return answer(400, "Please enter a valid email address.");
        if (password.size() < 6)
            return answer(400, "Your password must be at least 6 characters long.");
        if (m_accounts.count(email))
            return answer(409, "An account with this email address already exists.");
        // A new account starts with zero resets. Requests made for this address before it existed
        // stay in the unknown table, and resetRequests then reads only the account's own count.
        m_accounts[email] = Account{password, 0};
        return answer(201, "Account created.");
    }
    if (action == "login") {
        if (email.empty() || password.empty())
            return answer(400, "Please enter your email address and password.");
        const auto it = m_accounts.find(email);
        if (it == m_accounts.end() || it->second.password != password)
            return answer(401, "The email address or password is incorrect.");
        return answer(200, "Logged in.");
    }
    if (action == "request_reset") {
        if (email.empty())
            return answer(400, "Please enter your email address.");
        const auto it = m_accounts.find(email);
        if (it != m_accounts.end())
            ++it->second.resets;
        else
            ++m_unknownResets[email];
        return answer(200, "If an account uses this address, instructions are on their way.");
    }
    return answer(400, "Unknown action.");
}

void AccountStore::clear()
{
    std::lock_guard lock(m_mutex);
    m_accounts.clear();
    m_unknownResets.clear();
}

bool AccountStore::hasAccount(const std::string &email) const
{
    std::lock_guard lock(m_mutex);
    return m_accounts.count(lowerCased(email)) > 0;
}

int AccountStore::resetRequests(const std::string &email) const
{
    std::lock_guard lock(m_mutex);
    // The key is lower-cased as in handle, so any capitalization of a stored address finds it.
    const std::string key = lowerCased(email);
    if (const auto it = m_accounts.find(key); it != m_accounts.end())
        return it->second.resets;
    const auto it = m_unknownResets.find(key);
    return it == m_unknownResets.end() ? 0 : it->second;
}

} // namespace feedsim
