// The database libraries the export needs: the MySQL/MariaDB client library and Qt's
// MySQL driver.
#pragma once

bool MySqlClientLibraryPresent();
bool MySqlDriverPresent();
