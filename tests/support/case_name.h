// Names for the cases of parameterised tests, so that every test's name says
// what it checks (GoogleTest allows only letters, digits and underscores).
#pragma once

#include <cctype>
#include <string>

namespace zebtest {

// "header cut short" -> "HeaderCutShort", "tall, few bytes" -> "TallFewBytes".
inline std::string CaseName(const std::string& words) {
    std::string name;
    bool upper = true;
    for (char c : words) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += upper ? char(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

// An index as a name part: 3 -> "3", -1 -> "Minus1".
inline std::string IndexName(int index) {
    return index < 0 ? "Minus" + std::to_string(-index) : std::to_string(index);
}

}  // namespace zebtest
