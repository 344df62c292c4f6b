#pragma once

#include "common/db/Recordset.h"

#include <QObject>
#include <QString>

#include <memory>

class MediaPlayer;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QWidget;
class clsVolume;

// The sound controls of a question: "播放F8", "停止F9", the player and the
// volume group "音量设置" with its coarse slider (the machine's speaker) and
// fine slider (the player's own volume). The exam window, the question
// editor and the grading window place these widgets and drive them alike.
class SoundControls : public QObject
{
    Q_OBJECT

public:
    // Creates the widgets as children of `parent`; the window lays them out.
    explicit SoundControls(QWidget* parent);
    ~SoundControls() override;

    // While the window loads: the fine slider at 500, the speaker-volume
    // object with its mixer, the coarse slider over the speaker's range.
    void setUp();

    // Shows the sound of a question row (duomeiti, duomeititype), or hides
    // the controls when it has none.
    void showQuestion(Recordset& question);

    // Before moving to another question: forget the sound, hide the buttons,
    // unload the player (a sound that plays stops).
    void leaveQuestion();

    // F8 and F9: act only while their buttons are shown.
    void play();
    void stop();
    bool hasSound() const;

    QPushButton* Command6 = nullptr; // 播放F8
    QPushButton* Command7 = nullptr; // 停止F9
    MediaPlayer* MediaPlayer1 = nullptr;
    QGroupBox* Frame7 = nullptr;    // 音量设置
    QSlider* vsVolume = nullptr;    // 粗调: the speaker
    QSlider* mediaVolume = nullptr; // 微调: the player
    QString soundfilenameext;
    QString soundfilename;

private:
    void coarseMoved(int value);
    void fineMoved(int value);
    void setVisible(bool visible);

    std::unique_ptr<clsVolume> m_volume;
    bool m_mixerOpen = false;
};
