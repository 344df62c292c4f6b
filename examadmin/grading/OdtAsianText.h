#pragma once

#include <QByteArray>

// Qt's OpenDocument writer gives text its size, weight and slant only for
// Latin script (fo:font-size, fo:font-weight, fo:font-style). Word
// processors take the size and weight of Chinese characters from the Asian
// twins of those properties, so without them a bold 15-point title shows as
// plain body text. This adds the Asian and complex-script twins to every
// text style of a written .odt package.
namespace OdtAsianText {

// The package with the twins added to its content.xml; the package unchanged
// when it cannot be read as the writer's zip file.
QByteArray addTwins(const QByteArray& package);

// The same for the text of a content.xml.
QByteArray addTwinsToContent(const QByteArray& contentXml);

} // namespace OdtAsianText
