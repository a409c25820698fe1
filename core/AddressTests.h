// Address classification: purely textual tests over the network lists. A subnet entry
// matches the addresses that begin with it followed by "."; an address entry matches
// itself exactly.
#pragma once

#include "core/Rows.h"

#include <QByteArrayView>

// Four decimal numbers from 0 to 255, without leading zeros, joined by ".": the form flow
// datagrams' addresses are written in, and so the only one the tests can match.
bool IsDottedAddress(QByteArrayView address);

bool IsLocalAddress(const TNetworkLists& lists, QByteArrayView address);
bool IsIgnoredAddress(const TNetworkLists& lists, QByteArrayView address);
// Local and not ignored: a host the host view shows and the export sends, a "user".
bool IsUserAddress(const TNetworkLists& lists, QByteArrayView address);
