/*
 * Reads back the resources of the executable that runs a window and sets them beside the program's
 * resource table. ExecutableResources finds the image path from the window's process, maps the
 * file as data, and copies everything it needs out of that mapping before freeing it. Icon images
 * from the .ico bytes and from the icon resources become IconImage values, so the two lists
 * compare entry by entry.
 */
#include "tests/e2e/wine/probe/executable_resources.h"

#include <cstring>
#include <span>
#include <vector>

#include "tests/e2e/wine/probe/template_data.h"

namespace {

constexpr unsigned kIconId = 128;
constexpr unsigned kManifestId = 1;  // CREATEPROCESS_MANIFEST_RESOURCE_ID

// An empty path comes back when the process can't be opened or the query fails; on success the
// length holds the characters written, so the resize trims the buffer to the path.
std::wstring ImagePath(HWND window) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr) {
        return {};
    }
    std::wstring path(MAX_PATH * 4, L'\0');
    DWORD length = static_cast<DWORD>(path.size());
    const bool ok = QueryFullProcessImageNameW(process, 0, path.data(), &length) != FALSE;
    CloseHandle(process);
    path.resize(ok ? length : 0);
    return path;
}

// The span is empty when the resource is absent or won't load; otherwise it points into the loaded
// module and lasts only until the module is freed.
std::span<const std::byte> ResourceBytes(HMODULE module, unsigned id, const wchar_t* type) {
    const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    const HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    if (loaded == nullptr) {
        return {};
    }
    return {static_cast<const std::byte*>(LockResource(loaded)), SizeofResource(module, found)};
}

// A value-initialised T, zero for the integers read here, comes back when the field would run past
// the end, so truncated data reads as zeros.
template <typename T>
T Read(std::span<const std::byte> bytes, std::size_t offset) {
    T value{};
    if (offset + sizeof value <= bytes.size()) {
        std::memcpy(&value, bytes.data() + offset, sizeof value);
    }
    return value;
}

// One image of an icon: the size and colour fields both directories share, and its bytes.
struct IconImage {
    std::vector<std::byte> directoryFields;
    std::vector<std::byte> bytes;
    friend bool operator==(const IconImage&, const IconImage&) = default;
};

constexpr std::size_t kDirectoryHeader = 6;
constexpr std::size_t kSharedFields = 12;  // width .. byte count
constexpr std::size_t kFileEntry = 16;     // then a 32-bit file offset
constexpr std::size_t kGroupEntry = 14;    // then a 16-bit resource ID

// An .ico file is a 6-byte header with the image count at offset 4, then 16-byte entries with the
// byte count at +8 and the file offset at +12; any entry or image past the end empties the whole
// result.
std::vector<IconImage> ImagesOfIcoFile(std::span<const std::byte> file) {
    std::vector<IconImage> images;
    const auto count = Read<WORD>(file, 4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = kDirectoryHeader + i * kFileEntry;
        const auto size = Read<DWORD>(file, entry + 8);
        const auto offset = Read<DWORD>(file, entry + 12);
        if (entry + kFileEntry > file.size() || offset + size > file.size()) {
            return {};
        }
        images.push_back({{file.begin() + static_cast<std::ptrdiff_t>(entry),
                           file.begin() + static_cast<std::ptrdiff_t>(entry + kSharedFields)},
                          {file.begin() + offset, file.begin() + offset + size}});
    }
    return images;
}

// A group directory shares the header but has 14-byte entries ending in the image's resource ID at
// +12, so its first 12 bytes line up with an .ico entry's.
std::vector<IconImage> ImagesOfIconResource(HMODULE module, unsigned id) {
    std::vector<IconImage> images;
    const std::span<const std::byte> group =
        ResourceBytes(module, id, MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    const auto count = Read<WORD>(group, 4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = kDirectoryHeader + i * kGroupEntry;
        if (entry + kGroupEntry > group.size()) {
            return {};
        }
        const auto imageId = Read<WORD>(group, entry + 12);
        const std::span<const std::byte> image =
            ResourceBytes(module, imageId, MAKEINTRESOURCEW(3));  // RT_ICON
        images.push_back({{group.begin() + static_cast<std::ptrdiff_t>(entry),
                           group.begin() + static_cast<std::ptrdiff_t>(entry + kSharedFields)},
                          {image.begin(), image.end()}});
    }
    return images;
}

// Eight numbers, the four parts of the file version then the four of the product version; empty
// when the file has no version block or its root value can't be read.
std::vector<int> FileVersion(const std::wstring& path) {
    DWORD ignored = 0;
    std::vector<std::byte> block(GetFileVersionInfoSizeW(path.c_str(), &ignored));
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (block.empty() ||
        !GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(block.size()), block.data()) ||
        !VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) ||
        info == nullptr) {
        return {};
    }
    return {HIWORD(info->dwFileVersionMS),    LOWORD(info->dwFileVersionMS),
            HIWORD(info->dwFileVersionLS),    LOWORD(info->dwFileVersionLS),
            HIWORD(info->dwProductVersionMS), LOWORD(info->dwProductVersionMS),
            HIWORD(info->dwProductVersionLS), LOWORD(info->dwProductVersionLS)};
}

}  // namespace

JsonObject ExecutableResources(HWND window) {
    const std::wstring path = ImagePath(window);
    const HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    JsonObject answer;
    answer.Add("path", std::u16string(path.begin(), path.end())).Add("loaded", module != nullptr);
    if (module == nullptr) {
        return answer;
    }
    std::vector<JsonObject> strings;
    for (const StringData& string : StringTableData()) {
        wchar_t* text = nullptr;
        // With a buffer size of 0, LoadStringW stores a read-only pointer into the module and
        // returns the length, so the text is copied here while the module is still loaded.
        const int length = LoadStringW(module, string.id, reinterpret_cast<wchar_t*>(&text), 0);
        JsonObject entry;
        entry.Add("id", static_cast<int>(string.id))
            .Add("table", string.text)
            .Add("executable", std::u16string(text, text + (length > 0 ? length : 0)));
        strings.push_back(entry);
    }
    const std::span<const std::byte> manifest =
        ResourceBytes(module, kManifestId, MAKEINTRESOURCEW(24));  // RT_MANIFEST
    const std::u16string manifestText(
        reinterpret_cast<const char*>(manifest.data()),
        reinterpret_cast<const char*>(manifest.data()) + manifest.size());
    const std::vector<IconImage> fromFile = ImagesOfIcoFile(IconFileData(kIconId));
    const std::vector<IconImage> fromExecutable = ImagesOfIconResource(module, kIconId);
    // Freed only now, since the manifest span and the icon spans pointed into this mapping and
    // have all been copied out.
    FreeLibrary(module);

    const VersionData version = VersionRecordData();
    const auto v = [](unsigned part) { return static_cast<int>(part); };
    answer.Add("strings", strings)
        .Add("manifest", manifestText)
        .Add("icon_images", static_cast<int>(fromExecutable.size()))
        .Add("icon_is_the_ico_file", !fromFile.empty() && fromFile == fromExecutable)
        .Add("version_table", std::vector<int>{v(version.major), v(version.minor), v(version.patch),
                                               v(version.build)})
        .Add("version_executable", FileVersion(path));
    return answer;
}
