#pragma once

#include <QString>

// Hands a paper to the paper-printing window: the two paper windows call
// this with the paper's id and title. available() says whether the window is
// part of the program; the commands that call open() stay disabled while not.
namespace PaperPrinting {

bool available();

// Shows the paper-printing window (bringing it forward when open), fills in
// the paper's id and title and leaves the rest to the teacher.
void open(const QString& paperId, const QString& title);

} // namespace PaperPrinting
