// Starts the real collector program in a folder of its own, waits until it listens on
// its UDP ports, and stops it as a user would.
#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <csignal>
#include <sys/resource.h>

inline bool PortIsTaken(quint16 port)
{
    QUdpSocket probe;
    return !probe.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress);
}

class Collector {
public:
    explicit Collector(const QString& folder = QString())
    {
        m_process.setWorkingDirectory(folder.isEmpty() ? m_dir.path() : folder);
        m_process.setProgram(QStringLiteral(TARVIK_BINARY));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
    }
    ~Collector()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QString Folder() const { return m_process.workingDirectory(); }

    void SetEnvironment(const QString& name, const QString& value)
    {
        QProcessEnvironment env = m_process.processEnvironment();
        env.insert(name, value);
        m_process.setProcessEnvironment(env);
    }
    void UnsetEnvironment(const QString& name)
    {
        QProcessEnvironment env = m_process.processEnvironment();
        env.remove(name);
        m_process.setProcessEnvironment(env);
    }
    // Started as a service: no window and no display.
    void Headless(const QStringList& arguments)
    {
        UnsetEnvironment(QStringLiteral("QT_QPA_PLATFORM"));
        UnsetEnvironment(QStringLiteral("DISPLAY"));
        UnsetEnvironment(QStringLiteral("WAYLAND_DISPLAY"));
        m_process.setArguments(QStringList{QStringLiteral("--headless")} + arguments);
    }
    QProcess& Process() { return m_process; }

    // Files the program writes may be no longer than bytes, as on a disk that is nearly full
    // (a longer write fails with "File too large" instead of ending the program).
    void LimitFileSize(rlim_t bytes)
    {
        m_process.setChildProcessModifier([bytes] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{bytes, bytes};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }

    // Starts it (again, after it ended: what it said before is forgotten).
    bool Start()
    {
        m_output.clear();
        m_process.start();
        return m_process.waitForStarted(5000);
    }

    // True once the program says it is in service: its splash window has gone and it
    // takes in what arrives on both ports.
    bool WaitUntilListening(int milliseconds = 60000)
    {
        return WaitForLine("is in service", milliseconds);
    }

    // Waits until the program has printed text on standard output; false when it ended or
    // the time-out (only a bound for a failure) passed first. What it said on standard error
    // then goes into the test's log: "already runs" names another collector in the way.
    bool WaitForLine(const QByteArray& text, int milliseconds = 60000)
    {
        const QDeadlineTimer deadline(milliseconds);
        m_output += m_process.readAllStandardOutput();
        while (!m_output.contains(text)) {
            if (m_process.state() == QProcess::NotRunning || deadline.hasExpired()) {
                qWarning("the collector did not say \"%s\"; it said on standard error: %s",
                         text.constData(), m_process.readAllStandardError().constData());
                return false;
            }
            if (m_process.waitForReadyRead(int(deadline.remainingTime())))
                m_output += m_process.readAllStandardOutput();
        }
        return true;
    }
    QByteArray Output()
    {
        m_output += m_process.readAllStandardOutput();
        return m_output;
    }

    bool StartAndWait() { return Start() && WaitUntilListening(); }

    // Whether it has said so yet, without waiting.
    bool InService()
    {
        m_output += m_process.readAllStandardOutput();
        return m_output.contains("is in service");
    }

    void Signal(int signal) { ::kill(pid_t(m_process.processId()), signal); }

    // SIGTERM, as at log-out or from a terminal; the exit code, or -1 when it did not end.
    int Terminate(int milliseconds = 10000, int signal = SIGTERM)
    {
        Signal(signal);
        if (!m_process.waitForFinished(milliseconds))
            return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_output;
};
