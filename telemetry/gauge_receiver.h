#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/async_socket.h"
#include "telemetry/gauge_packet.h"

// Opens `socket` as the dashboard receiver: UDP, every local IPv4 address, `port`.
// Fails quietly (for instance when another program holds the port); the socket
// then stays closed and every poll yields nothing.
bool OpenGaugeReceiver(CAsyncSocket& socket, std::uint16_t port = kGaugePort);

// Takes at most one datagram off the socket without blocking and yields it decoded
// when it was exactly kGaugePacketSize bytes long; any other datagram is consumed
// and dropped. The sender is reported whenever a datagram was taken.
std::optional<GaugePacket> PollGaugePacket(CAsyncSocket& socket, std::u16string& senderAddress,
                                           unsigned int& senderPort);

// The accepted datagrams the window has not shown yet, shown one per tick. A sender
// at up to one datagram a tick has each of them shown, in order; two in one tick show
// on two ticks. A faster sender would fill the socket's queue and be shown ever
// later, and once the queue is full the system would drop the newest; so each tick
// takes all that is waiting and the backlog keeps only the newest few: the readout
// stays a tick or two behind the newest datagram whatever the rate, and shows the
// last one sent within two ticks of its arrival.
class GaugeBacklog {
public:
    // Datagrams kept besides the one the next tick shows: absorbs a tick that came
    // late without losing a datagram of a sender at the tick's own rate.
    static constexpr std::size_t kMaxHeld = 2;

    // Adds the newest accepted datagram; the oldest is skipped when too many wait.
    void Take(GaugePacket packet);
    // The oldest datagram not shown yet, taken out of the backlog.
    std::optional<GaugePacket> Next();

private:
    // A ring, oldest at m_first.
    std::array<GaugePacket, kMaxHeld + 1> m_waiting;
    std::size_t m_first = 0;
    std::size_t m_count = 0;
};

// Receives per tick at most: bounds what a flood costs a tick. It is well above the
// datagrams a default receive queue holds, so a tick still empties it.
inline constexpr int kMaxReceivesPerTick = 512;

// Takes every datagram waiting on `socket` without blocking, at most
// kMaxReceivesPerTick, into `backlog` when it is exactly kGaugePacketSize bytes long;
// the others are consumed and dropped. The sender is that of the last one taken.
void DrainGaugeReceiver(CAsyncSocket& socket, GaugeBacklog& backlog, std::u16string& senderAddress,
                        unsigned int& senderPort);
