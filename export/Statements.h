// The statements the export sends, as values: each one its first line and its rows of
// values. A statement is shown as text with its values written in (quoted values between
// single quotes as they stand, numbers bare), and sent with every value bound, so that no
// text from a datagram can change what a statement does.
#pragma once

#include "core/FlowRecord.h"
#include "core/Rows.h"

#include <QByteArray>
#include <QVariantList>
#include <vector>

struct TSqlValue {
    enum Kind {
        Expression, // an expression of the server's, such as curtime()
        Number,     // a bare value
        Text,       // a quoted value
    };
    Kind Type = Text;
    QByteArray Bytes; // the expression or the text
    qint64 Value = 0; // the number

    static TSqlValue Expr(const char* expression) { return {Expression, expression, 0}; }
    static TSqlValue Num(qint64 number) { return {Number, {}, number}; }
    static TSqlValue Txt(const QByteArray& text) { return {Text, text, 0}; }
};

using TSqlRow = std::vector<TSqlValue>;

struct TSqlStatement {
    QByteArray FirstLine;
    std::vector<TSqlRow> Rows; // none for a statement of one line

    // The statement with its values written in: "insert into ...\nvalues(...)". Rows after
    // the first follow as ",(...)".
    QByteArray PlainText() const;
    // The same with a placeholder for every number and text, and those values in order.
    QByteArray PreparedText() const;
    QVariantList BoundValues() const;
    // About how many bytes the statement takes on the wire.
    qsizetype WireSize() const;
};

// Rows sent as the lines of a file with LOAD DATA LOCAL INFILE. The statement names the
// file; the connection answers the server's request for it with these lines from memory,
// and answers a request for any other file with nothing.
struct TSqlLoad {
    QByteArray Statement;
    QByteArray Lines; // tab-separated values, one line per row
};

namespace Sql {
// Statements without rows.
TSqlStatement Delete(const char* table);

// The first lines of the inserts.
extern const char* const DetailedTraffic;
// The same row with its values as placeholders, for MariaDB's bulk execution.
extern const char* const DetailedTrafficBulk;
extern const char* const CompressedTraffic;
extern const char* const CurrentHost;
extern const char* const CurrentHostWithoutIpv6;
extern const char* const Router;
extern const char* const WirelessClient;
extern const char* const RefreshTime;

// The rows of the inserts.
TSqlRow DetailedTrafficRow(const FlowRecord& flow);
// The same rows as one bulk load: the lines hold numbers and addresses only.
TSqlLoad DetailedTrafficLoad(const std::vector<FlowRecord>& flows);
// The file name the bulk loads give.
extern const char* const LoadedFile;
TSqlRow CompressedTrafficRow(const THostRow& host);
// withIpv6: the row has the column of the host's IPv6 addresses (CurrentHost, not
// CurrentHostWithoutIpv6).
TSqlRow CurrentHostRow(const THostRow& host, bool online, bool withIpv6);
TSqlRow RouterRow(const TRouterRow& router);
TSqlRow WirelessClientRow(const TClientRow& client, bool online);
TSqlRow RefreshTimeRow();
} // namespace Sql
