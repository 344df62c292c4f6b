/*
 * Computes question types, totals, positions and display texts from plain values, with no state
 * beyond the constant list of types.
 */
#include "examadmin/questionbank/QuestionRules.h"

#include <QFileInfo>

namespace QuestionRules {

const QStringList& types()
{
    static const QStringList all{QStringLiteral("单选题"), QStringLiteral("多选题"),
                                 QStringLiteral("问答题"), QStringLiteral("填空题")};
    return all;
}

bool isOpenType(const QString& type)
{
    return type == QStringLiteral("问答题") || type == QStringLiteral("填空题");
}

QString typeForTicks(int ticked)
{
    return ticked >= 2 ? QStringLiteral("多选题") : QStringLiteral("单选题");
}

double totalForTicks(int ticked, double perChoice)
{
    // Three ticks at 2 points each give 6; no ticks give 0.
    return ticked * perChoice;
}

double positionAfter(double lastPosition)
{
    // After 30 comes 40, which leaves free positions between neighbours.
    return lastPosition + 10;
}

QString soundExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString numberText(double value)
{
    // Fifteen digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
    return QString::number(value, 'g', 15);
}

QString soundFileFilter()
{
    return QStringLiteral("声音文件 (*.wav *.mid *.rmi *.midi *.mp3 *.wma *.wmv)");
}

} // namespace QuestionRules
