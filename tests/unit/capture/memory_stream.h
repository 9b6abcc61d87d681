#pragma once

#include <cstddef>
#include <istream>
#include <span>
#include <streambuf>

// An input stream over bytes in memory, without copying them, for feeding the
// capture reader in tests and in the fuzzer.
class MemoryStream : public std::istream {
public:
    explicit MemoryStream(std::span<const std::byte> bytes) : std::istream(&m_buffer) {
        // A get area is only ever read through; std::streambuf asks for char*.
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
        m_buffer.Set(begin, begin + bytes.size());
    }

private:
    class Buffer : public std::streambuf {
    public:
        void Set(char* begin, char* end) { setg(begin, begin, end); }
    };
    Buffer m_buffer;
};
