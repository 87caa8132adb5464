#pragma once
// One way to fold the fields of a key into one hash, for the keys of the
// caches the interface keeps between frames.  [any]

#include <cstddef>
#include <functional>

namespace orvella {

/** Folds one more field's hash into `h`, spreading neighbouring values (two
    clips one pixel apart) over different buckets. */
inline void hash_mix(std::size_t& h, std::size_t v) noexcept {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
}

/** `hash_mix` of the standard hash of `v`. */
template <class T>
void hash_mix_value(std::size_t& h, const T& v) noexcept {
    hash_mix(h, std::hash<T>{}(v));
}

} // namespace orvella
