// write_sample_capture FILE: writes three datagrams with the capture writer, for
// the test that has other programs read the file: 92, 96 and 91 bytes from
// 192.168.1.20:50123 to 127.0.0.1:40000, stamped 1700000000.000001 and 20 ms apart.
#include <chrono>
#include <cstdio>
#include <vector>

#include "companions/capture/pcap_writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_sample_capture FILE\n");
        return 2;
    }
    // Binary mode keeps the pcap bytes unaltered where text mode would translate line endings.
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const auto header = PcapFileHeader();
    // written collects success across all writes. Once one write falls short, the &&
    // short-circuits every later write, and the failure is reported after the close.
    bool written = std::fwrite(header.data(), 1, header.size(), out) == header.size();
    // 1'700'000'000'000'001 microseconds is 1700000000 seconds plus 1 microsecond after the epoch.
    const std::chrono::system_clock::time_point first{
        std::chrono::microseconds{1'700'000'000'000'001}};
    int index = 0;
    for (const std::size_t size : {std::size_t{92}, std::size_t{96}, std::size_t{91}}) {
        std::vector<std::byte> payload(size);
        for (std::size_t i = 0; i < size; ++i) {
            // Each payload byte depends on its position and the payload size, wrapping modulo 256
            // in the cast. For size 92, byte 0 is 92 and byte 1 is 99.
            payload[i] = static_cast<std::byte>(i * 7 + size);
        }
        const CapturedDatagram datagram{
            {{{192, 168, 1, 20}, 50123}, {{127, 0, 0, 1}, 40000}, payload},
            first + index++ * std::chrono::milliseconds{20}};
        const auto record = PcapRecord(datagram);
        written = written && std::fwrite(record.data(), 1, record.size(), out) == record.size();
    }
    // fclose runs first, so the file is closed on every path. A failed write alone also gives
    // status 1.
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
