#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One JSON object on one line, the helper's answer to one command. Texts are
// written with every non-ASCII code unit escaped, so the line is plain ASCII.
class JsonObject {
public:
    JsonObject& Add(std::string_view key, bool value);
    JsonObject& Add(std::string_view key, long long value);
    JsonObject& Add(std::string_view key, int value) {
        return Add(key, static_cast<long long>(value));
    }
    JsonObject& Add(std::string_view key, std::u16string_view text);
    JsonObject& Add(std::string_view key, const std::vector<int>& numbers);
    JsonObject& Add(std::string_view key, const JsonObject& object);
    JsonObject& Add(std::string_view key, const std::vector<JsonObject>& objects);
    std::string Text() const { return "{" + m_members + "}"; }

private:
    void Key(std::string_view key);
    std::string m_members;
};

std::string JsonString(std::u16string_view text);
