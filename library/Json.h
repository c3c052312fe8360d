// A small JSON reader and the quoting its writers need: enough for the frame
// lists of sprite sheets. Values keep the order of the text (an object's
// members too), numbers are doubles. Pure data handling.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace json {

class Value {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };
    using Member = std::pair<std::string, Value>;

    Value() = default;
    Kind kind() const { return m_kind; }
    bool IsNumber() const { return m_kind == Kind::Number; }
    bool IsString() const { return m_kind == Kind::String; }
    bool IsArray() const { return m_kind == Kind::Array; }
    bool IsObject() const { return m_kind == Kind::Object; }
    bool AsBool() const { return m_bool; }
    double AsNumber() const { return m_number; }
    const std::string& AsString() const { return m_string; }
    const std::vector<Value>& Elements() const { return m_elements; }
    const std::vector<Member>& Members() const { return m_members; }
    // The first member of that name of an object; null otherwise.
    const Value* Find(std::string_view name) const;

    static Value Null() { return Value(); }
    static Value Bool(bool b);
    static Value Number(double d);
    static Value String(std::string s);
    static Value Array(std::vector<Value> elements);
    static Value Object(std::vector<Member> members);

private:
    Kind m_kind = Kind::Null;
    bool m_bool = false;
    double m_number = 0;
    std::string m_string;
    std::vector<Value> m_elements;
    std::vector<Member> m_members;
};

// Why a text is not JSON, with the byte offset where reading stopped.
class ParseError : public std::runtime_error {
public:
    ParseError(const std::string& what, std::size_t offset);
    std::size_t offset() const { return m_offset; }

private:
    std::size_t m_offset;
};

// Values nest no deeper than this; deeper text is refused, not recursed into.
constexpr int kMaxDepth = 64;

// The one value of the text (white space around it allowed). Throws ParseError.
Value Parse(std::string_view text);

// s as a JSON string, quotes included: control characters, quotes and
// backslashes escaped, everything else (UTF-8) as it is.
std::string Quote(std::string_view s);

}  // namespace json
