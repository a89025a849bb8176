/*
 * Builds JSON text piece by piece, with a stack of open containers that decides where commas go.
 * Each value calls Separator first, and Key raises a flag that makes the next Separator write
 * nothing, so the value stands directly after its colon.
 */
#include "api/json_writer.h"

#include "api/json_append.h"

namespace dj {

void JsonWriter::Separator() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (stack_.empty()) return;  // top-level values are simply concatenated
    if (!stack_.back().empty) text.push_back(',');
    stack_.back().empty = false;
}

void JsonWriter::BeginObject() {
    // Before the push, so that the comma and the cleared empty mark belong to the enclosing
    // container.
    Separator();
    text.push_back('{');
    stack_.push_back(Open{true, true});
}

void JsonWriter::EndObject() {
    if (stack_.empty() || !stack_.back().isObject) return;
    stack_.pop_back();
    text.push_back('}');
}

void JsonWriter::BeginArray() {
    Separator();
    text.push_back('[');
    stack_.push_back(Open{false, true});
}

void JsonWriter::EndArray() {
    if (stack_.empty() || stack_.back().isObject) return;
    stack_.pop_back();
    text.push_back(']');
}

void JsonWriter::Key(std::string_view name) {
    if (stack_.empty() || !stack_.back().isObject) return;
    // The comma between members is placed here: after {"a":1 a second key writes ,"b": and its
    // value adds none.
    if (!stack_.back().empty) text.push_back(',');
    stack_.back().empty = false;
    AppendJsonString(text, name);
    text.push_back(':');
    afterKey_ = true;
}

void JsonWriter::StringValue(std::string_view value) {
    Separator();
    AppendJsonString(text, value);
}

void JsonWriter::KeyString(std::string_view key, std::string_view value) {
    Key(key);
    StringValue(value);
}

void JsonWriter::KeyInt(std::string_view key, int64_t value) {
    Key(key);
    Separator();
    AppendInt64(text, value);
}

void JsonWriter::KeyBool(std::string_view key, bool value) {
    Key(key);
    Separator();
    text.append(value ? "true" : "false");
}

}  // namespace dj
