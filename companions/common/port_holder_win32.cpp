// <winsock2.h> before <windows.h>, which would otherwise bring the older sockets header.
#include <winsock2.h>

#include <windows.h>

#include <iphlpapi.h>
#include <tlhelp32.h>

#include <memory>
#include <string>
#include <vector>

#include "companions/common/port_holder.h"
#include "companions/common/wide_text_win32.h"

namespace {

// The system's UDP table with each socket's owning process, or nothing when it
// cannot be read. DWORD storage keeps the table's rows aligned.
std::optional<std::vector<DWORD>> UdpTableWithOwners() {
    std::vector<DWORD> storage;
    ULONG size = 0;
    // The table can grow between asking for its size and reading it.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD status =
            GetExtendedUdpTable(storage.data(), &size, FALSE, AF_INET, UDP_TABLE_OWNER_PID, 0);
        if (status == NO_ERROR) {
            return storage;
        }
        if (status != ERROR_INSUFFICIENT_BUFFER) {
            return std::nullopt;
        }
        storage.resize(size / sizeof(DWORD) + 1);
    }
    return std::nullopt;
}

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

std::wstring FileNameOf(const std::wstring& path) {
    const auto separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

std::optional<std::wstring> ImageNameFromProcess(DWORD processId) {
    const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) {
        return std::nullopt;
    }
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        auto length = static_cast<DWORD>(path.size());
        if (QueryFullProcessImageNameW(process.get(), 0, path.data(), &length)) {
            path.resize(length);
            return FileNameOf(path);
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || path.size() >= 32768) {
            return std::nullopt;
        }
        path.resize(path.size() * 2);
    }
}

// The snapshot names processes that cannot be opened, such as another user's or
// the system's own.
std::optional<std::wstring> ImageNameFromSnapshot(DWORD processId) {
    const HANDLE taken = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (taken == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const UniqueHandle snapshot(taken);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == processId) {
            return std::wstring(entry.szExeFile);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<PortHolder> FindUdpPortHolder(std::uint16_t port, const std::filesystem::path&) {
    const auto storage = UdpTableWithOwners();
    if (!storage) {
        return std::nullopt;
    }
    const auto* table = reinterpret_cast<const MIB_UDPTABLE_OWNER_PID*>(storage->data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_UDPROW_OWNER_PID& row = table->table[i];
        // The port is in network order in the row's low 16 bits. An owner of 0 is
        // no process: a socket whose owner the system does not know.
        if (ntohs(static_cast<u_short>(row.dwLocalPort)) != port || row.dwOwningPid == 0) {
            continue;
        }
        auto name = ImageNameFromProcess(row.dwOwningPid);
        if (!name) {
            name = ImageNameFromSnapshot(row.dwOwningPid);
        }
        return PortHolder{row.dwOwningPid, name ? Utf8FromWide(*name) : std::string(),
                          PortHolder::Seen::Named};
    }
    return std::nullopt;
}
