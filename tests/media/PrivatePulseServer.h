#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A PulseAudio daemon of the test's own, with one null sink (a sound output
// that plays into nothing at the pace of a real one) in a temporary runtime
// folder. start() points this process's sound clients at it through the
// environment: libpulse, GStreamer's pulsesink and ALSA's pulse plugin, which
// makes it ALSA's default device and mixer. Start it before anything in the
// process touches ALSA or Qt Multimedia: both read their set-up once.
class PrivatePulseServer
{
public:
    PrivatePulseServer();
    ~PrivatePulseServer();
    PrivatePulseServer(const PrivatePulseServer&) = delete;
    PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

    // True once the daemon answers; otherwise reason() says why not.
    bool start();
    bool isRunning() const;
    QString reason() const { return m_reason; }

    // Ends the daemon and takes the environment back.
    void stop();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_daemon;
    QString m_reason;
};
