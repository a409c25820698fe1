// The IEEE OUI registry the program carries (naming/oui.txt, compiled in): the lines of the
// manufacturer list (naming/VendorList.h).
#pragma once

#include <QByteArray>
#include <QList>

// "XX:XX:XX|Name" lines in ascending order of the OUI; an OUI the registry lists more than
// once keeps its entries in the registry's order.
QList<QByteArray> RegistryVendorLines();
