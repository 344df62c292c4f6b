#pragma once

#include <QByteArray>

// RTF documents for the benchmark, written the way Word writes Chinese text:
// GBK bytes as \'hh pairs under \ansicpg936, some \u characters, formats,
// a table and PNG pictures.
namespace RtfBenchDocuments {

// A typical question of about 2 KB.
QByteArray question();

// About 1 MB: many paragraphs of Chinese text and two pictures.
QByteArray large();

} // namespace RtfBenchDocuments
