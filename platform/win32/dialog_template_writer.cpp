/*
 * Builds the in-memory extended template as 16-bit words, which TemplateWords collects and packs
 * in pairs into DWORDs at the end. The header comes first, then the font block when DS_SETFONT is
 * set, then each control, with every control starting on a DWORD boundary. Left-aligned statics
 * have only their type bits replaced by the layer's single-line style.
 */
#include "platform/win32/dialog_template_writer.h"

#include <string_view>

#include "platform/win32/static_text_style.h"

namespace {

constexpr std::uint16_t kExtendedTemplateVersion = 1;
constexpr std::uint16_t kExtendedTemplateSignature = 0xFFFF;
constexpr std::uint16_t kOrdinalFollows = 0xFFFF;
constexpr std::uint16_t kButtonClass = 0x0080;
constexpr std::uint16_t kStaticClass = 0x0082;
constexpr std::uint16_t kNormalWeight = 400;
constexpr std::uint8_t kDefaultCharset = 1;

// The template as a run of 16-bit words, little-endian like the memory it ends up in.
class TemplateWords {
public:
    void Word(std::uint16_t value) { m_words.push_back(value); }
    // Negative values go through int16_t, so -1 is written as 0xFFFF. Values outside the 16-bit
    // range wrap.
    void Short(int value) { Word(static_cast<std::uint16_t>(static_cast<std::int16_t>(value))); }
    // The low word is written first, matching the little-endian layout.
    void Dword(std::uint32_t value) {
        Word(static_cast<std::uint16_t>(value & 0xFFFF));
        Word(static_cast<std::uint16_t>(value >> 16));
    }
    // Writes the UTF-16 units unchanged, then a 0 terminator, so an empty text is a single 0 word.
    void Text(std::u16string_view text) {
        for (const char16_t unit : text) {
            Word(static_cast<std::uint16_t>(unit));
        }
        Word(0);
    }
    // Pads with one zero word when the count is odd. Since words are counted from the start of a
    // uint32_t buffer, an even count lands on a 4-byte boundary.
    void AlignToDword() {
        if (m_words.size() % 2 != 0) {
            Word(0);
        }
    }
    // Each pair combines with the earlier word low: the words 0x0001 and 0xFFFF become 0xFFFF0001.
    std::vector<std::uint32_t> Dwords() {
        AlignToDword();
        std::vector<std::uint32_t> dwords(m_words.size() / 2);
        for (std::size_t i = 0; i < dwords.size(); ++i) {
            dwords[i] = static_cast<std::uint32_t>(m_words[2 * i]) |
                        (static_cast<std::uint32_t>(m_words[2 * i + 1]) << 16);
        }
        return dwords;
    }

private:
    std::vector<std::uint16_t> m_words;
};

// The template stores width and height, not right and bottom: bounds 10,20,60,34 are written as
// 10,20,50,14.
void Bounds(TemplateWords& words, const RECT& bounds) {
    words.Short(bounds.left);
    words.Short(bounds.top);
    words.Short(bounds.Width());
    words.Short(bounds.Height());
}

bool IsLeftAlignedText(const DialogControl& control) {
    return control.controlClass == ControlClass::Static && (control.style & SS_TYPEMASK) == SS_LEFT;
}

// Only the SS_TYPEMASK bits change; window style bits and SS_NOPREFIX are kept.
DWORD StyleOf(const DialogControl& control) {
    return IsLeftAlignedText(control) ? (control.style & ~SS_TYPEMASK) | kSingleLineStaticStyle
                                      : control.style;
}

void Control(TemplateWords& words, const DialogControl& control) {
    words.AlignToDword();
    words.Dword(0);  // help ID
    words.Dword(0);  // extended style
    words.Dword(StyleOf(control));
    Bounds(words, control.bounds);
    // The ID is written as a full DWORD, so -1 becomes 0xFFFFFFFF.
    words.Dword(static_cast<std::uint32_t>(control.id));
    // An ordinal marker followed by a number names a predefined class instead of a string. Any
    // class other than Button is written as Static.
    words.Word(kOrdinalFollows);
    words.Word(control.controlClass == ControlClass::Button ? kButtonClass : kStaticClass);
    // An icon static names its icon by resource number in place of a text.
    if (control.controlClass == ControlClass::Static && (control.style & SS_TYPEMASK) == SS_ICON) {
        words.Word(kOrdinalFollows);
        words.Word(static_cast<std::uint16_t>(control.iconId));
    } else {
        words.Text(control.text);
    }
    words.Word(0);  // no creation data
}

}  // namespace

std::vector<std::uint32_t> WriteDialogTemplate(const DialogTemplate& dialogTemplate) {
    TemplateWords words;
    words.Word(kExtendedTemplateVersion);
    words.Word(kExtendedTemplateSignature);
    words.Dword(0);  // help ID
    words.Dword(dialogTemplate.exStyle);
    words.Dword(dialogTemplate.style);
    // The item count is written as 16 bits and must match the number of controls written below.
    words.Word(static_cast<std::uint16_t>(dialogTemplate.controls.size()));
    Bounds(words, dialogTemplate.bounds);
    words.Word(0);  // no menu
    words.Word(0);  // the dialog class
    words.Text(dialogTemplate.caption);
    // The font block is written only with DS_SETFONT, the only case in which the dialog manager
    // reads it; without that match every field after it would be misread.
    if ((dialogTemplate.style & DS_SETFONT) != 0) {
        words.Word(static_cast<std::uint16_t>(dialogTemplate.fontPointSize));
        words.Word(kNormalWeight);
        // The charset sits in the high byte and the italic flag, 0, in the low byte.
        words.Word(static_cast<std::uint16_t>(kDefaultCharset << 8));  // not italic
        words.Text(dialogTemplate.fontName);
    }
    for (const DialogControl& control : dialogTemplate.controls) {
        Control(words, control);
    }
    return words.Dwords();
}
