/*
 * Serves canned HTTP answers over loopback and logs the requests that reach it. The constructor
 * only picks a port number, so url() works before start() begins listening. A connected socket
 * gathers bytes until the blank line that ends the headers, then gets one answer and is closed.
 * All of this is driven by signals, so the event loop must run while a client waits.
 */
#pragma once

// A small HTTP server on 127.0.0.1 for the information-pane tests: it
// answers each path with a fixed response, records the requests it saw, and
// can be started late on a port reserved before.
#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

class LocalHttpServer : public QObject
{
public:
    struct Response
    {
        int status = 200;
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
    };

    LocalHttpServer()
    {
        // Reserve a free port: listen once, note it, close again.
        QTcpServer probe;
        // Port 0 lets the system choose a free port, which serverPort() then reports.
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    quint16 port() const { return m_port; }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }

    void setResponse(const QByteArray& path, const Response& response)
    {
        m_responses.insert(path, response);
    }

    bool start() { return m_server.listen(QHostAddress::LocalHost, m_port); }
    void stop() { m_server.close(); }

    // "HEAD /probe", "GET /page", in the order they arrived.
    QStringList requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

private:
    void serve(QTcpSocket* socket)
    {
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            // A request may arrive in several pieces, so the bytes are kept per socket between
            // readyRead signals.
            QByteArray& buffer = m_buffers[socket];
            buffer += socket->readAll();
            const int end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> line = buffer.left(buffer.indexOf("\r\n")).split(' ');
            // This ends the life of the entry that buffer refers to; the request line was split
            // into its own list before.
            m_buffers.remove(socket);
            const QByteArray method = line.value(0);
            const QByteArray path = line.value(1);
            m_requests << QString::fromLatin1(method + ' ' + path);

            // The path must match a key exactly, query string included; other paths get the 404
            // answer.
            const Response response =
                m_responses.value(path, Response{404, "text/plain", "not found"});
            QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
            head += "Content-Type: " + response.contentType + "\r\n";
            head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
            head += "Connection: close\r\n\r\n";
            socket->write(head);
            // A HEAD answer still announces the body's length but sends no body.
            if (method != "HEAD")
                socket->write(response.body);
            // Qt closes the connection only after the pending bytes are written.
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    quint16 m_port = 0;
    QHash<QByteArray, Response> m_responses;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QStringList m_requests;
};
