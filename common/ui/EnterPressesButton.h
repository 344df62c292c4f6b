#pragma once

class QCoreApplication;

// Enter (Return or the keypad's Enter) on a focused push or tool button
// presses it, in every window of the program, as users of this system
// expect. Fields keep their own Enter rules; check boxes and option buttons
// are left to Space.
namespace EnterPressesButton {

// Installs the rule for the whole application; installing twice is harmless.
void install(QCoreApplication* app);

} // namespace EnterPressesButton
