#pragma once

#include <QString>

// Sample students and exam results for the gallery.
namespace SampleData {

// Fills the shared connection's student and kaoshichengji tables.
void fill(int students);

// The results query of the results window, over the sample rows.
QString resultsQuery();

} // namespace SampleData
