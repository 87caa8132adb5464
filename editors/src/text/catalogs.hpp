#pragma once
// The compiled-in French catalogs, in table order.

#include <array>
#include <string_view>

namespace orvella::editors {

const std::array<std::string_view, 14>& catalog_texts() noexcept;

} // namespace orvella::editors
