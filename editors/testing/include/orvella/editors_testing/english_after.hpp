#pragma once
// A test that switches the interface to French holds one of these first, so
// the next test starts in English however this one ends (an assertion that
// returns early included).

#include <orvella/editors/text/translation.hpp>

namespace orvella::editors::testing {

struct EnglishAfter {
    EnglishAfter() = default;
    ~EnglishAfter() { set_language(InterfaceLanguage::English); }
    EnglishAfter(const EnglishAfter&) = delete;
    EnglishAfter& operator=(const EnglishAfter&) = delete;
};

} // namespace orvella::editors::testing
