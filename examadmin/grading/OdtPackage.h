#pragma once

#include <QByteArray>
#include <QHash>

// Finishing touches to the .odt package that Qt's OpenDocument writer makes.
//
// The writer gives text its font, size, weight and slant only for Latin
// script (fo:font-family, fo:font-size, fo:font-weight, fo:font-style). Word processors take the
// size and weight of Chinese characters from the Asian twins of those properties, so without them a
// bold 15-point title shows as plain body text: the twins are added to every text style.
//
// The writer also decodes every picture and stores it again as PNG, which
// turns a 200 KB photo into a file several times larger and costs most of
// the writing time: pictures the document holds as PNG or JPEG bytes are
// put into the package as those bytes instead.
namespace OdtPackage {

struct Picture
{
    QByteArray bytes;
    QByteArray mediaType; // "image/png", "image/jpeg"
};

// Text that names no font is written as font "Sans", which word processors
// without font substitution show in a Latin font: `family`, when given, is
// named instead.
//
// The package with the Asian twins added to content.xml and the pictures
// "Pictures/Picture<n>" replaced by the given ones (by n); the package
// unchanged when it cannot be read as the writer's zip file.
QByteArray finish(const QByteArray& package, const QHash<int, Picture>& pictures = {},
                  const QByteArray& family = {});

// The Asian and complex-script twins added to the text of a content.xml,
// with the writer's "Sans" replaced by `family` when that is given.
QByteArray addTwinsToContent(const QByteArray& contentXml, const QByteArray& family = {});

} // namespace OdtPackage
