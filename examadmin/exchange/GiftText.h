#pragma once

#include "examadmin/exchange/QuestionExchange.h"

#include <QByteArray>

class QIODevice;

// GIFT, the plain-text question format: a question a paragraph, its answers
// in braces ({=right ~wrong} for choices, {=answer} for fill-in, {} for an
// open question), blank lines between questions. GIFT has no pictures and
// no formatting; each question is preceded by a comment line that keeps its
// type and marks for this program, which other readers skip.
namespace GiftText {

QByteArray write(const QList<QuestionContent>& questions);

QuestionExchange::Preview read(QIODevice* device);

} // namespace GiftText
