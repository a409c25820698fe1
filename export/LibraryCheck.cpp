// The database libraries the export needs: the MySQL/MariaDB client library and Qt's
// MySQL driver.
#include "export/LibraryCheck.h"

#include <QLibrary>
#include <QSqlDatabase>

bool MySqlClientLibraryPresent()
{
    const struct {
        const char* name;
        int version;
    } candidates[] = {{"mariadb", 3}, {"mysqlclient", 21}, {"mysqlclient", 18}};
    for (const auto& candidate : candidates) {
        QLibrary library(QString::fromLatin1(candidate.name), candidate.version);
        if (library.load())
            return true;
    }
    return false;
}

bool MySqlDriverPresent()
{
    return QSqlDatabase::isDriverAvailable(QStringLiteral("QMYSQL"));
}
