/*
 * Plays back canned HTTP answers to code under test and keeps a record of what was asked. A
 * connection goes from accept to read, which gathers bytes per socket until the blank line after
 * the headers, then records and announces the request and passes the path's response to respond.
 * The routes and the request log are shared by the connections without locking, so they belong to
 * the thread whose event loop runs the server.
 */
#pragma once

#include <map>
#include <optional>

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

namespace orvane::app::test {

// A small HTTP/1.1 server on 127.0.0.1 with a port of the system's choice. Each path answers with
// a scripted response; requests are recorded. Runs on the test's event loop.
class LocalHttpServer : public QObject {
    Q_OBJECT

  public:
    struct Response {
        enum class Behaviour {
            complete,        // headers and body, then close
            silent,          // reads the request and never answers
            dropMidBody,     // announces the whole body, sends half, then drops the connection
            unannouncedBody, // no Content-Length; the body ends when the connection closes
        };
        // route() uses m_routes[path], which builds an empty Response before assigning to it, so
        // the type must be default-constructible.
        Response() = default;
        Response(int statusCode, QByteArray bytes = {},
                 QList<std::pair<QByteArray, QByteArray>> extraHeaders = {},
                 std::optional<qint64> announced = std::nullopt,
                 Behaviour how = Behaviour::complete)
            : status(statusCode), body(std::move(bytes)), headers(std::move(extraHeaders)),
              announcedLength(announced), behaviour(how)
        {
        }

        int status = 200;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
        std::optional<qint64> announcedLength; // overrides Content-Length
        Behaviour behaviour = Behaviour::complete;
    };

    struct Request {
        QByteArray method;
        QByteArray path;
        QUrlQuery query;
        std::map<QByteArray, QByteArray> headers; // names in lower case
    };

    LocalHttpServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::accept);
        // Port 0 lets the system pick a free port. The result of listen is not kept here:
        // isListening() tells whether it worked, and port() is 0 when it did not.
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    // "127.0.0.1:<port>", as a host name with its port.
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
    QString url(const QByteArray& path) const
    {
        return QStringLiteral("http://") + host() + QString::fromLatin1(path);
    }

    // Paths are compared without their query, so the route "/a" also answers "/a?x=1". A second
    // call for the same path replaces the first response.
    void route(const QByteArray& path, Response response) { m_routes[path] = std::move(response); }
    const QList<Request>& requests() const { return m_requests; }
    int requestCount(const QByteArray& path) const
    {
        int count = 0;
        for (const Request& request : m_requests) {
            count += request.path == path ? 1 : 0;
        }
        return count;
    }

  signals:
    // Emitted once the request is in requests() and before its route is looked up, so a directly
    // connected slot can still choose the answer.
    void requestReceived(const QByteArray& path);

  private:
    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        }
    }

    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        // This ends the life of the buffer reference; lines holds its own data and stays valid.
        m_buffers.erase(socket);
        // trimmed() takes off the '\r' that splitting at '\n' leaves, and value() yields an empty
        // item when the request line has too few parts.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        Request request;
        request.method = requestLine.value(0);
        const QByteArray target = requestLine.value(1);
        const qsizetype question = target.indexOf('?');
        request.path = question < 0 ? target : target.left(question);
        if (question >= 0) {
            request.query = QUrlQuery(QString::fromLatin1(target.mid(question + 1)));
        }
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0) {
                request.headers[lines[i].left(colon).trimmed().toLower()] =
                    lines[i].mid(colon + 1).trimmed();
            }
        }
        m_requests.append(request);
        emit requestReceived(request.path);
        const auto found = m_routes.find(request.path);
        respond(socket, found == m_routes.end() ? Response{404, "not found"} : found->second);
    }

    void respond(QTcpSocket* socket, const Response& response)
    {
        using Behaviour = Response::Behaviour;
        if (response.behaviour == Behaviour::silent) {
            m_silent.append(socket);
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Scripted\r\n";
        if (response.behaviour != Behaviour::unannouncedBody) {
            head += "Content-Length: " +
                    QByteArray::number(response.announcedLength.value_or(response.body.size())) +
                    "\r\n";
        }
        for (const auto& [name, value] : response.headers) {
            head += name + ": " + value + "\r\n";
        }
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        if (response.behaviour == Behaviour::dropMidBody) {
            // With a 10-byte body and no announcedLength, the client is told 10 bytes and gets 5.
            // The flush must come before abort, which discards whatever is still waiting to be
            // written.
            socket->write(response.body.left(response.body.size() / 2));
            socket->flush();
            socket->abort();
            return;
        }
        socket->write(response.body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    std::map<QByteArray, Response> m_routes;
    std::map<QTcpSocket*, QByteArray> m_buffers;
    // Sockets delete themselves on disconnect; a QPointer then turns null instead of dangling.
    QList<QPointer<QTcpSocket>> m_silent;
    QList<Request> m_requests;
};

} // namespace orvane::app::test
