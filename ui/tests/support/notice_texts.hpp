#pragma once
// The words of a document's notices, for the tests that read only what
// the user is told; and how a notice prints in a failed expectation.

#include "orvella/ui/document/notice.hpp"

#include <ostream>
#include <string>
#include <vector>

namespace orvella::ui {

inline std::vector<std::string> notice_texts(const std::vector<Notice>& notices) {
    std::vector<std::string> texts;
    for (const Notice& notice : notices)
        texts.push_back(notice.text);
    return texts;
}

inline void PrintTo(const Notice& notice, std::ostream* out) {
    *out << (notice.failure() ? "failure \"" : "info \"") << notice.text << '"';
}

} // namespace orvella::ui
