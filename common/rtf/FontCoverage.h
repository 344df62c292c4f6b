#pragma once

#include <QString>

// Which characters any font of this machine can draw. A character that no
// font holds sends the text layout through every installed font in turn
// looking for it, for each size of text anew: a picture with a few such
// characters would keep the exam window busy for a second.
namespace FontCoverage {

// True when some installed font has a glyph for `ucs4`.
bool hasGlyph(char32_t ucs4);

// `text` with every character no font can draw replaced by a white square
// (or a question mark where even that is missing): what the text would
// show anyway, found without the search.
QString drawable(const QString& text);

} // namespace FontCoverage
