#pragma once
// Compact streaming JSON writer for answers: values go straight into text, with commas placed by the
// writer. Calls that do not fit the open containers are ignored rather than producing broken nesting.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dj {

class JsonWriter {
  public:
    std::string text;  // the JSON produced so far

    void BeginObject();
    void EndObject();  // only when the innermost open container is an object
    void BeginArray();
    void EndArray();                  // only when the innermost open container is an array
    void Key(std::string_view name);  // only inside an object
    void StringValue(std::string_view value);
    void KeyString(std::string_view key, std::string_view value);
    void KeyInt(std::string_view key, int64_t value);
    void KeyBool(std::string_view key, bool value);

  private:
    struct Open {
        bool isObject;
        bool empty;  // nothing written into it yet
    };
    void Separator();

    std::vector<Open> stack_;
    bool afterKey_ = false;
};

}  // namespace dj
