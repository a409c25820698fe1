// What flow accounting needs to know of an address, remembered per address.
#include "intake/AddressFacts.h"

size_t TAddressFacts::SlotOfV6(const TAddress& address)
{
    return qHash(address, QHashSeed::globalSeed()) & ((size_t(1) << kBits) - 1);
}

void TAddressFacts::Learn(Slot& slot, const TTables& tables, const TAddress& address)
{
    slot.Address = address;
    slot.Generation = tables.AddressGeneration();
    slot.Known.Local = tables.IsLocalAddress(address);
    slot.Known.HostRow = slot.Known.Local ? tables.FindHost(address) : -1;
}
