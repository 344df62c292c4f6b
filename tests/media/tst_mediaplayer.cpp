// The media player of question sounds: its operations against the recording
// fake, the attenuation scale, the factory, and real playback through Qt
// Multimedia into a private PulseAudio null sink.
#include "PrivatePulseServer.h"

#include "common/ui/MediaPlayer.h"
#include "common/ui/MediaPlayerQt.h"
#include "tests/fakes/MediaPlayerFake.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <climits>
#include <cmath>

namespace {

// The length is passed to append() because the bytes may be zero. 22050 is 0x5622 and is stored as
// 22 56.
void appendLE16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

// Same scheme with four bytes: 16 is stored as 10 00 00 00.
void appendLE32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// A mono 16-bit PCM WAV file of a sine tone.
QByteArray sineWav(int milliseconds, double frequency)
{
    const int rate = 22050;
    // Multiplying first keeps the precision: 500 ms gives 22050 * 500 / 1000 = 11025 samples. The
    // product fits an int up to about 97 seconds.
    const int samples = rate * milliseconds / 1000;
    QByteArray pcm;
    pcm.reserve(samples * 2);
    // The peak of 12000 stays well inside the 16-bit range of 32767. The cast through qint16 keeps
    // the sign as two's complement bits, so -1 is written as FF FF.
    for (int i = 0; i < samples; ++i)
        appendLE16(pcm, quint16(qint16(12000 * std::sin(2 * M_PI * frequency * i / rate))));

    QByteArray wav("RIFF");
    // The RIFF size leaves out its own 8 bytes. The 36 are 4 for "WAVE", 24 for the format chunk
    // with its header and 8 for the data chunk's header. Half a second has 22050 bytes of samples,
    // which gives 22086.
    appendLE32(wav, quint32(36 + pcm.size()));
    wav += "WAVEfmt ";
    appendLE32(wav, 16);       // format chunk size
    appendLE16(wav, 1);        // PCM
    appendLE16(wav, 1);        // one channel
    appendLE32(wav, rate);     // samples per second
    appendLE32(wav, rate * 2); // bytes per second
    appendLE16(wav, 2);        // bytes per sample frame
    appendLE16(wav, 16);       // bits per sample
    wav += "data";
    appendLE32(wav, quint32(pcm.size()));
    return wav + pcm;
}

// A standard MIDI file of one piano note lasting half a second.
QByteArray oneNoteMidi()
{
    // The header below sets 96 ticks a quarter note. At 120 quarters a minute one quarter lasts
    // 0.5 s, so a note of 96 ticks lasts half a second.
    const QByteArray track = QByteArray::fromHex("00ff510307a120" // tempo 120 per minute
                                                 "00c000"         // piano
                                                 "00903c64"       // note on, middle C
                                                 "6080"           // 96 ticks later:
                                                 "3c40"           // note off
                                                 "00ff2f00");     // end of track
    // Header: 6 bytes long, format 0, one track, 96 ticks a quarter note.
    // Numbers in a MIDI file are big-endian.
    QByteArray midi = QByteArray("MThd") + QByteArray::fromHex("00000006"
                                                               "0000"
                                                               "0001"
                                                               "0060");
    midi += "MTrk";
    char length[4];
    // The length counts the track's events alone, without "MTrk" and the length field, so it is
    // taken from the finished track.
    qToBigEndian(quint32(track.size()), length);
    midi.append(length, 4);
    return midi + track;
}

// QSaveFile writes to a temporary file and puts it in place at commit(). A failed or short write
// therefore leaves an existing file at the path as it was, and a reader does not meet a
// half-written one.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, with initTestCase() first and
// cleanupTestCase() last. A slot ending in _data supplies the rows for the slot of the same name.
// The server and the folder are shared by the tests, while each test makes its own player.
class tst_mediaplayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // The fake, as the windows' tests will use it.
    void fakeRecordsCalls();
    void fakeEmptyNameStops();
    void fakeAutoStart_data();
    void fakeAutoStart();
    void fakeStopKeepsPositionUntilRewound();
    void factoryMakesFakesOnlyWhileInstalled();

    // The attenuation scale, on both players.
    void attenuation_data();
    void attenuation();

    // Qt Multimedia and GStreamer.
    void realPlaysAndStops();
    void realEmptyNameStopsSound();
    void realSameNameLoadsNewSound();
    void realAutoStart();
    void realPlaysFormat_data();
    void realPlaysFormat();

private:
    // Skips the calling test when no sound output can exist here.
    bool outputAvailable();
    bool waitForPlaying(MediaPlayerQt& player);
    QString soundFile(const QString& name, const QByteArray& bytes);

    PrivatePulseServer m_pulse;
    QTemporaryDir m_dir;
};

// A server that fails to start gives a warning here and no failure, so the tests on the fake still
// run. Those that need output fail later through REQUIRE_OUTPUT with the same reason.
void tst_mediaplayer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Before anything touches Qt Multimedia: it looks for outputs once.
    if (!m_pulse.start())
        qWarning().noquote() << "no private sound server:" << m_pulse.reason();
}

void tst_mediaplayer::cleanupTestCase()
{
    m_pulse.stop();
}

// Returns an empty path when writing fails. The callers check for that, since QVERIFY cannot be
// used in a function that returns a value.
QString tst_mediaplayer::soundFile(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    return writeFile(path, bytes) ? path : QString();
}

// Asks about the private daemon alone; a sound card in the machine does not count.
bool tst_mediaplayer::outputAvailable()
{
    return m_pulse.isRunning();
}

// Waits for either outcome, playing or an error, so that a file that cannot be decoded fails at
// once instead of after 15 s. Running out of time without either also returns false.
bool tst_mediaplayer::waitForPlaying(MediaPlayerQt& player)
{
    QMediaPlayer* mp = player.mediaPlayer();
    const bool settled = QTest::qWaitFor(
        [mp] {
            return mp->playbackState() == QMediaPlayer::PlayingState ||
                   mp->error() != QMediaPlayer::NoError;
        },
        15000);
    if (mp->error() != QMediaPlayer::NoError)
        qWarning().noquote() << "player error:" << mp->errorString();
    return settled && mp->error() == QMediaPlayer::NoError;
}

// A macro because QFAIL returns from the function it stands in: inside a helper function it would
// leave the helper and the test would run on. The do-while makes it one statement that takes a
// semicolon.
#define REQUIRE_OUTPUT()                                                                           \
    do {                                                                                           \
        if (!outputAvailable())                                                                    \
            QFAIL(qPrintable(QStringLiteral("no sound output can be opened here: ") +              \
                             m_pulse.reason()));                                                   \
    } while (false)

void tst_mediaplayer::fakeRecordsCalls()
{
    MediaPlayerFake player;
    // Automatic start is on in a new player, so without this setFileName() would already start the
    // sound.
    player.setAutoStart(false);
    player.setFileName(QStringLiteral("/tmp/scratch/1.wav"));
    player.setVolume(-500);
    player.play();
    player.stop();
    player.setPosition(0);
    // The whole list is compared, so an extra entry or a changed order fails as well as a wrong
    // argument.
    QCOMPARE(player.calls(),
             QStringList({QStringLiteral("setAutoStart(false)"),
                          QStringLiteral("setFileName(/tmp/scratch/1.wav)"),
                          QStringLiteral("setVolume(-500)"), QStringLiteral("play()"),
                          QStringLiteral("stop()"), QStringLiteral("setPosition(0)")}));
    QCOMPARE(player.fileName(), QStringLiteral("/tmp/scratch/1.wav"));
    QCOMPARE(player.volume(), -500);
    QVERIFY(!player.isPlaying());

    player.clearCalls();
    QVERIFY(player.calls().isEmpty());
}

void tst_mediaplayer::fakeEmptyNameStops()
{
    MediaPlayerFake player;
    player.setAutoStart(false);
    player.setFileName(QStringLiteral("/tmp/scratch/1.mp3"));
    player.play();
    QVERIFY(player.isPlaying());

    // The player is still playing here, so it is the empty name that has to end the sound.
    player.setFileName(QString());
    QVERIFY(!player.isPlaying());
    QVERIFY(player.fileName().isEmpty());
    // The implied stop leaves no stop() entry after this one.
    QCOMPARE(player.calls().last(), QStringLiteral("setFileName()"));

    // Nothing loaded: play has nothing to play.
    player.play();
    QVERIFY(!player.isPlaying());
}

// The second column is the state expected right after a file name is set, with no call to play().
void tst_mediaplayer::fakeAutoStart_data()
{
    QTest::addColumn<bool>("turnOff");
    QTest::addColumn<bool>("playing");
    QTest::newRow("on when new") << false << true;
    QTest::newRow("turned off") << true << false;
}

void tst_mediaplayer::fakeAutoStart()
{
    QFETCH(bool, turnOff);
    QFETCH(bool, playing);
    MediaPlayerFake player;
    QVERIFY(player.autoStart());
    // Has to come before setFileName(), which is the moment the setting takes effect.
    if (turnOff)
        player.setAutoStart(false);
    player.setFileName(QStringLiteral("/tmp/scratch/1.wav"));
    QCOMPARE(player.isPlaying(), playing);
}

// The fake's clock moves by advance() alone, so the positions are exact. stop() acts like a pause
// here: after 1500 ms of play the position stays 1500, and going back to the start takes a
// separate setPosition(0).
void tst_mediaplayer::fakeStopKeepsPositionUntilRewound()
{
    MediaPlayerFake player;
    player.setAutoStart(false);
    player.setFileName(QStringLiteral("/tmp/scratch/1.wav"));
    player.advance(1000); // not playing: the position stays
    QCOMPARE(player.position(), 0);
    player.play();
    player.advance(1500);
    player.stop();
    QCOMPARE(player.position(), 1500);
    player.advance(500); // stopped: stays
    QCOMPARE(player.position(), 1500);
    player.setPosition(0);
    player.play();
    QCOMPARE(player.position(), 0);

    // A new file starts at its beginning.
    player.advance(700);
    // Set while the player is playing at 700, so the 0 below comes from the new name and not from
    // a stop.
    player.setFileName(QStringLiteral("/tmp/scratch/1.mid"));
    QCOMPARE(player.position(), 0);
}

// The lifetime of the FakeMediaPlayers object decides what MediaPlayer::create() returns, which is
// why it sits in an inner scope. The window is declared outside, so it outlives the fakes and
// deletes the first player at the end of the test.
void tst_mediaplayer::factoryMakesFakesOnlyWhileInstalled()
{
    QWidget window;
    {
        FakeMediaPlayers fakes;
        // A null pointer, not an error, when no player has been made yet.
        QCOMPARE(fakes.last(), nullptr);
        MediaPlayer* first = MediaPlayer::create(&window);
        MediaPlayer* second = MediaPlayer::create(&window);
        QVERIFY(qobject_cast<MediaPlayerFake*>(first));
        QCOMPARE(first->parent(), &window);
        QCOMPARE(fakes.created().size(), 2);
        QCOMPARE(fakes.last(), second);

        // Deleting a player must take it off the list of fakes. Otherwise last() would return a
        // dangling pointer; here it falls back to the first player.
        delete second; // a window that went away takes its player with it
        QCOMPARE(fakes.created(), QList<MediaPlayerFake*>{qobject_cast<MediaPlayerFake*>(first)});
        QCOMPARE(fakes.last(), first);
    }
    // The fakes' scope has ended, so the same call with the same parent now gives the Qt player.
    MediaPlayer* real = MediaPlayer::create(&window);
    QVERIFY(qobject_cast<MediaPlayerQt*>(real));
    QVERIFY(!qobject_cast<MediaPlayerFake*>(real));
}

// The input is in hundredths of a decibel, and the linear factor is 10^(millibels / 2000). For
// -500 that is 10^-0.25 = 0.5623, for -5000 it is 10^-2.5 = 0.00316. Values outside -10000 to 0
// are clamped before the conversion, so -10001 gives the same 1e-5 as -10000.
void tst_mediaplayer::attenuation_data()
{
    QTest::addColumn<int>("millibels");
    QTest::addColumn<int>("kept");
    QTest::addColumn<double>("linear");
    QTest::newRow("loudest") << 0 << 0 << 1.0;
    QTest::newRow("-5 dB, the exam's start") << -500 << -500 << 0.5623413251903491;
    QTest::newRow("-20 dB") << -2000 << -2000 << 0.1;
    QTest::newRow("-50 dB, the fine slider's end") << -5000 << -5000 << 0.0031622776601683794;
    QTest::newRow("-60 dB") << -6000 << -6000 << 0.001;
    QTest::newRow("quietest") << -10000 << -10000 << 1e-5;
    QTest::newRow("above 0 clamps") << 1500 << 0 << 1.0;
    QTest::newRow("below -10000 clamps") << -10001 << -10000 << 1e-5;
    QTest::newRow("largest int") << INT_MAX << 0 << 1.0;
    // INT_MIN has no positive counterpart in an int, so negating it before clamping would
    // overflow.
    QTest::newRow("smallest int") << INT_MIN << -10000 << 1e-5;
}

// Checks the shared static functions first, then that both players apply them. It needs no sound
// output, since it reads the volume back without playing.
void tst_mediaplayer::attenuation()
{
    QFETCH(int, millibels);
    QFETCH(int, kept);
    QFETCH(double, linear);

    // The tolerance is relative because the factors span five powers of ten: at 1e-5 it allows
    // 1e-10, where a fixed tolerance fit for 1.0 would accept 0. Some slack is needed because
    // QAudioOutput keeps its volume as a float.
    const auto close = [linear](double actual) {
        return std::abs(actual - linear) <= linear * 1e-5;
    };
    QCOMPARE(MediaPlayer::clampVolume(millibels), kept);
    QVERIFY2(close(MediaPlayer::linearVolume(millibels)),
             qPrintable(QString::number(MediaPlayer::linearVolume(millibels), 'g', 10)));

    MediaPlayerFake fake;
    fake.setVolume(millibels);
    QCOMPARE(fake.volume(), kept);

    MediaPlayerQt real;
    real.setVolume(millibels);
    QCOMPARE(real.volume(), kept);
    QVERIFY2(close(real.audioOutput()->volume()),
             qPrintable(QString::number(real.audioOutput()->volume(), 'g', 10)));
}

// The extension also selects how the sample is made: wav and mid are built in memory, the other
// two by GStreamer.
void tst_mediaplayer::realPlaysFormat_data()
{
    QTest::addColumn<QString>("extension");
    QTest::newRow("wav") << QStringLiteral("wav");
    QTest::newRow("mid") << QStringLiteral("mid");
    QTest::newRow("mp3") << QStringLiteral("mp3");
    QTest::newRow("wma") << QStringLiteral("wma");
}

void tst_mediaplayer::realPlaysFormat()
{
    QFETCH(QString, extension);
    REQUIRE_OUTPUT();
    const QString path = m_dir.filePath(QStringLiteral("sample.") + extension);
    if (extension == QLatin1String("wav")) {
        QVERIFY(writeFile(path, sineWav(500, 440)));
    } else if (extension == QLatin1String("mid")) {
        QVERIFY(writeFile(path, oneNoteMidi()));
    } else {
        // Half a second of tone, encoded by GStreamer's own encoders.
        const QString launcher = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
        if (launcher.isEmpty())
            QFAIL("gst-launch-1.0 (gstreamer1.0-tools) makes the sample; it is not installed");
        // The arguments reach gst-launch without a shell, so "!" needs no quoting. num-buffers
        // gives the otherwise endless test source an end, after which the program exits.
        QStringList pipeline = QStringList{
            QStringLiteral("-q"), QStringLiteral("audiotestsrc"), QStringLiteral("num-buffers=20"),
            QStringLiteral("!"),  QStringLiteral("audioconvert"), QStringLiteral("!")};
        // MP3 frames can go straight into a file, while WMA audio needs the ASF container that
        // asfmux writes.
        if (extension == QLatin1String("mp3"))
            pipeline << QStringLiteral("lamemp3enc");
        else
            pipeline << QStringLiteral("avenc_wmav2") << QStringLiteral("!")
                     << QStringLiteral("asfmux");
        pipeline << QStringLiteral("!") << QStringLiteral("filesink")
                 << QStringLiteral("location=") + path;
        QProcess gst;
        gst.start(launcher, pipeline);
        // Also false when the program could not be launched.
        QVERIFY(gst.waitForFinished(30000));
        // The file size is checked besides the exit code, so an empty sample is reported here and
        // not as a playback failure.
        QVERIFY2(gst.exitCode() == 0 && QFileInfo(path).size() > 0,
                 gst.readAllStandardError().constData());
    }

    MediaPlayerQt player;
    player.setAutoStart(false);
    player.setFileName(path);
    player.play();
    QVERIFY2(waitForPlaying(player), qPrintable(player.mediaPlayer()->errorString()));
    // Decoded sound reaches the output: the position moves.
    QTRY_VERIFY2_WITH_TIMEOUT(player.mediaPlayer()->position() > 0,
                              "no decoder for it: run scripts/install-deps", 10000);
    // Checked again because an error can still come up after the playing state was reached.
    QCOMPARE(player.mediaPlayer()->error(), QMediaPlayer::NoError);
    player.stop();
}

void tst_mediaplayer::realPlaysAndStops()
{
    REQUIRE_OUTPUT();
    const QString path = soundFile(QStringLiteral("tone.wav"), sineWav(300, 440));
    QVERIFY(!path.isEmpty());

    MediaPlayerQt player;
    player.setAutoStart(false);
    player.setFileName(path);
    // Loading is asynchronous, so the state is checked after it is done. LoadedMedia together with
    // StoppedState shows that loading alone starts nothing when automatic start is off.
    QTRY_COMPARE_WITH_TIMEOUT(player.mediaPlayer()->mediaStatus(), QMediaPlayer::LoadedMedia,
                              15000);
    QCOMPARE(player.mediaPlayer()->playbackState(), QMediaPlayer::StoppedState);

    player.play();
    QVERIFY(waitForPlaying(player));
    // Sound flows into the output: the position moves.
    QTRY_VERIFY_WITH_TIMEOUT(player.mediaPlayer()->position() > 0, 5000);

    player.stop();
    // The same stop-and-rewind sequence as in the fake's test, so both players are held to one
    // behaviour.
    player.setPosition(0);
    QCOMPARE(player.mediaPlayer()->playbackState(), QMediaPlayer::StoppedState);
    QCOMPARE(player.mediaPlayer()->position(), 0);
    QCOMPARE(player.mediaPlayer()->error(), QMediaPlayer::NoError);
}

// The tone lasts 3 s so that it is still sounding when the name is cleared. With a short one the
// stopped state could come from the sound's own end.
void tst_mediaplayer::realEmptyNameStopsSound()
{
    REQUIRE_OUTPUT();
    const QString path = soundFile(QStringLiteral("long.wav"), sineWav(3000, 330));
    QVERIFY(!path.isEmpty());

    MediaPlayerQt player;
    player.setAutoStart(false);
    player.setFileName(path);
    player.play();
    QVERIFY(waitForPlaying(player));

    player.setFileName(QString());
    QCOMPARE(player.mediaPlayer()->playbackState(), QMediaPlayer::StoppedState);
    // The source has to go as well; otherwise the play() below would start the old sound again.
    QVERIFY(player.mediaPlayer()->source().isEmpty());
    QVERIFY(player.fileName().isEmpty());

    // Nothing loaded: play stays silent.
    player.play();
    QCOMPARE(player.mediaPlayer()->playbackState(), QMediaPlayer::StoppedState);
}

void tst_mediaplayer::realSameNameLoadsNewSound()
{
    REQUIRE_OUTPUT();
    // Two questions' sounds pass through one scratch file: the second must
    // be read anew, not the first one's remainder.
    const QString path = soundFile(QStringLiteral("1.wav"), sineWav(300, 440));
    QVERIFY(!path.isEmpty());
    MediaPlayerQt player;
    player.setAutoStart(false);
    player.setFileName(path);
    QTRY_COMPARE_WITH_TIMEOUT(player.mediaPlayer()->mediaStatus(), QMediaPlayer::LoadedMedia,
                              15000);
    // Makes sure the first sound was really read, so that the change of length below proves a
    // second read. Durations of 251 to 349 ms pass.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(player.mediaPlayer()->duration() - 300) < 50, 5000);

    // The path stays the same and just the content changes, so a player that compares names would
    // keep the 300 ms sound. The lengths, 300 and 1200 ms, are far enough apart that the 50 ms
    // tolerance cannot confuse them.
    QVERIFY(writeFile(path, sineWav(1200, 440)));
    player.setFileName(path);
    QTRY_VERIFY2_WITH_TIMEOUT(qAbs(player.mediaPlayer()->duration() - 1200) < 50,
                              qPrintable(QString::number(player.mediaPlayer()->duration())), 15000);
}

void tst_mediaplayer::realAutoStart()
{
    REQUIRE_OUTPUT();
    const QString path = soundFile(QStringLiteral("auto.wav"), sineWav(300, 520));
    QVERIFY(!path.isEmpty());
    MediaPlayerQt player; // automatic start is on for a new player
    // There is no play() call in this test: setting the name has to start the sound, once loading
    // allows it.
    player.setFileName(path);
    QVERIFY(waitForPlaying(player));
    player.stop();
}

// Supplies main() with the application object, which the QWidget in the factory test needs. The
// moc file is included after it because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(tst_mediaplayer)
#include "tst_mediaplayer.moc"
