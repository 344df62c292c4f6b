#pragma once

#include "common/db/Recordset.h"

#include <QString>

// Reading the teacher table for the login, the password change and the
// account windows. Login names are compared as the school's desktop database
// always compared them: blind to letter case, so "AAA" finds "aaa" and a
// second account differing only in case is refused.
namespace TeacherAccounts {

// The rows whose loginname equals the name (the caller trims it).
RecordsetPtr openByLoginName(const QString& loginName);

// Every account, oldest first (ids begin with their creation time), for
// the account grids.
RecordsetPtr openAll();

struct LoginOutcome
{
    enum Result { UnknownName, WrongPassword, Accepted };
    Result result = UnknownName;
    QString loginName; // trimmed, as stored
    QString userName;  // chineseName, trimmed
    QString rights;    // qx, trimmed; empty for Null
};

// The login check: the typed name trimmed finds the account; the typed
// password matches when it verifies against the stored hash, blind to
// letter case and surrounding blanks. A stored pw that is not a hash
// never matches.
LoginOutcome checkLogin(const QString& typedName, const QString& typedPassword);

} // namespace TeacherAccounts
