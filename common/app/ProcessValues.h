#pragma once

#include <QString>

// The values one running program shares between its windows. The shared
// database connection itself is Db::SharedConnection().
namespace ProcessValues {

// The database the connection was opened on: the driver and the file, or
// the server's address (never a password).
inline QString ConnectionString;

// "dj": the database is the file exam.mdb (beside the program, or in an
// installed copy's data folder) and the clock is the local machine's. "wl":
// the database is on a server named by the settings file, and the clock is
// the server's.
inline QString DatabaseMode;

inline bool onServer()
{
    return DatabaseMode == QLatin1String("wl");
}

// examadmin: the display name of the signed-in teacher; "" until sign-in.
inline QString CurrentUserName;

// examdesk: the student confirmed the sign-in window.
inline bool SignInConfirmed = false;

} // namespace ProcessValues
