#pragma once

#include "examadmin/exchange/QuestionExchange.h"

#include <QByteArray>

class QIODevice;

// Moodle XML, the question file most exam and learning systems read: one
// <question> element a question inside <quiz>. Choice questions are
// "multichoice" (single or multiple, with the share of the marks each
// choice earns or costs as its fraction), open questions "essay" (the
// reference answer as the grader's information) and fill-in questions
// "shortanswer" (the reference answer as its right answer). Texts are HTML
// with their pictures as base64 <file> elements.
namespace MoodleXml {

QByteArray write(const QList<QuestionContent>& questions);

// Reads the file as it streams in: a picture's base64 text is counted as it
// arrives and given up once it passes the picture limit.
QuestionExchange::Preview read(QIODevice* device);

} // namespace MoodleXml
