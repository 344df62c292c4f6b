#pragma once

#include <QSqlDatabase>
#include <QStringList>

// What a new database holds besides its tables: the lists no window
// maintains, the settings with their defaults, and the first teacher account.
namespace DeliveredData {

QStringList examTypes();        // kaoshileixing
QStringList statusCategories(); // zhuangtaifenlei
QStringList ethnicGroups();     // minzu, 汉族 first

// The rights text of an account that holds every right.
QString allRights();

// The first account's login name and display name.
QString firstLoginName();
QString firstDisplayName();

// Fills the lists, the settings and the first account. Throws DbError.
void fill(const QSqlDatabase& db);

} // namespace DeliveredData
