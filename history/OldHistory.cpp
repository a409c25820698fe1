// Reading the history file of earlier releases.
#include "history/OldHistory.h"

#include <QList>
#include <map>

namespace {
// A line holds at most an address, three numbers and 84 slots of three: about 3 kB.
constexpr qsizetype kLongestLine = 8 * 1024;
constexpr int kMinutes = 60;
constexpr int kHours = 24;

struct TSlot {
    qint64 Index = 0; // minute or hour since the epoch
    qint64 UpKb = 0;
    qint64 DownKb = 0;
};

// "index,up,down" with each a number in its range.
bool ReadSlot(const QByteArray& field, TSlot& slot)
{
    const QList<QByteArray> parts = field.split(',');
    if (parts.size() != 3)
        return false;
    bool a = false, b = false, c = false;
    slot.Index = parts[0].toInt(&a);
    slot.UpKb = parts[1].toUInt(&b);
    slot.DownKb = parts[2].toUInt(&c);
    return a && b && c && slot.Index >= 0;
}

struct THostLine {
    TAddress Address;
    std::vector<TSlot> Minutes;
    std::vector<TSlot> Hours;
};

// "ADDRESS UP DOWN LASTLOOK m SLOT... h SLOT...".
std::optional<THostLine> ReadLine(const QByteArray& line)
{
    if (line.size() < 6 || line.size() > kLongestLine)
        return std::nullopt;
    const QList<QByteArray> fields = line.split(' ');
    const std::optional<TAddress> address =
        fields.size() >= 6 ? TAddress::Parse(fields[0]) : std::nullopt;
    if (!address)
        return std::nullopt;
    THostLine host{*address, {}, {}};
    std::vector<TSlot>* list = nullptr;
    for (qsizetype i = 4; i < fields.size(); ++i) {
        if (fields[i] == "m" || fields[i] == "h") {
            list = fields[i] == "m" ? &host.Minutes : &host.Hours;
            continue;
        }
        TSlot slot;
        const int bound = list == &host.Minutes ? kMinutes : kHours;
        if (!list || !ReadSlot(fields[i], slot) || int(list->size()) >= bound ||
            (!list->empty() && list->back().Index >= slot.Index))
            return std::nullopt;
        list->push_back(slot);
    }
    return host;
}
} // namespace

std::vector<TUsageBatch> TOldHistory::Batches(const QByteArray& text, const TDeviceOf& deviceOf,
                                              qint64 firstId)
{
    qsizetype from = text.indexOf('\n') + 1;
    if (from == 0 || QByteArrayView(text).first(from - 1) != "TarvikHistory 1")
        return {};
    std::map<qint64, TUsageBatch> byMinute;
    const auto add = [&](qint64 minute, const TUsageRow& device, qint64 upKb, qint64 downKb) {
        if (upKb <= 0 && downKb <= 0)
            return;
        TUsageBatch& batch = byMinute[minute];
        batch.Minute = minute * 60;
        batch.Rows.push_back({device.Device, device.Name, upKb * 1024, downKb * 1024});
    };
    // Line by line: a list of every line first would cost far more than the file.
    while (from < text.size()) {
        qsizetype end = text.indexOf('\n', from);
        if (end < 0)
            end = text.size();
        const std::optional<THostLine> host = ReadLine(text.mid(from, end - from));
        from = end + 1;
        if (!host)
            continue;
        const TUsageRow device = deviceOf(host->Address);
        for (const TSlot& minute : host->Minutes)
            add(minute.Index, device, minute.UpKb, minute.DownKb);
        // An hour's minutes are in it too; the rest of it is kept at its start.
        for (const TSlot& hour : host->Hours) {
            qint64 up = hour.UpKb, down = hour.DownKb;
            for (const TSlot& minute : host->Minutes) {
                if (minute.Index / kMinutes == hour.Index) {
                    up -= minute.UpKb;
                    down -= minute.DownKb;
                }
            }
            add(hour.Index * kMinutes, device, std::max<qint64>(up, 0), std::max<qint64>(down, 0));
        }
    }
    std::vector<TUsageBatch> batches;
    for (auto& [minute, batch] : byMinute) {
        batch.Id = firstId++;
        batches.push_back(std::move(batch));
    }
    return batches;
}
