#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <httplib.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace korvane::test {

// A cpp-httplib server on a free loopback port, serving on its own thread for the life of the
// object. Routes are added before start().
class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();

    httplib::Server &server() { return m_server; }
    // Binds and starts serving; false when no port could be bound.
    bool start();
    int port() const { return m_port; }
    QString baseUrl() const; // "http://127.0.0.1:<port>/"

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = -1;
};

// A raw TCP server on the main thread for replies that no well-behaved HTTP server sends. For
// each connection it waits for the end of the request head, then acts as told.
class RawHttpServer : public QObject {
public:
    enum class Behaviour {
        ReplyThenClose, // writes `reply` and closes the connection
        CloseAtOnce,    // closes without writing anything
        Silent,         // keeps the connection open and never answers
    };

    RawHttpServer(Behaviour behaviour, QByteArray reply = {});
    bool start();
    int port() const;
    QString baseUrl() const;
    int connections() const { return m_connections; }

private:
    void onConnection();

    Behaviour m_behaviour;
    QByteArray m_reply;
    QTcpServer m_server;
    int m_connections = 0;
};

// A loopback port on which nothing listens (bound once, then released).
int unusedLoopbackPort();

} // namespace korvane::test
