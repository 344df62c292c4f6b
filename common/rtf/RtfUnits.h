#pragma once

// Lengths in RTF and in the document. The document counts in pixels at
// 96 dpi; RTF in twips (1/1440 inch) and metafiles in HIMETRIC (0.01 mm).
namespace Rtf {

constexpr double TwipsPerPixel = 15.0;
constexpr double HimetricPerPixel = 2540.0 / 96;
constexpr int MaxTwips = 31680; // 22 inches: the largest indent, spacing or cell width taken

// The page's text width: A4 (11906 twips) less two 1800-twip margins, the
// page that written documents and pasted pictures are fitted to.
constexpr int TextWidthTwips = 8306;
constexpr int TextWidthPixels = int(TextWidthTwips / TwipsPerPixel); // 553

} // namespace Rtf
