#include "tests/foundation_http/HttpTestServers.h"

#include <QHostAddress>

#include <chrono>

namespace korvane::test {

LoopbackHttpServer::LoopbackHttpServer()
{
    // One request per connection: a kept-alive connection would hold a worker (and stop()) for
    // the server's keep-alive time-out of several seconds.
    m_server.set_keep_alive_max_count(1);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    m_server.stop();
    if (m_thread.joinable())
        m_thread.join();
}

bool LoopbackHttpServer::start()
{
    m_port = m_server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        return false;
    // The socket listens from here on; connections wait in the backlog until the loop runs.
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // stop() only ends a loop that runs, so wait for it (a few milliseconds at most).
    for (int i = 0; i < 2000 && !m_server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return m_server.is_running();
}

QString LoopbackHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
}

RawHttpServer::RawHttpServer(Behaviour behaviour, QByteArray reply)
    : m_behaviour(behaviour)
    , m_reply(std::move(reply))
{
    connect(&m_server, &QTcpServer::newConnection, this, &RawHttpServer::onConnection);
}

bool RawHttpServer::start()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

int RawHttpServer::port() const
{
    return m_server.serverPort();
}

QString RawHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(port());
}

void RawHttpServer::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_connections;
        socket->setParent(this);
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            received->append(socket->readAll());
            if (!received->contains("\r\n\r\n"))
                return;
            switch (m_behaviour) {
            case Behaviour::ReplyThenClose:
                socket->write(m_reply);
                socket->flush();
                socket->disconnectFromHost();
                break;
            case Behaviour::CloseAtOnce:
                socket->disconnectFromHost();
                break;
            case Behaviour::Silent:
                break;
            }
        });
    }
}

int unusedLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace korvane::test
