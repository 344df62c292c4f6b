#pragma once

#include <QString>
#include <QStringList>

// The rules a question's columns follow in the question bank, without any
// window: the four question types, the type and total that the ticked
// correct answers give, positions in a paper and the sound's extension.
namespace QuestionRules {

// "单选题", "多选题", "问答题", "填空题", in the order the editor offers them.
const QStringList& types();

// "问答题" and "填空题" are answered with a typed text and graded by a
// teacher; the other types are choice questions.
bool isOpenType(const QString& type);

// The type that n ticked correct answers give: "单选题" for none or one,
// "多选题" for two or more.
QString typeForTicks(int ticked);

// The total score of a choice question: each correct choice scores the same.
double totalForTicks(int ticked, double perChoice);

// The position of a question added after the paper's last one.
double positionAfter(double lastPosition);

// The extension of a sound file as stored in duomeititype: the text after
// the first "." of the file's own name (folders do not count), so
// "/x/a.b/listen.part1.wav" gives "part1.wav"; empty without a dot.
QString soundExtension(const QString& path);

// A stored number as the question-bank fields show it: the shortest
// decimal form without a leading blank (10, 7.5, 0.5).
QString numberText(double value);

// The patterns of the sound-file dialog.
QString soundFileFilter();

} // namespace QuestionRules
