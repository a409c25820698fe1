// sFlow version 5 datagrams (sflow.org, "sFlow Version 5"): the agent's header, then samples.
// Flow samples (format 1) and expanded flow samples (3) give one flow each: from the sampled
// packet's own header (a raw packet header record: Ethernet with 802.1Q or QinQ tags, or a
// bare IPv4 or IPv6 header), or, without one, from an IPv4 (3) or IPv6 (4) data record. Its
// bytes are the packet's IP length times the sampling rate, so that sFlow and NetFlow of the
// same traffic agree at the IP layer. Counter samples, other records and other formats are
// skipped by their length; every length is checked against what is left. The frame's MACs
// are kept beside each flow, for learning which device an address belongs to.
#pragma once

#include "intake/DecodedDatagram.h"

#include <QByteArrayView>

// The version flow intake counts sFlow under (it has its own port; no NetFlow version).
constexpr int kSflowVersion = 6343;

// Decodes the datagram into decoded: Agent, Domain (the sub-agent), Sequence (the
// sub-agent's datagram sequence, advancing by one), the flows. False when it was cut short
// or held what cannot be read (what came before counts); HeaderRead tells whether anything
// could be read at all.
bool DecodeSflowDatagram(QByteArrayView datagram, TDecodedDatagram& decoded);
