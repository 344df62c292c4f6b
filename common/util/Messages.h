#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// Message boxes and Yes/No questions. Windows call these instead of
// QMessageBox, so that tests answer them from a script and read what was
// shown. A box without its own title shows the program's title.
namespace Messages {

enum class Icon { None, Information, Warning, Critical, Question };
enum class Answer { Yes, No, Cancel };

// An OK box.
void show(const QString& text, const QString& title = QString(), Icon icon = Icon::None);

// A Yes/No question; true for Yes.
bool ask(const QString& text, const QString& title = QString());

// A question with Yes, No and Cancel ("是", "否", "取消").
Answer askYesNoCancel(const QString& text, const QString& title = QString());

// The title of boxes that have none of their own.
QString programTitle();
void setProgramTitle(const QString& title);

// What puts the boxes on screen (QMessageBox in the programs).
class Backend
{
public:
    virtual ~Backend() = default;
    virtual void show(const QString& text, const QString& title, Icon icon) = 0;
    virtual bool ask(const QString& text, const QString& title) = 0;
    // Without a box of its own, Cancel is never offered.
    virtual Answer askYesNoCancel(const QString& text, const QString& title)
    {
        return ask(text, title) ? Answer::Yes : Answer::No;
    }
};
void setBackend(std::unique_ptr<Backend> backend);
bool hasBackend();

// Test hooks: while recording, no box appears; each text is recorded, and
// questions take their answers from the script in order (No when it runs out).
void startRecording();
void stopRecording();
void setNextAnswers(const QList<bool>& answers);
// The answers of askYesNoCancel, in order (No when they run out).
void setNextChoices(const QList<Answer>& answers);
QStringList recorded();       // the texts, in the order shown
QStringList recordedTitles(); // their titles
void clearRecorded();

} // namespace Messages
