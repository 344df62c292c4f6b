#pragma once

#include <QString>

class QTextDocument;

// The printed form of a paper, built as a text document that word processors
// open: the title, the instruction text for the candidates, then the paper's
// questions in paper order, each numbered (a blank, the number and "．"),
// with its question text and its six choice texts in their own formatting,
// pictures included.
namespace ShijuanDocument {

// The four lines the instruction text starts with.
QString defaultInstructions();

// Fills doc (emptied first) with the paper's document. Gives the number of
// questions it holds; 0 when the paper has none, and then doc stays empty.
// A membership row whose question no longer exists is left out, and the
// questions that remain are numbered without a gap. A choice field that
// holds no document adds nothing.
int build(QTextDocument* doc, const QString& paperId, const QString& title,
          const QString& instructions);

// A path in the folder for a new document named after the title that no
// existing file has: "title.odt", then "title(2).odt", "title(3).odt", ...
// Characters that would leave the folder or that file systems refuse are
// replaced; an empty title becomes "试卷".
QString newDocumentPath(const QString& folder, const QString& title);

// Writes the document as an OpenDocument text file at path, never replacing
// a file that exists there. Empty on success, else the reason. The document
// is the same afterwards (its pictures are swapped out while it is written).
QString writeOdt(QTextDocument& doc, const QString& path);

} // namespace ShijuanDocument
