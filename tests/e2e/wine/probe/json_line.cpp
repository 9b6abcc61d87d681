/*
 * Builds JSON text by appending to one member string: each Add writes a comma when needed, the
 * quoted key and the value, and Text wraps the members in braces, so nested objects and arrays of
 * them are spliced in as finished text.
 */
#include "tests/e2e/wine/probe/json_line.h"

#include <cstdio>

std::string JsonString(std::u16string_view text) {
    std::string out = "\"";
    for (const char16_t unit : text) {
        if (unit == u'"' || unit == u'\\') {
            out += '\\';
            out += static_cast<char>(unit);
        } else if (unit >= 0x20 && unit < 0x7F) {
            out += static_cast<char>(unit);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(unit));
            out += escape;
        }
    }
    return out + "\"";
}

void JsonObject::Key(std::string_view key) {
    // An empty member string means no key yet, so only later keys get a leading comma.
    if (!m_members.empty()) {
        m_members += ',';
    }
    m_members += '"';
    m_members += key;
    m_members += "\":";
}

JsonObject& JsonObject::Add(std::string_view key, bool value) {
    Key(key);
    m_members += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, long long value) {
    Key(key);
    m_members += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, std::u16string_view text) {
    Key(key);
    m_members += JsonString(text);
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, const std::vector<int>& numbers) {
    Key(key);
    m_members += '[';
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i != 0) {
            m_members += ',';
        }
        m_members += std::to_string(numbers[i]);
    }
    m_members += ']';
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, const JsonObject& object) {
    Key(key);
    m_members += object.Text();
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, const std::vector<JsonObject>& objects) {
    Key(key);
    m_members += '[';
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (i != 0) {
            m_members += ',';
        }
        m_members += objects[i].Text();
    }
    m_members += ']';
    return *this;
}
