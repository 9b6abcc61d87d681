#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The program's resource table as plain data. It is read here, in a source file of
// its own, because the table's vocabulary and <windows.h> spell the same names.

struct TemplateControlData {
    int id;
    bool isIcon;        // an SS_ICON static
    bool isStaticText;  // a static that shows text
    std::u16string text;
    int x, y, width, height;  // dialog units
};

struct TemplateData {
    unsigned id;
    std::uint32_t style;
    std::u16string caption;
    std::u16string fontName;
    int fontPointSize;
    int width, height;  // dialog units
    std::vector<TemplateControlData> controls;
};

struct StringData {
    unsigned id;
    std::u16string text;
};

struct VersionData {
    unsigned major, minor, patch, build;
};

std::optional<TemplateData> FindTemplateData(unsigned id);
std::vector<StringData> StringTableData();
VersionData VersionRecordData();
std::span<const std::byte> IconFileData(unsigned id);
