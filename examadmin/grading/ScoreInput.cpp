/*
 * Checks a typed score and reports the outcome at its field. The check itself touches no widget;
 * confirm() turns its text into a shown or cleared message.
 */
#include "examadmin/grading/ScoreInput.h"

#include "common/ui/FieldMessage.h"
#include "common/util/NumberText.h"

#include <QLineEdit>

namespace ScoreInput {

QString problem(const QString& typed)
{
    if (NumberText::isNumber(typed))
        return QString();
    if (typed.trimmed().isEmpty())
        return QStringLiteral("请输入分数，例如 85 或 85.5。");
    return QStringLiteral("“%1”不是分数，请只用数字输入，例如 85 或 85.5。").arg(typed.trimmed());
}

bool confirm(QLineEdit* field)
{
    const QString message = problem(field->text());
    if (message.isEmpty()) {
        // Removes the message an earlier failed check may have left.
        FieldMessage::clear(field);
        return true;
    }
    FieldMessage::show(field, message);
    return false;
}

} // namespace ScoreInput
