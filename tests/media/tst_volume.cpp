// clsVolume, the speaker volume of the windows that play sounds: its logic
// against the fake mixer, and the ALSA binding against a mixer that exists
// on any machine, the one of a private PulseAudio server.
#include "PrivatePulseServer.h"

#include "common/util/Messages.h"
#include "common/volume/AlsaMixer.h"
#include "common/volume/clsVolume.h"
#include "tests/fakes/MixerFake.h"

#include <QtTest>

namespace {

// Puts message boxes nowhere and keeps what would have been shown,
// with the icon, which the recording of Messages leaves out.
struct BoxRecorder : Messages::Backend
{
    struct Box
    {
        QString text;
        QString title;
        Messages::Icon icon;
    };
    // Not owned. The list belongs to the test object, so what was recorded stays readable whatever
    // happens to the recorder.
    QList<Box>* boxes;
    explicit BoxRecorder(QList<Box>* list) : boxes(list) {}
    void show(const QString& text, const QString& title, Messages::Icon icon) override
    {
        boxes->append({text, title, icon});
    }
    // Answers no at once, so a question cannot block a test run.
    bool ask(const QString&, const QString&) override { return false; }
};

// The calls a successful meOpenMixer() makes, in order. Tests that look at later calls skip these
// three with mid(3), so a change here has to be matched there.
const QString speakerCalls[] = {QStringLiteral("open()"),
                                QStringLiteral("findVolumeControl(Speaker)"),
                                QStringLiteral("findVolumeControl(Microphone)")};

} // namespace

// Most tests put a FakeMixers object in place first and then make a clsVolume, which gets a fake
// mixer from it. The two alsa tests do without and use the ALSA binding itself. Message boxes go
// to m_boxes in both kinds.
class tst_volume : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void freshObjectHoldsZeros();
    void openFindsBothControls();
    void openFailureShowsErrorBox();
    void volumeAfterFailedOpenOnlyRemembered();
    void missingControlStaysZero_data();
    void missingControlStaysZero();
    void writtenVolumeReadsBack_data();
    void writtenVolumeReadsBack();
    void propertiesByName();
    void eachObjectOpensItsOwnMixer();

    void alsaMissingDeviceFails();
    void alsaMixerOfPulseServer();

private:
    PrivatePulseServer m_pulse;
    QList<BoxRecorder::Box> m_boxes;
};

// A failed start is a warning here, so the tests on the fake mixer still run;
// alsaMixerOfPulseServer() then fails with the reason.
void tst_volume::initTestCase()
{
    // Before anything touches ALSA: it reads its set-up (and whether a
    // PulseAudio server runs) once per process.
    if (!m_pulse.start())
        qWarning().noquote() << "no private sound server:" << m_pulse.reason();
}

void tst_volume::cleanupTestCase()
{
    m_pulse.stop();
}

// Runs before each test function, and before each row of one with data, so the box counts in the
// tests start from zero.
void tst_volume::init()
{
    m_boxes.clear();
    Messages::stopRecording();
    // Ownership of the recorder passes to Messages; it writes into m_boxes through the pointer.
    Messages::setBackend(std::make_unique<BoxRecorder>(&m_boxes));
}

// Runs after a failed test too, so the recorder does not stay installed beyond its test.
void tst_volume::cleanup()
{
    Messages::setBackend(nullptr);
}

void tst_volume::freshObjectHoldsZeros()
{
    // Has to come before the clsVolume, which obtains its mixer when it is constructed: last()
    // below already has one although meOpenMixer() was not called.
    FakeMixers mixers;
    clsVolume volume;
    QCOMPARE(volume.prMixerErr(), 0);
    QCOMPARE(volume.prSpeakerMinVolume(), 0);
    QCOMPARE(volume.prSpeakerMaxVolume(), 0);
    QCOMPARE(volume.prSpeakerVolume(), 0);
    QCOMPARE(volume.prMicMinVolume(), 0);
    QCOMPARE(volume.prMicMaxVolume(), 0);
    QCOMPARE(volume.prMicVolume(), 0);
    // Nothing opened: a volume goes nowhere.
    volume.setPrSpeakerVolume(100);
    QVERIFY(mixers.last()->calls.isEmpty());
}

void tst_volume::openFindsBothControls()
{
    // The two controls get different ranges, so mixing up speaker and microphone would show in the
    // values below.
    MixerFake::Setup setup;
    setup.speaker = {0, 65535};
    setup.microphone = {10, 4000};
    FakeMixers mixers(setup);
    clsVolume volume;
    volume.meOpenMixer();

    QCOMPARE(volume.prMixerErr(), 0);
    QCOMPARE(volume.prSpeakerMinVolume(), 0);
    QCOMPARE(volume.prSpeakerMaxVolume(), 65535);
    QCOMPARE(volume.prMicMinVolume(), 10);
    QCOMPARE(volume.prMicMaxVolume(), 4000);
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(mixers.last()->calls, QStringList(std::begin(speakerCalls), std::end(speakerCalls)));

    // The exam window's start: position a quarter of the maximum, speaker
    // twice the position.
    volume.setPrSpeakerVolume(65535 / 4 * 2);
    volume.setPrMicVolume(300);
    // Integer division comes first: 65535 / 4 = 16383, and twice that is 32766, not 32767.
    QCOMPARE(mixers.last()->volumes.value(Mixer::Line::Speaker), 32766);
    QCOMPARE(mixers.last()->volumes.value(Mixer::Line::Microphone), 300);
    // Skips the three calls of meOpenMixer(), which leaves exactly one write for each volume set.
    QCOMPARE(mixers.last()->calls.mid(3),
             QStringList({QStringLiteral("setVolume(Speaker,32766)"),
                          QStringLiteral("setVolume(Microphone,300)")}));
}

void tst_volume::openFailureShowsErrorBox()
{
    MixerFake::Setup setup;
    // The mixer's result is handed on unchanged as prMixerErr, so the exact value is compared
    // below.
    setup.openResult = -2;
    FakeMixers mixers(setup);
    clsVolume volume;
    volume.meOpenMixer();

    QCOMPARE(volume.prMixerErr(), -2);
    // One box and no more: a single failure must not be reported twice.
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].text, QStringLiteral("Could not open the mixer."));
    QCOMPARE(m_boxes[0].title, QStringLiteral("Volume Control"));
    QCOMPARE(m_boxes[0].icon, Messages::Icon::Critical);
    QCOMPARE(volume.prSpeakerMinVolume(), 0);
    QCOMPARE(volume.prSpeakerMaxVolume(), 0);
    QCOMPARE(volume.prMicMaxVolume(), 0);
    // It stops at the failure: no control is looked for.
    QCOMPARE(mixers.last()->calls, QStringList{QStringLiteral("open()")});
}

void tst_volume::volumeAfterFailedOpenOnlyRemembered()
{
    MixerFake::Setup setup;
    // A positive result counts as a failure too; success is 0 alone.
    setup.openResult = 1;
    FakeMixers mixers(setup);
    clsVolume volume;
    volume.meOpenMixer();
    volume.setPrSpeakerVolume(4000);
    volume.setPrMicVolume(50);
    // The setters keep the value in the object even though no mixer is open, and the getters
    // return it. The call list shows that nothing was sent on.
    QCOMPARE(volume.prSpeakerVolume(), 4000);
    QCOMPARE(volume.prMicVolume(), 50);
    QCOMPARE(mixers.last()->calls, QStringList{QStringLiteral("open()")});
}

void tst_volume::missingControlStaysZero_data()
{
    QTest::addColumn<bool>("hasSpeaker");
    QTest::addColumn<bool>("hasMicrophone");
    QTest::newRow("no microphone") << true << false;
    QTest::newRow("no speaker") << false << true;
    QTest::newRow("neither") << false << false;
}

// A missing control is no failure: the error stays 0, no box appears and its maximum stays 0. A
// volume set for it is remembered but not sent, while the control that exists works as usual.
void tst_volume::missingControlStaysZero()
{
    QFETCH(bool, hasSpeaker);
    QFETCH(bool, hasMicrophone);
    MixerFake::Setup setup;
    setup.hasSpeaker = hasSpeaker;
    setup.hasMicrophone = hasMicrophone;
    FakeMixers mixers(setup);
    clsVolume volume;
    volume.meOpenMixer();

    QCOMPARE(volume.prMixerErr(), 0);
    QVERIFY(m_boxes.isEmpty());
    // 65535 is the maximum the fake gives a control when the test sets no range.
    QCOMPARE(volume.prSpeakerMaxVolume(), hasSpeaker ? 65535 : 0);
    QCOMPARE(volume.prMicMaxVolume(), hasMicrophone ? 65535 : 0);

    volume.setPrSpeakerVolume(1000);
    volume.setPrMicVolume(2000);
    QCOMPARE(volume.prSpeakerVolume(), 1000);
    QCOMPARE(volume.prMicVolume(), 2000);
    // Built in the order the setters were called above, speaker first.
    QStringList sent;
    if (hasSpeaker)
        sent << QStringLiteral("setVolume(Speaker,1000)");
    if (hasMicrophone)
        sent << QStringLiteral("setVolume(Microphone,2000)");
    // Skipping three calls holds for every row, because the microphone is looked for even when the
    // speaker was not found.
    QCOMPARE(mixers.last()->calls.mid(3), sent);
}

// The last two rows lie outside the fake's range of 0 to 65535. The getter is expected to return
// what was written, 70000 and -5, and not a clamped value; holding a value to the range is left to
// the mixer.
void tst_volume::writtenVolumeReadsBack_data()
{
    QTest::addColumn<int>("value");
    QTest::newRow("lowest") << 0;
    QTest::newRow("middle") << 32766;
    QTest::newRow("highest") << 65535;
    QTest::newRow("above the range") << 70000;
    QTest::newRow("negative") << -5;
}

void tst_volume::writtenVolumeReadsBack()
{
    QFETCH(int, value);
    FakeMixers mixers;
    clsVolume volume;
    volume.meOpenMixer();
    volume.setPrSpeakerVolume(value);
    QCOMPARE(volume.prSpeakerVolume(), value);
    volume.setPrMicVolume(value);
    QCOMPARE(volume.prMicVolume(), value);
}

// Goes through Qt's property system, where a name is a string that the compiler cannot check.
// Renaming a property would break such callers without a build error, and this test is what
// notices.
void tst_volume::propertiesByName()
{
    FakeMixers mixers;
    clsVolume volume;
    volume.meOpenMixer();
    QCOMPARE(volume.property("prMixerErr").toInt(), 0);
    QCOMPARE(volume.property("prSpeakerMaxVolume").toInt(), 65535);
    QCOMPARE(volume.property("prMicMaxVolume").toInt(), 65535);
    // setProperty() returns false for a name that is not declared as a property, so the check
    // covers the declaration as well as the write.
    QVERIFY(volume.setProperty("prSpeakerVolume", 1234));
    QCOMPARE(volume.property("prSpeakerVolume").toInt(), 1234);
    QCOMPARE(mixers.last()->volumes.value(Mixer::Line::Speaker), 1234);
    QVERIFY(volume.setProperty("prMicVolume", 99));
    QCOMPARE(volume.property("prMicVolume").toInt(), 99);
}

void tst_volume::eachObjectOpensItsOwnMixer()
{
    FakeMixers mixers;
    {
        // The inner scope destroys the first object before the second is made. Its mixer's record
        // stays readable through created() afterwards.
        clsVolume first;
        first.meOpenMixer();
    }
    clsVolume second;
    second.meOpenMixer();
    second.setPrSpeakerVolume(8);
    QCOMPARE(mixers.created().size(), 2);
    QCOMPARE(mixers.created()[0]->calls.first(), QStringLiteral("open()"));
    // The second object has to open a mixer itself and may not rely on the first one having done
    // so.
    QCOMPARE(mixers.created()[1]->calls.first(), QStringLiteral("open()"));
    // The first object's mixer is untouched by the second object.
    QVERIFY(mixers.created()[0]->volumes.isEmpty());
    QCOMPARE(mixers.created()[1]->volumes.value(Mixer::Line::Speaker), 8);
}

// Relies on the machine having no sound card with the number 99.
void tst_volume::alsaMissingDeviceFails()
{
    AlsaMixer missing(QStringLiteral("hw:99"));
    // ALSA reports errors as negative numbers.
    QVERIFY(missing.open() < 0);
    // Looking for a control after a failed open has to return false. The null argument is for
    // callers that need no range back.
    QVERIFY(!missing.findVolumeControl(Mixer::Line::Speaker, nullptr));
    missing.setVolume(Mixer::Line::Speaker, 10); // nothing to set; must not crash

    // This constructor takes the mixer directly, so the default factory is not involved.
    clsVolume volume(std::make_unique<AlsaMixer>(QStringLiteral("hw:99")));
    volume.meOpenMixer();
    QVERIFY(volume.prMixerErr() != 0);
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].text, QStringLiteral("Could not open the mixer."));
    QCOMPARE(volume.prSpeakerMaxVolume(), 0);
}

void tst_volume::alsaMixerOfPulseServer()
{
    // Without the private server the default device would be whatever the machine has, if
    // anything, so the test fails here with the reason.
    if (!m_pulse.isRunning())
        QFAIL(qPrintable(QStringLiteral("no mixer can exist here: ") + m_pulse.reason()));

    // The real thing: the default factory gives ALSA, whose default device
    // is the private server.
    clsVolume volume;
    volume.meOpenMixer();
    QCOMPARE(volume.prMixerErr(), 0);
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(volume.prSpeakerMinVolume(), 0);
    // Below 4 the integer division further down would give 0, as in 3 / 4 * 2, and a volume of 0
    // would prove little. A maximum of 4 gives 2.
    QVERIFY2(volume.prSpeakerMaxVolume() >= 4,
             qPrintable(QString::number(volume.prSpeakerMaxVolume())));
    QVERIFY(volume.prMicMaxVolume() > volume.prMicMinVolume());

    // The fractions differ, so the two controls are given different values on equal ranges: a
    // maximum of 65536 would give 32768 and 21845.
    const int speaker = volume.prSpeakerMaxVolume() / 4 * 2;
    const int microphone = volume.prMicMaxVolume() / 3;
    volume.setPrSpeakerVolume(speaker);
    volume.setPrMicVolume(microphone);
    // This value comes from the object's own memory, so it says nothing about the server yet. The
    // separate mixer below does that.
    QCOMPARE(volume.prSpeakerVolume(), speaker);

    // A second look at the mixer sees what the server now holds.
    AlsaMixer check;
    // The order matters: the mixer is opened first, then the controls are found, and after that
    // their names and volumes can be read.
    QCOMPARE(check.open(), 0);
    QVERIFY(check.findVolumeControl(Mixer::Line::Speaker, nullptr));
    QVERIFY(check.findVolumeControl(Mixer::Line::Microphone, nullptr));
    // The names under which ALSA's pulse plugin offers the server's output and input.
    QCOMPARE(check.elementName(Mixer::Line::Speaker), QStringLiteral("Master"));
    QCOMPARE(check.elementName(Mixer::Line::Microphone), QStringLiteral("Capture"));
    QCOMPARE(check.currentVolume(Mixer::Line::Speaker), speaker);
    QCOMPARE(check.currentVolume(Mixer::Line::Microphone), microphone);

    // Out of range is held to the range.
    volume.setPrSpeakerVolume(volume.prSpeakerMaxVolume() + 1000);
    AlsaMixer again;
    // A fresh mixer again, so that the volume is read from the server and not from what an earlier
    // object had seen.
    QCOMPARE(again.open(), 0);
    QVERIFY(again.findVolumeControl(Mixer::Line::Speaker, nullptr));
    // The mixer holds the maximum although clsVolume was given 1000 more. The clamping thus
    // happens below clsVolume, which matches writtenVolumeReadsBack().
    QCOMPARE(again.currentVolume(Mixer::Line::Speaker), volume.prSpeakerMaxVolume());
}

// Supplies main(), which runs the private slots of the class; the moc file has to follow because
// the class is defined in this source file.
QTEST_MAIN(tst_volume)
#include "tst_volume.moc"
