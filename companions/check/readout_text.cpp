/*
 * Converts the window's UTF-16 texts and check-box captions to UTF-8 for printing. Utf8 joins
 * surrogate pairs and hands each code point to AppendUtf8. ReadoutLines and MarksOn apply Utf8 to
 * a GaugeReadout. MarksOn takes its order from kMainWindowControls and its captions, through
 * MarkCaption, from the main dialog's template in the resource table.
 */
#include "companions/check/readout_text.h"

#include <algorithm>
#include <variant>

#include "platform/resource_table.h"
#include "resources/main_window_controls.h"
#include "resources/resource_ids.h"

namespace {

// Writes one code point as one to four bytes, chosen by its size. For example, U+00E9 is below
// 0x800, so it becomes 0xC3 (0xC0 | 0xE9 >> 6) and then 0xA9 (0x80 | 0x29).
void AppendUtf8(char32_t code, std::string& out) {
    const auto byte = [&out](char32_t value) { out.push_back(static_cast<char>(value)); };
    if (code < 0x80) {
        byte(code);
    } else if (code < 0x800) {
        byte(0xC0 | (code >> 6));
        byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        byte(0xE0 | (code >> 12));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    } else {
        byte(0xF0 | (code >> 18));
        byte(0x80 | ((code >> 12) & 0x3F));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    }
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Searches only the first template whose id is IDD_DASHMERE_DIALOG. It yields null when there is
// no such template or when that template has no control with `id`.
const DialogControl* FindMainWindowControl(int id) {
    for (const DialogTemplate& dialog : ApplicationResources().dialogs) {
        if (dialog.id != IDD_DASHMERE_DIALOG) {
            continue;
        }
        const auto found = std::find_if(dialog.controls.begin(), dialog.controls.end(),
                                        [id](const DialogControl& c) { return c.id == id; });
        return found == dialog.controls.end() ? nullptr : &*found;
    }
    return nullptr;
}

}  // namespace

std::string Utf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // The pair D83D DE00 gives high 0x3D and low 0x200, so 0x10000 + 0xF400 + 0x200 = U+1F600.
        // A pair is joined only when both halves are present, and ++i steps over the low half.
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            const char32_t high = unit - 0xD800u;
            const char32_t low = text[++i] - 0xDC00u;
            AppendUtf8(0x10000 + (high << 10) + low, out);
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendUtf8(0xFFFD, out);
        } else {
            AppendUtf8(unit, out);
        }
    }
    return out;
}

std::array<std::string, kReadoutLineCount> ReadoutLines(const GaugeReadout& readout) {
    std::array<std::string, kReadoutLineCount> lines;
    for (std::size_t i = 0; i < kReadoutLineCount; ++i) {
        lines[i] = Utf8(readout.Texts[i]);
    }
    return lines;
}

std::vector<std::string> MarksOn(const GaugeReadout& readout) {
    std::vector<std::string> captions;
    for (const MainWindowControl& control : kMainWindowControls) {
        // Only controls whose `shows` holds a ReadoutMark count, and the captions follow the order
        // of kMainWindowControls.
        const auto* mark = std::get_if<ReadoutMark>(&control.shows);
        if (mark != nullptr && readout.Mark(*mark)) {
            captions.push_back(Utf8(MarkCaption(*mark)));
        }
    }
    return captions;
}

std::u16string_view MarkCaption(ReadoutMark mark) {
    const DialogControl* box = FindMainWindowControl(MainWindowControlShowing(mark).id);
    // Yields an empty caption when the template lacks the check box. Otherwise it yields a view of
    // the template's own text.
    return box == nullptr ? std::u16string_view() : box->text;
}
