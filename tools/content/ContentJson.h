#pragma once
// A small streaming JSON writer for the dumpers: values are appended in order,
// commas and nesting are handled here, strings are escaped. A byte that is not
// part of a valid UTF-8 character becomes the four characters \xHH of the
// decoded string (JSON "\\xE9"), so that it cannot pass for a character.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk {
namespace content {

class JsonWriter {
  public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // Inside an object: the key of the next value.
    void key(const std::string& k);

    void value(const std::string& s);
    void value(const char* s);                // null writes null
    void value(const void* bytes, size_t n);  // a string of raw bytes
    void value(int64_t v);
    void value(uint64_t v);
    void value(int v) { value(static_cast<int64_t>(v)); }
    void value(unsigned v) { value(static_cast<int64_t>(v)); }
    void value(double v);
    void value(bool v);
    void null();

    // Shorthands for key + value.
    template <typename T>
    void field(const std::string& k, const T& v) {
        key(k);
        value(v);
    }

    const std::string& str() const { return out_; }

  private:
    void separate();
    std::string out_;
    std::vector<bool> first_;  // per open container: no element written yet
    bool afterKey_ = false;
};

}  // namespace content
}  // namespace vesk
