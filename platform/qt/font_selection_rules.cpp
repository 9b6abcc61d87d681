#include "platform/qt/font_selection_rules.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "base/utf8_sequence.h"

namespace {

// Past this many other faces under one prefix, a folder's kept files are named one
// by one instead: fontconfig matches every face a rule lets through against every
// reject pattern.
constexpr std::size_t kMostFacesLetThroughByPrefix = 32;

std::string Escaped(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// Whether `text` can stand in the document as it is: UTF-8 with no control
// character, which XML does not allow and fontconfig would complain of.
bool WritableInXml(std::string_view text) {
    return IsUtf8(text) && std::none_of(text.begin(), text.end(), [](char c) {
               const auto byte = static_cast<unsigned char>(c);
               return byte < 0x20 || byte == 0x7F;
           });
}

// The start `a` and `b` share, cut back to whole ASCII characters so that it never
// ends inside a character of several bytes.
std::string_view CommonPrefix(std::string_view a, std::string_view b) {
    const auto [end, unused] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    std::string_view shared = a.substr(0, static_cast<std::size_t>(end - a.begin()));
    while (!shared.empty() && static_cast<unsigned char>(shared.back()) >= 0x80) {
        shared.remove_suffix(1);
    }
    return shared;
}

// Which file names the accepting globs let through: a glob ending in "*" every name
// that starts with the rest (fontconfig's "*" matches "/" too), any other only itself.
class FileGlobs {
public:
    void AddPrefix(std::string prefix) { m_prefixes.insert(std::move(prefix)); }
    void AddName(std::string name) { m_names.insert(std::move(name)); }
    bool LetsThrough(const std::string& file) const {
        return m_names.contains(file) ||
               std::any_of(m_prefixes.begin(), m_prefixes.end(),
                           [&file](const std::string& prefix) { return file.starts_with(prefix); });
    }
    std::string Rules() const {
        std::string rules;
        for (const std::string& prefix : m_prefixes) {
            rules += "<glob>" + Escaped(prefix) + "*</glob>";
        }
        for (const std::string& name : m_names) {
            rules += "<glob>" + Escaped(name) + "</glob>";
        }
        return rules;
    }

private:
    std::set<std::string> m_prefixes;
    std::set<std::string> m_names;
};

std::size_t OthersUnder(std::span<const InstalledFace> installed, const std::string& prefix) {
    return static_cast<std::size_t>(
        std::count_if(installed.begin(), installed.end(), [&prefix](const InstalledFace& face) {
            return !face.kept && face.file.starts_with(prefix);
        }));
}

}  // namespace

std::optional<std::string> FontSelectionRules(std::span<const InstalledFace> installed) {
    // The kept files' names by folder, and every folder above them, which fontconfig
    // must not pass over.
    std::map<std::string, std::set<std::string>> keptByFolder;
    FileGlobs globs;
    for (const InstalledFace& face : installed) {
        if (!face.kept) {
            continue;
        }
        const std::size_t slash = face.file.rfind('/');
        if (slash == std::string::npos || slash == face.file.size() - 1 ||
            face.file.front() != '/' || face.file.find_first_of("*?") != std::string::npos ||
            !WritableInXml(face.file)) {
            return std::nullopt;
        }
        keptByFolder[face.file.substr(0, slash + 1)].insert(face.file.substr(slash + 1));
        for (std::size_t end = slash; end > 0; end = face.file.rfind('/', end - 1)) {
            globs.AddName(face.file.substr(0, end));
        }
    }
    if (keptByFolder.empty()) {
        return std::nullopt;
    }
    // A folder's kept files by the start their names share, where that lets few other
    // faces through; else each by its name.
    for (const auto& [folder, names] : keptByFolder) {
        std::string_view shared = *names.begin();
        for (const std::string& name : names) {
            shared = CommonPrefix(shared, name);
        }
        std::string prefix = folder + std::string(shared);
        if (OthersUnder(installed, prefix) <= kMostFacesLetThroughByPrefix) {
            globs.AddPrefix(std::move(prefix));
        } else {
            for (const std::string& name : names) {
                globs.AddName(folder + name);
            }
        }
    }
    // The other faces that the globs let through, such as those of a collection
    // whose one face is kept, are rejected by file and index.
    std::string rejected;
    for (const InstalledFace& face : installed) {
        if (!face.kept && globs.LetsThrough(face.file)) {
            if (!WritableInXml(face.file)) {
                return std::nullopt;
            }
            rejected += "<pattern><patelt name=\"file\"><string>" + Escaped(face.file) +
                        "</string></patelt><patelt name=\"index\"><int>" +
                        std::to_string(face.index) + "</int></patelt></pattern>";
        }
    }
    // Accepting wins over rejecting; the glob "/*" matches every file and folder
    // ("*" matches "/" too). A glob not starting with "/" would be taken from the
    // current folder by fontconfig 2.15.
    return "<?xml version=\"1.0\"?><fontconfig><selectfont><acceptfont>" + globs.Rules() +
           "</acceptfont><rejectfont><glob>/*</glob>" + rejected +
           "</rejectfont></selectfont></fontconfig>";
}
