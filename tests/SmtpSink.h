// A real SMTP server on loopback for the tests of the alerts' mail: tests/smtp_sink.py
// (Debian's python3-aiosmtpd) in a process of its own, and the mails it took.
#pragma once

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

// tests/smtp_sink.py, started with its arguments; the mails it took, as it printed them.
class TSmtpSink {
public:
    explicit TSmtpSink(const QStringList& arguments = {})
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { Read(); });
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        QStringList{QStringLiteral(TARVIK_TEST_DATA "/../smtp_sink.py")} +
                            arguments);
    }
    ~TSmtpSink()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    // Waits for the server to listen; its port, or 0.
    int Port()
    {
        QDeadlineTimer deadline(30000);
        while (m_port == 0 && !deadline.hasExpired() && m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(1000);
        return m_port;
    }
    QList<QJsonObject> Mails;
    int Refused = 0;

private:
    void Read()
    {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("listening "))
                m_port = line.mid(10).toInt();
            else if (QJsonDocument::fromJson(line).object().contains(QStringLiteral("refused")))
                ++Refused;
            else
                Mails.push_back(QJsonDocument::fromJson(line).object());
        }
    }
    QProcess m_process;
    int m_port = 0;
};
