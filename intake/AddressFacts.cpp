// What flow accounting needs to know of an address, remembered per numeric address.
#include "intake/AddressFacts.h"

TAddressFacts::Facts TAddressFacts::Lookup(const TTables& tables, quint32 address)
{
    if (m_slots.empty())
        m_slots.resize(size_t(1) << kBits);
    Slot& slot = m_slots[(address * 2654435761u) >> (32 - kBits)];
    if (slot.Generation != tables.AddressGeneration() || slot.Address != address) {
        char text[kDottedMax];
        const QByteArrayView dotted(text, FormatDotted(address, text));
        slot.Address = address;
        slot.Generation = tables.AddressGeneration();
        slot.Known.Local = tables.IsLocalAddress(dotted);
        slot.Known.HostRow = slot.Known.Local ? tables.FindHost(dotted) : -1;
    }
    return slot.Known;
}
