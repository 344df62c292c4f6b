/*
 * Queries the teacher table and turns a login attempt into a LoginOutcome. checkLogin() returns
 * early with the default UnknownName when no row matches, and fills in the names and rights only
 * after the password has verified.
 */
#include "examadmin/shell/TeacherAccounts.h"

#include "common/util/PasswordHash.h"

namespace TeacherAccounts {

RecordsetPtr openByLoginName(const QString& loginName)
{
    return OpenRecordset(QStringLiteral("select * from teacher where lower(loginname) = lower(?)"),
                         {loginName});
}

RecordsetPtr openAll()
{
    return OpenRecordset(QStringLiteral("select * from teacher order by id"));
}

LoginOutcome checkLogin(const QString& typedName, const QString& typedPassword)
{
    LoginOutcome outcome;
    const RecordsetPtr rs = openByLoginName(typedName.trimmed());
    if (rs->RecordCount() == 0)
        return outcome;
    // Only the first matching row is tried, even if several login names differ just in letter
    // case.
    rs->MoveFirst();
    if (!PasswordHash::verify(typedPassword, rs->Fields(QStringLiteral("pw")).toString())) {
        outcome.result = LoginOutcome::WrongPassword;
        return outcome;
    }
    outcome.result = LoginOutcome::Accepted;
    outcome.loginName = rs->Fields(QStringLiteral("loginname")).toString().trimmed();
    outcome.userName = rs->Fields(QStringLiteral("chineseName")).toString().trimmed();
    outcome.rights = rs->Fields(QStringLiteral("qx")).toString().trimmed();
    return outcome;
}

} // namespace TeacherAccounts
