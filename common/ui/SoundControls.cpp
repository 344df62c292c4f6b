/*
 * Builds the play and stop buttons, the player and two volume sliders, and drives them for one
 * question after another. setUp() gives the sliders their starting values and opens the mixer;
 * showQuestion() then copies a question's sound to a scratch file and loads it, and
 * leaveQuestion() unloads it. Whether a question has sound is not stored separately: the hidden
 * state of Command6 is the record of it, and play() and stop() go by that.
 */
#include "common/ui/SoundControls.h"

#include "common/db/FieldTransfer.h"
#include "common/ui/MediaPlayer.h"
#include "common/util/ScratchDir.h"
#include "common/volume/clsVolume.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

SoundControls::SoundControls(QWidget* parent) : QObject(parent)
{
    Command6 = new QPushButton(QStringLiteral("播放F8"), parent);
    Command6->setObjectName(QStringLiteral("Command6"));
    Command7 = new QPushButton(QStringLiteral("停止F9"), parent);
    Command7->setObjectName(QStringLiteral("Command7"));
    MediaPlayer1 = MediaPlayer::create(parent);
    MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));

    Frame7 = new QGroupBox(QStringLiteral("音量设置"), parent);
    Frame7->setObjectName(QStringLiteral("Frame7"));
    auto* captions = new QLabel(QStringLiteral("粗调  微调"), Frame7);
    captions->setObjectName(QStringLiteral("Label22"));
    vsVolume = new QSlider(Qt::Vertical, Frame7);
    vsVolume->setObjectName(QStringLiteral("vsVolume"));
    mediaVolume = new QSlider(Qt::Vertical, Frame7);
    mediaVolume->setObjectName(QStringLiteral("mediaVolume"));
    // 0 at the top is the loudest: the player's volume is minus the value.
    mediaVolume->setRange(0, 5000);
    mediaVolume->setSingleStep(100);
    mediaVolume->setPageStep(100);
    mediaVolume->setInvertedAppearance(true);
    auto* sliders = new QHBoxLayout;
    sliders->addWidget(vsVolume);
    sliders->addWidget(mediaVolume);
    auto* group = new QVBoxLayout(Frame7);
    group->addWidget(captions);
    group->addLayout(sliders);

    connect(Command6, &QPushButton::clicked, this, &SoundControls::play);
    connect(Command7, &QPushButton::clicked, this, &SoundControls::stop);
    connect(vsVolume, &QSlider::valueChanged, this, &SoundControls::coarseMoved);
    connect(mediaVolume, &QSlider::valueChanged, this, &SoundControls::fineMoved);
    // The widgets start hidden, so hasSound() is false until showQuestion() finds a sound.
    setVisible(false);
}

// Defined here because the header only declares clsVolume, and unique_ptr needs the full type to
// delete it.
SoundControls::~SoundControls() = default;

void SoundControls::setUp()
{
    mediaVolume->setValue(500);
    // setValue() signals only when the value changes, so the direct call makes sure that the
    // player gets -500 even if the slider already stood at 500.
    fineMoved(500);
    m_volume = std::make_unique<clsVolume>();
    m_volume->meOpenMixer();
    if (m_volume->prMixerErr() != 0)
        return; // its message has been shown; the coarse slider has no effect
    // Set before the range and value below, since coarseMoved() passes nothing to the speaker
    // until then.
    m_mixerOpen = true;
    // The top is loud: the bottom end is the speaker's minimum, the top end
    // half its maximum, and the speaker gets twice the slider's value.
    const int maximum = m_volume->prSpeakerMaxVolume();
    // With a speaker range of 0 to 65535 the slider runs from 0 to 32767 and starts at 16383,
    // which sets the speaker to 32766, about half.
    vsVolume->setRange(m_volume->prSpeakerMinVolume(), maximum / 2);
    vsVolume->setSingleStep(1000);
    vsVolume->setPageStep(1000);
    vsVolume->setValue(maximum / 4);
    coarseMoved(vsVolume->value());
}

void SoundControls::coarseMoved(int value)
{
    if (m_mixerOpen)
        m_volume->setPrSpeakerVolume(value * 2);
}

void SoundControls::fineMoved(int value)
{
    MediaPlayer1->setVolume(-value);
}

void SoundControls::setVisible(bool visible)
{
    Command6->setVisible(visible);
    Command7->setVisible(visible);
    MediaPlayer1->setVisible(visible);
    Frame7->setVisible(visible);
}

bool SoundControls::hasSound() const
{
    // isHidden() tells what was set on the button itself. isVisible() would also be false while
    // the window around it is not shown.
    return !Command6->isHidden();
}

void SoundControls::showQuestion(Recordset& question)
{
    soundfilenameext = question.Fields(QStringLiteral("duomeititype")).toString();
    // Switched off before the file is loaded, so that showing a question does not start its sound.
    MediaPlayer1->setAutoStart(false);
    // The type column decides: when it is blank the sound column is not read.
    if (soundfilenameext.trimmed().isEmpty()) {
        setVisible(false);
        return;
    }
    const QString path =
        ScratchDir::file(QStringLiteral("1.") + ScratchDir::cleanExtension(soundfilenameext));
    if (FieldToFile(question, QStringLiteral("duomeiti"), path))
        MediaPlayer1->setFileName(path);
    setVisible(true);
    // Takes the slider from the player, with the sign turned: a volume of -500 puts it at 500.
    mediaVolume->setValue(-MediaPlayer1->volume());
}

void SoundControls::leaveQuestion()
{
    soundfilename.clear();
    soundfilenameext.clear();
    // Hiding Command6 also makes play() and stop() do nothing, so F8 and F9 have no effect between
    // questions. The player and the volume group keep their visibility until the next
    // showQuestion().
    Command6->setVisible(false);
    Command7->setVisible(false);
    MediaPlayer1->setAutoStart(false);
    MediaPlayer1->setFileName(QString());
}

void SoundControls::play()
{
    if (hasSound())
        MediaPlayer1->play();
}

void SoundControls::stop()
{
    if (!hasSound())
        return;
    MediaPlayer1->stop();
    // Back to the beginning, so the next play() starts the sound anew instead of going on from
    // where it stopped.
    MediaPlayer1->setPosition(0);
}
