/*
 * Copies the program's resource table into the plain structs declared beside it: a dialog template
 * and its controls found by ID, every string, the version record, and an icon's file bytes found
 * by ID. Each lookup scans its list in order and takes the first entry whose ID matches. A miss
 * gives nullopt or an empty span.
 */
#include "tests/e2e/wine/probe/template_data.h"

#include "platform/resource_table.h"

std::optional<TemplateData> FindTemplateData(unsigned id) {
    for (const DialogTemplate& dialog : ApplicationResources().dialogs) {
        if (dialog.id != id) {
            continue;
        }
        // Width and height come from the bounds' size. The controls vector starts empty and is
        // filled in template order below.
        TemplateData data{dialog.id,
                          dialog.style,
                          std::u16string(dialog.caption),
                          std::u16string(dialog.fontName),
                          dialog.fontPointSize,
                          dialog.bounds.Width(),
                          dialog.bounds.Height(),
                          {}};
        for (const DialogControl& control : dialog.controls) {
            const bool isStatic = control.controlClass == ControlClass::Static;
            // SS_ICON is a value of the type field, not a flag, so the style is masked with
            // SS_TYPEMASK before comparing. A static is marked as an icon or as text, never both,
            // and a non-static control is neither.
            const bool isIcon = isStatic && (control.style & SS_TYPEMASK) == SS_ICON;
            data.controls.push_back({control.id, isIcon, isStatic && !isIcon,
                                     std::u16string(control.text), control.bounds.left,
                                     control.bounds.top, control.bounds.Width(),
                                     control.bounds.Height()});
        }
        return data;
    }
    return std::nullopt;
}

std::vector<StringData> StringTableData() {
    std::vector<StringData> strings;
    for (const StringResource& string : ApplicationResources().strings) {
        strings.push_back({string.id, std::u16string(string.text)});
    }
    return strings;
}

VersionData VersionRecordData() {
    const VersionResource& version = ApplicationResources().version;
    return {version.major, version.minor, version.patch, version.build};
}

std::span<const std::byte> IconFileData(unsigned id) {
    for (const IconResource& icon : ApplicationResources().icons) {
        if (icon.id == id) {
            // The span views the icon's file bytes; it does not copy them.
            return icon.icoFile;
        }
    }
    return {};
}
