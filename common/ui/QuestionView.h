#pragma once

#include "common/db/Recordset.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;
class RichTextField;

// A question as the exam window and the grading window show it: its type,
// its text, the instruction, the six choices with their ticks, and a frame
// for the written answer that each window fills with its own boxes. The
// text takes what room the screen gives; the choices and the written
// answer share the rest.
class QuestionView : public QWidget
{
    Q_OBJECT

public:
    // Answering: the student ticks the choices (a tick box before each, its
    // F key after it). Grading: the bank's right choices and the student's
    // ticks stand side by side as marks the teacher reads but cannot change.
    enum class Use { Answering, Grading };

    QuestionView(Use use, QWidget* parent);

    QLabel* typeLabel = nullptr;   // "(" + type + ")"
    RichTextField* text = nullptr; // the question's text
    QPlainTextEdit* instruction = nullptr;
    QVBoxLayout* belowInstruction = nullptr; // for a row of the window's own
    QGroupBox* choiceFrame = nullptr;
    QList<QLabel*> choiceCaptions;     // 选择1： … 选择6：
    QList<RichTextField*> choiceTexts; // the choices' texts
    QList<QCheckBox*> ticks;           // what the student ticked
    QList<QCheckBox*> rightChoices;    // grading: the bank's right choices
    QList<QLabel*> keyHints;           // answering: F1 … F6
    QGroupBox* writtenFrame = nullptr; // the window's boxes for a written answer

    // Shows a question row of the bank: its text and choices, the choices
    // it offers, its type, and the choice frame or the written-answer frame.
    // A question deleted from the bank since (no row) shows empty, as a
    // written question. Gives the type as stored, without spaces around it
    // (empty for a deleted question).
    QString showQuestion(Recordset* question);

    static bool isChoiceType(const QString& type);

private:
    Use m_use;
};
