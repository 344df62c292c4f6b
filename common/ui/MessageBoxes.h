#pragma once

// Puts the boxes of Messages on screen with QMessageBox. The start-up routine
// installs it; tests leave it out and record instead.
namespace MessageBoxes {
void install();
}
