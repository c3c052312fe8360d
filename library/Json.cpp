/*
 * Turns JSON text into a tree of values by recursive descent, and quotes strings for writers.
 * Parse sets a Reader on the text; its reading functions share one cursor, m_at, and each leaves
 * it just past what it consumed. The first error throws ParseError with the cursor's position, so
 * a caller gets the whole tree or nothing. The text is viewed, not copied, and must stay valid
 * until Parse returns; the values own their strings.
 */
#include "library/Json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace json {

// The pointer goes into m_members, so it holds only while this value is neither changed nor
// destroyed.
const Value* Value::Find(std::string_view name) const {
    for (const Member& m : m_members)
        if (m.first == name) return &m.second;
    return nullptr;
}

Value Value::Bool(bool b) {
    Value v;
    v.m_kind = Kind::Bool;
    v.m_bool = b;
    return v;
}
Value Value::Number(double d) {
    Value v;
    v.m_kind = Kind::Number;
    v.m_number = d;
    return v;
}
Value Value::String(std::string s) {
    Value v;
    v.m_kind = Kind::String;
    v.m_string = std::move(s);
    return v;
}
Value Value::Array(std::vector<Value> elements) {
    Value v;
    v.m_kind = Kind::Array;
    v.m_elements = std::move(elements);
    return v;
}
Value Value::Object(std::vector<Member> members) {
    Value v;
    v.m_kind = Kind::Object;
    v.m_members = std::move(members);
    return v;
}

ParseError::ParseError(const std::string& what, std::size_t offset)
    : std::runtime_error(what + " at byte " + std::to_string(offset)), m_offset(offset) {}

namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    Value Document() {
        Value v = ReadValue(0);
        SkipSpace();
        // Without this test "1 2" would pass as 1.
        if (m_at != m_text.size()) Fail("text after the value");
        return v;
    }

private:
    [[noreturn]] void Fail(const char* what) const { throw ParseError(what, m_at); }
    bool AtEnd() const { return m_at >= m_text.size(); }
    // The end reads as '\0', which no rule of the grammar accepts, so most callers need no end
    // test; only AtEnd tells it from a real NUL byte.
    char Peek() const { return AtEnd() ? '\0' : m_text[m_at]; }
    void SkipSpace() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++m_at;
    }
    void Expect(char c) {
        if (Peek() != c) Fail("unexpected character");
        ++m_at;
    }
    void Word(std::string_view word) {
        // substr clips at the end of the text, so a word cut short compares unequal. What follows
        // is left to the caller: "truex" passes here and fails at the x.
        if (m_text.substr(m_at, word.size()) != word) Fail("unknown word");
        m_at += word.size();
    }

    Value ReadValue(int depth) {
        // The depth counts the enclosing arrays and objects: 64 nested arrays are read at depths 0
        // to 63, and a value inside the innermost is refused.
        if (depth >= kMaxDepth) Fail("nested too deeply");
        SkipSpace();
        switch (Peek()) {
            case '{': return ReadObject(depth);
            case '[': return ReadArray(depth);
            case '"': return Value::String(ReadString());
            case 't': Word("true"); return Value::Bool(true);
            case 'f': Word("false"); return Value::Bool(false);
            case 'n': Word("null"); return Value::Null();
            // Whatever starts no other value comes here, the end of the text included, and fails
            // as "not a value".
            default: return Value::Number(ReadNumber());
        }
    }

    Value ReadObject(int depth) {
        Expect('{');
        std::vector<Value::Member> members;
        SkipSpace();
        // An empty object is accepted only here. After a comma a name must follow, so a trailing
        // comma fails in ReadString.
        if (Peek() == '}') {
            ++m_at;
            return Value::Object(std::move(members));
        }
        for (;;) {
            SkipSpace();
            std::string name = ReadString();
            SkipSpace();
            Expect(':');
            Value v = ReadValue(depth + 1);
            // Duplicate names are all kept; Find then gives the first.
            members.emplace_back(std::move(name), std::move(v));
            SkipSpace();
            if (Peek() == ',') {
                ++m_at;
                continue;
            }
            Expect('}');
            return Value::Object(std::move(members));
        }
    }

    Value ReadArray(int depth) {
        Expect('[');
        std::vector<Value> elements;
        SkipSpace();
        if (Peek() == ']') {
            ++m_at;
            return Value::Array(std::move(elements));
        }
        for (;;) {
            elements.push_back(ReadValue(depth + 1));
            SkipSpace();
            if (Peek() == ',') {
                ++m_at;
                continue;
            }
            Expect(']');
            return Value::Array(std::move(elements));
        }
    }

    unsigned Hex4() {
        if (m_text.size() - m_at < 4) Fail("short escape");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_at++];
            // Each digit moves the earlier ones up four bits: "00e9" gives 0, 0, 14, then 14 * 16
            // + 9 = 233.
            v <<= 4;
            if (c >= '0' && c <= '9') v |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f') v |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= unsigned(c - 'A' + 10);
            else Fail("bad escape");
        }
        return v;
    }

    // The first byte marks the length and holds the top bits, each further byte six more: 0x20AC
    // becomes E2 82 AC.
    static void AppendUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    std::string ReadString() {
        Expect('"');
        std::string out;
        for (;;) {
            if (AtEnd()) Fail("unterminated string");
            const char c = m_text[m_at++];
            if (c == '"') return out;
            // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative
            // and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) Fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (AtEnd()) Fail("unterminated string");
            switch (m_text[m_at++]) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned cp = Hex4();
                    if (cp >= 0xD800 && cp < 0xDC00 && m_text.substr(m_at, 2) == "\\u") {
                        // If the second escape is no low half, the cursor returns here and the
                        // loop reads that escape by itself.
                        const std::size_t back = m_at;
                        m_at += 2;
                        const unsigned low = Hex4();
                        // Each half brings ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                        // 0x1F600.
                        if (low >= 0xDC00 && low < 0xE000) cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        else m_at = back;
                    }
                    AppendUtf8(out, cp);
                    break;
                }
                // Stepping back makes the error's offset that of the unknown escape letter.
                default: --m_at; Fail("bad escape");
            }
        }
    }

    double ReadNumber() {
        // The grammar's number: -? int frac? exp?
        const std::size_t start = m_at;
        auto digits = [&] {
            const std::size_t from = m_at;
            while (Peek() >= '0' && Peek() <= '9') ++m_at;
            return m_at > from;
        };
        if (Peek() == '-') ++m_at;
        // A leading zero stands alone: "01" ends after the 0, and the caller then fails at the 1.
        if (Peek() == '0') ++m_at;
        else if (!digits()) Fail("not a value");
        if (Peek() == '.') {
            ++m_at;
            if (!digits()) Fail("bad number");
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++m_at;
            if (Peek() == '+' || Peek() == '-') ++m_at;
            if (!digits()) Fail("bad number");
        }
        // strtod needs a terminated string, which a view does not promise; the copy also limits it
        // to the characters checked above.
        const std::string number(m_text.substr(start, m_at - start));
        const double v = std::strtod(number.c_str(), nullptr);
        // "1e999" overflows to infinity and is refused.
        if (!std::isfinite(v)) Fail("number out of range");
        return v;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

}  // namespace

Value Parse(std::string_view text) { return Reader(text).Document(); }

std::string Quote(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
                    out += escape;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

}  // namespace json
