#pragma once

#include "examadmin/examroom/RoomAttempts.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

// "考场监控": the attempts at one paper as the room sits it, refreshed every
// few seconds: who is in, on which question, how much time is left, whose
// machine has gone silent, who has handed in. A teacher allows a broken-off
// attempt to go on, gives one student more minutes, or ends an attempt.
class kaoshijiankong : public QWidget
{
    Q_OBJECT

public:
    explicit kaoshijiankong(QWidget* parent = nullptr);

    static constexpr int refreshMilliseconds = 5000;

    QComboBox* shijuan = nullptr; // the paper
    QComboBox* banji = nullptr;   // a class, or every attempt
    QTableWidget* liebiao = nullptr;
    QLabel* zhuangtai = nullptr; // the counts under the list
    QPushButton* yunxujixu = nullptr;
    QPushButton* yanchangshijian = nullptr;
    QPushButton* jieshukaoshi = nullptr;
    QPushButton* shuaxin = nullptr;
    QPushButton* guanbi = nullptr;
    QTimer* refreshTimer = nullptr;

    const QList<RoomAttempts::Attempt>& shown() const { return m_shown; }

public slots:
    void refresh();
    void allowResume();
    void addMinutes();
    void endAttempt();

private:
    void fillPapers();
    void fillClasses();
    void showRows();
    void updateButtons();
    const RoomAttempts::Attempt* chosen() const;
    QString who() const;
    // Runs a teacher's action on the chosen attempt and shows the list again;
    // says `handedIn` when the attempt was handed in meanwhile.
    void act(const std::function<bool(const QString& attemptId, const QString& teacher,
                                      const QDateTime& now)>& action,
             const QString& handedIn);

    QList<RoomAttempts::Attempt> m_shown;
    double m_paperMinutes = 0;
};
