/*
 * Shared helpers for the alert-service tests: the endpoint paths, three fixed device tokens,
 * builders of well-formed forms, and a fixture that starts a frozen simulator for each test. Tests
 * build a Form, edit it if needed and post it through send. send checks that a response came and
 * that its status is 200, so the caller compares only the body.
 */
#pragma once

#include "tests/feedsim/FeedSimTestSupport.h"

#include <map>
#include <memory>
#include <string>

namespace feedsim::test {

inline const std::string kNewDevice = "/APNS/apns_new_device.php";
inline const std::string kChangeDevice = "/APNS/apns_change_device.php";
inline const std::string kNewAlert = "/APNS/apns_new_alert.php";
inline const std::string kEditAlert = "/APNS/apns_edit_alert.php";
inline const std::string kRemoveAlert = "/APNS/remove_user_alert.php";
inline const std::string kListAlerts = "/APNS/get_user_alerts.php";

// Tests register kOwner and kStranger themselves. kUnregistered is never registered, so it stands
// for an unknown device.
inline const std::string kOwner = deviceToken(1);
inline const std::string kStranger = deviceToken(2);
inline const std::string kUnregistered = deviceToken(3);

// A form as the application sends it; the fields go in no fixed order, so a map will do.
using Form = std::map<std::string, std::string>;

// The conversion to httplib::Params, a multimap, lets a test add a second value under a key
// already present.
inline httplib::Params formParams(const Form &form) { return {form.begin(), form.end()}; }

inline Form anywhereAlert(const std::string &type, const std::string &value, const std::string &token)
{
    // Bounds of ±180 cover every position and are written with six decimals, as the list reports
    // them.
    return {{"alerttype", type},       {"maxlat", "180.000000"},  {"maxlon", "180.000000"}, {"minlat", "-180.000000"},
            {"minlon", "-180.000000"}, {"alertdata", value},      {"token", token}};
}

inline Form registration(const std::string &token)
{
    return {{"cmd", "reg"}, {"token", token}, {"name", "org.korvane.app"}, {"appversion", "3.4.0"}, {"deviceversion", "12"}};
}

// A frozen world with the alert service and the push relay; alerts are matched only when a
// test asks.
class AlertServiceFixture : public ::testing::Test {
protected:
    // Virtual so a derived fixture can change the options; SetUp reads them before it starts the
    // server.
    virtual ServerOptions options() const
    {
        ServerOptions o = frozenOptions(7, 300);
        o.pushMatchMs = 0;
        return o;
    }

    void SetUp() override
    {
        server = std::make_unique<FeedSimServer>(options());
        ASSERT_TRUE(server->start()) << server->errorString();
        client = clientOf(*server);
    }

    // With no response this returns an empty string, which matches none of "1", "0" or a JSON
    // list, so the calling check still fails.
    std::string send(const std::string &path, const Form &form)
    {
        auto res = client->Post(path, formParams(form));
        EXPECT_TRUE(res) << path;
        if (!res)
            return {};
        EXPECT_EQ(res->status, 200) << path;
        return res->body;
    }

    std::string registerDevice(const std::string &token) { return send(kNewDevice, registration(token)); }

    std::string list(const std::string &token) { return send(kListAlerts, {{"devicetoken", token}}); }

    // The payloads a poll hands out (waiting up to waitSeconds for the first).
    QJsonArray poll(const std::string &token, int waitSeconds = 0)
    {
        // The token is put into the query unescaped.
        auto res = client->Get("/__feedsim/push/poll?token=" + token + "&wait=" + std::to_string(waitSeconds));
        EXPECT_TRUE(res);
        if (!res)
            return {};
        EXPECT_EQ(res->status, 200) << res->body;
        const QJsonDocument doc = parseJson(res->body);
        EXPECT_TRUE(doc.isArray()) << res->body;
        return doc.array();
    }

    int inject(const std::string &body)
    {
        auto res = client->Post("/__feedsim/push/inject", body, "application/json");
        // A status of 0 stands for no response at all.
        return res ? res->status : 0;
    }

    std::unique_ptr<FeedSimServer> server;
    std::unique_ptr<httplib::Client> client;
};

} // namespace feedsim::test
