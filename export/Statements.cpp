// The statements the export sends, as values.
#include "export/Statements.h"

#include "core/Clock.h"
#include "core/Tables.h"

#include <charconv>

namespace {
// Inline form for the plain text: an expression goes in verbatim, a number as its decimal digits,
// and a text between single quotes.
QByteArray Written(const TSqlValue& value)
{
    switch (value.Type) {
    case TSqlValue::Expression:
        return value.Bytes;
    case TSqlValue::Number:
        return QByteArray::number(value.Value);
    case TSqlValue::Text:
        break;
    }
    return '\'' + value.Bytes + '\'';
}

// Expressions stay in the prepared text; every other value becomes ?, which is why BoundValues
// skips expressions to keep the order matched.
QByteArray Placeholder(const TSqlValue& value)
{
    return value.Type == TSqlValue::Expression ? value.Bytes : QByteArray("?");
}

// Two rows (1,'a') and (2,'b') give the first line, then "\nvalues(1,'a'),(2,'b')"; with no rows
// only the first line remains, as for a Delete.
template <typename Write> QByteArray Text(const TSqlStatement& statement, Write write)
{
    QByteArray text = statement.FirstLine;
    for (size_t row = 0; row < statement.Rows.size(); ++row) {
        text += row == 0 ? "\nvalues(" : ",(";
        const TSqlRow& values = statement.Rows[row];
        for (size_t i = 0; i < values.size(); ++i)
            text += (i ? "," : "") + write(values[i]);
        text += ')';
    }
    return text;
}
} // namespace

QByteArray TSqlStatement::PlainText() const
{
    return Text(*this, Written);
}

QByteArray TSqlStatement::PreparedText() const
{
    return Text(*this, Placeholder);
}

// Values are bound in row order, one for each ? that Placeholder left, so Number and Text only.
QVariantList TSqlStatement::BoundValues() const
{
    QVariantList values;
    for (const TSqlRow& row : Rows) {
        for (const TSqlValue& value : row) {
            if (value.Type == TSqlValue::Number)
                values.append(QVariant::fromValue(value.Value));
            else if (value.Type == TSqlValue::Text)
                values.append(QVariant(value.Bytes));
        }
    }
    return values;
}

// An estimate rather than the exact length: each value counts its Bytes plus 12, and the first
// line is counted once.
qsizetype TSqlStatement::WireSize() const
{
    qsizetype size = FirstLine.size();
    for (const TSqlRow& row : Rows) {
        for (const TSqlValue& value : row)
            size += value.Bytes.size() + 12;
    }
    return size;
}

namespace Sql {
// A complete statement: the two time columns come from the server, and the five columns after them
// take one placeholder each.
const char* const DetailedTrafficBulk =
    "insert into traffic (zeit,datum,oktets,srcip,dstip,srcport,dstport) "
    "values (curtime(),curdate(),?,?,?,?,?)";
// These end at the column list; Text appends the values clause.
const char* const DetailedTraffic =
    "insert into traffic (zeit,datum,oktets,srcip,dstip,srcport,dstport)";
const char* const CompressedTraffic =
    "insert into traffic (zeit,datum,device,uloktets,dloktets,porttraffic,mac,ip)";
const char* const CurrentHost = "insert into akteth (ip,mac,status,lasttraffic,device,ipv6)";
const char* const CurrentHostWithoutIpv6 = "insert into akteth (ip,mac,status,lasttraffic,device)";
const char* const Router = "insert into aktrouter (ip,flowsequenz,lastflow,ploss)";
const char* const WirelessClient = "insert into wlanclients (rssi,mac,ip,status,location)";
const char* const RefreshTime = "insert into globals (name,value)";

TSqlStatement Delete(const char* table)
{
    return TSqlStatement{QByteArray("delete from ") + table, {}};
}

const char* const LoadedFile = "tarvik-rows";

TSqlLoad DetailedTrafficLoad(const std::vector<FlowRecord>& flows)
{
    // "4294967295\t255.255.255.255\t255.255.255.255\t65535\t65535\n", with room for any
    // 64-bit count of bytes.
    constexpr qsizetype kLongestLine =
        20 + 1 + TAddress::kTextMax + 1 + TAddress::kTextMax + 1 + 5 + 1 + 5 + 1;
    // The columns list the five fields of each line in order; zeit and datum are set by the server
    // while loading.
    TSqlLoad load{QByteArray("load data local infile '") + LoadedFile +
                      "' into table traffic (oktets,srcip,dstip,srcport,dstport)"
                      " set zeit = curtime(), datum = curdate()",
                  {}};
    // Room for the longest possible line per flow, so no bounds check is needed in the loop; 1000
    // flows reserve 1000 times kLongestLine bytes.
    load.Lines.resize(qsizetype(flows.size()) * kLongestLine);
    char* out = load.Lines.data();
    // 20 characters hold any 64-bit unsigned number; the cursor moves to the end of what was
    // written.
    const auto number = [&out](auto value) { out = std::to_chars(out, out + 20, value).ptr; };
    for (const FlowRecord& flow : flows) {
        number(flow.Bytes);
        *out++ = '\t';
        // Write returns how many characters it put at out, which moves the cursor past the
        // address.
        out += flow.SrcAddr.Write(out);
        *out++ = '\t';
        out += flow.DstAddr.Write(out);
        *out++ = '\t';
        number(flow.SrcPort);
        *out++ = '\t';
        number(flow.DstPort);
        *out++ = '\n';
    }
    // Cuts the buffer back to the bytes actually written.
    load.Lines.truncate(out - load.Lines.data());
    return load;
}

TSqlRow DetailedTrafficRow(const FlowRecord& flow)
{
    // The order matches the columns of DetailedTraffic: two server expressions, the byte count,
    // then the addresses and ports as text.
    return {TSqlValue::Expr("curtime()"),
            TSqlValue::Expr("curdate()"),
            TSqlValue::Num(flow.Bytes),
            TSqlValue::Txt(flow.SrcAddr.Text()),
            TSqlValue::Txt(flow.DstAddr.Text()),
            TSqlValue::Txt(QByteArray::number(flow.SrcPort)),
            TSqlValue::Txt(QByteArray::number(flow.DstPort))};
}

TSqlRow CompressedTrafficRow(const THostRow& host)
{
    return TSqlRow{TSqlValue::Expr("curtime()"),
                   TSqlValue::Expr("curdate()"),
                   TSqlValue::Txt(host.HostDevice),
                   TSqlValue::Num(host.HostCurrentUpBytes),
                   TSqlValue::Num(host.HostCurrentDownBytes),
                   TSqlValue::Txt(host.HostPortTraffic),
                   TSqlValue::Txt(host.HostMac),
                   TSqlValue::Txt(host.HostIp.Text())};
}

TSqlRow CurrentHostRow(const THostRow& host, bool online, bool withIpv6)
{
    // Status is text "1" or "0"; lasttraffic is SaturatingSum of the current up and down bytes, so
    // it does not wrap.
    TSqlRow row{TSqlValue::Txt(host.HostIp.Text()), TSqlValue::Txt(host.HostMac),
                TSqlValue::Txt(online ? "1" : "0"),
                TSqlValue::Num(SaturatingSum(host.HostCurrentUpBytes, host.HostCurrentDownBytes)),
                TSqlValue::Txt(host.HostDevice)};
    if (withIpv6) {
        QByteArrayList addresses;
        for (const THostIpv6& tied : host.HostIpv6) {
            // Further addresses are joined by spaces; with none, the column gets an empty text.
            if (tied.Address != host.HostIp) // that one is in ip
                addresses << tied.Address.Text();
        }
        row.push_back(TSqlValue::Txt(addresses.join(' ')));
    }
    return row;
}

TSqlRow RouterRow(const TRouterRow& router)
{
    // The order matches the columns of Router: ip, flowsequenz, lastflow, ploss.
    return TSqlRow{TSqlValue::Txt(router.RouterIp.Text()),
                   TSqlValue::Txt(QByteArray::number(router.RouterSequence)),
                   TSqlValue::Txt(ClockText(router.RouterLastFlowTime)),
                   TSqlValue::Num(router.RouterLostFlows)};
}

TSqlRow WirelessClientRow(const TClientRow& client, bool online)
{
    return {TSqlValue::Txt(client.ClientRssi), TSqlValue::Txt(client.ClientMac),
            TSqlValue::Txt(client.ClientApIp.Text()), TSqlValue::Txt(online ? "1" : "0"),
            TSqlValue::Txt(client.ClientLocation)};
}

TSqlRow RefreshTimeRow()
{
    // The name lastinsert is paired with the server's curtime() at the moment of the insert.
    return {TSqlValue::Txt("lastinsert"), TSqlValue::Expr("curtime()")};
}
} // namespace Sql
