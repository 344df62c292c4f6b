#pragma once

#include "common/app/ProcessValues.h"

#include <QString>

// The values of the signed-in teacher, set once by a successful login and
// read for the rest of the run. CurrentUserName lives beside the other
// process-wide values, since start-up clears it.
namespace ProcessValues {

// False when the login window opens; true once a login was accepted.
inline bool LoginSucceeded = false;

// The account's loginname as stored, trimmed.
inline QString CurrentLoginName;

// The account's rights text (qx), trimmed; empty when the column is Null.
inline QString CurrentRights;

} // namespace ProcessValues
