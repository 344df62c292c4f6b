#pragma once

#include "common/db/ConnectionSettings.h"

#include <QSqlDatabase>
#include <QString>

// The exam machines' own role on the server. It may connect to the school's
// database and run the exam functions (ExamFunctions), and nothing else: no
// table of the database, no teacher, no other student, no result, no score,
// no right answer. The teachers' role owns the tables and the functions.
namespace ExamRole {

// The role of a database's exam machines: "<database>_exam".
QString nameFor(const QString& database);

// Creates the role, or gives an existing one the new password, and gives it
// the right to connect and to run the exam functions. The connection's role
// must be allowed to create roles. Throws DbError.
void setUp(const QSqlDatabase& db, const QString& role, const QString& password);

// The command "examadmin --exam-role FOLDER": on the server that the
// settings file names, sets up the exam role of its database with a new
// random password, and writes into the folder what the exam machines need:
// examdb.ini naming the server and the role, and the password file
// exam.pgpass (readable by its owner only). The exit code of the command.
int runCommand(const ConnectionSettings::Choice& choice, const QString& folder);

} // namespace ExamRole
