// ticker-probe.exe: what the Windows end-to-end tests and the soak ask of Windows about the
// ticker's process and its files, from another process, as a tool of the system would.
//
//   ticker-probe counts NAME  for each line read from standard input, one line on standard
//                             output about the running process whose executable is NAME:
//                             "handles=H gdi=G", each followed by how it was counted, or
//                             "gone" when no such process runs; ends with the input.
//   ticker-probe hold PATH    opens PATH for reading and writing and shares it with nobody
//                             (share mode 0), as a virus scanner or a backup program may;
//                             prints "held", or "failed E" with the system's error code, and
//                             holds the file until its standard input ends.
//
// The handles are GetProcessHandleCount's, the GDI objects GetGuiResources'. Where the
// system answers neither (Wine counts no handles and has no GetGuiResources), the handles are
// those of the system's handle list owned by the process, and the GDI objects the used entries
// of the process's own GDI handle table, which Wine keeps where Windows keeps the shared one
// (the process's PEB names it).
#include <windows.h>

#include <tlhelp32.h>
#include <winternl.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

/// One entry of the system's extended handle list (SystemExtendedHandleInformation).
struct SystemHandleEntry {
    void* object;
    ULONG_PTR processId;
    ULONG_PTR handleValue;
    ULONG grantedAccess;
    USHORT creatorBackTraceIndex;
    USHORT objectTypeIndex;
    ULONG handleAttributes;
    ULONG reserved;
};

struct SystemHandleList {
    ULONG_PTR count;
    ULONG_PTR reserved;
    SystemHandleEntry entries[1];
};

/// One entry of a GDI handle table as Wine keeps it: a used entry has a type.
struct GdiHandleEntry {
    std::uint64_t object;
    std::uint32_t owner;
    std::uint16_t unique;
    std::uint8_t type;
    std::uint8_t flags;
    std::uint64_t userPointer;
};

constexpr ULONG kSystemExtendedHandleInformation = 64;
constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004L);
constexpr std::size_t kGdiHandles = 0x10000;
/// Where a 64-bit PEB keeps the address of the GDI handle table.
constexpr std::size_t kPebGdiTableOffset = 0xf8;

using QuerySystemInformation = NTSTATUS(WINAPI*)(ULONG, void*, ULONG, ULONG*);
using QueryInformationProcess = NTSTATUS(WINAPI*)(HANDLE, ULONG, void*, ULONG, ULONG*);

template <typename Function> Function ntdllFunction(const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), name)));
}

/// The id of a running process whose executable is `name` (without regard to case); 0 when
/// none runs.
DWORD processNamed(const wchar_t* name) {
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more && found == 0;
         more = ::Process32NextW(snapshot, &entry)) {
        if (::_wcsicmp(entry.szExeFile, name) == 0) {
            found = entry.th32ProcessID;
        }
    }
    ::CloseHandle(snapshot);
    return found;
}

/// The handles of process `id` in the system's handle list; -1 when the list cannot be had.
long handlesInSystemList(DWORD id) {
    const auto query = ntdllFunction<QuerySystemInformation>("NtQuerySystemInformation");
    if (query == nullptr) {
        return -1;
    }
    std::vector<char> buffer(1 << 20);
    NTSTATUS status = 0;
    while ((status = query(kSystemExtendedHandleInformation, buffer.data(),
                           static_cast<ULONG>(buffer.size()), nullptr)) == kInfoLengthMismatch &&
           buffer.size() < (1u << 28)) {
        buffer.resize(buffer.size() * 2);
    }
    if (status != 0) {
        return -1;
    }
    const auto* list = reinterpret_cast<const SystemHandleList*>(buffer.data());
    long count = 0;
    for (ULONG_PTR i = 0; i < list->count; ++i) {
        count += list->entries[i].processId == id;
    }
    return count;
}

/// The used entries of the GDI handle table that the process's PEB names; -1 when it cannot
/// be read.
long entriesOfGdiTable(HANDLE process) {
    const auto query = ntdllFunction<QueryInformationProcess>("NtQueryInformationProcess");
    PROCESS_BASIC_INFORMATION basic{};
    if (query == nullptr ||
        query(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0) {
        return -1;
    }
    std::uint64_t table = 0;
    SIZE_T read = 0;
    if (!::ReadProcessMemory(
            process, reinterpret_cast<const char*>(basic.PebBaseAddress) + kPebGdiTableOffset,
            &table, sizeof table, &read) ||
        table == 0) {
        return -1;
    }
    std::vector<GdiHandleEntry> entries(kGdiHandles);
    if (!::ReadProcessMemory(process, reinterpret_cast<const void*>(table), entries.data(),
                             entries.size() * sizeof(GdiHandleEntry), &read)) {
        return -1;
    }
    long used = 0;
    for (const GdiHandleEntry& entry : entries) {
        used += entry.type != 0;
    }
    return used;
}

/// One line about process `id`: its handles and GDI objects, each with how it was counted.
std::string countsOf(DWORD id) {
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
    if (process == nullptr) {
        return "gone";
    }
    std::string line;
    DWORD handles = 0;
    if (::GetProcessHandleCount(process, &handles) && handles > 0) {
        line = "handles=" + std::to_string(handles) + " (GetProcessHandleCount)";
    } else {
        line = "handles=" + std::to_string(handlesInSystemList(id)) + " (the system's handle list)";
    }
    ::SetLastError(ERROR_SUCCESS);
    const DWORD gdi = ::GetGuiResources(process, GR_GDIOBJECTS);
    if (gdi > 0 || ::GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) {
        line += " gdi=" + std::to_string(gdi) + " (GetGuiResources)";
    } else {
        line += " gdi=" + std::to_string(entriesOfGdiTable(process)) +
                " (the process's GDI handle table)";
    }
    ::CloseHandle(process);
    return line;
}

int counts(const wchar_t* name) {
    char request[256];
    while (std::fgets(request, sizeof request, stdin) != nullptr) {
        const DWORD id = processNamed(name);
        std::printf("%s\n", id == 0 ? "gone" : countsOf(id).c_str());
        std::fflush(stdout);
    }
    return 0;
}

int hold(const wchar_t* path) {
    const HANDLE file = ::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::printf("failed %lu\n", ::GetLastError());
        std::fflush(stdout);
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    char line[256];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
    }
    ::CloseHandle(file);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wcscmp(argv[1], L"counts") == 0) {
        return counts(argv[2]);
    }
    if (argc == 3 && std::wcscmp(argv[1], L"hold") == 0) {
        return hold(argv[2]);
    }
    std::fprintf(stderr, "usage: ticker-probe counts NAME | ticker-probe hold PATH\n");
    return 2;
}
