/*
 * Lists the audio classes a VST3 module offers, one descriptor each. The scan loads the module,
 * asks its factory for the richer IPluginFactory2 interface, then walks the class indices. Records
 * from either interface end up in one PClassInfo2, so the filtering and conversion below work the
 * same for both.
 */
#include "orvella/plugins/vst3_host.hpp"

#include "vst3/vst3_module.hpp"
#include "vst3/vst3_objects.hpp"

#include "orvella/core/text.hpp"

#include <cstring>

namespace orvella::plugins {

using namespace vst3;

namespace {

/** A fixed-width text field: up to its first zero byte, or all of it. */
std::string read_fixed_text(const char* field, std::size_t width) {
    // A field filled to its full width has no zero byte, so strlen could run past its end.
    const void* zero = std::memchr(field, 0, width);
    const std::size_t length = zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - field) : width;
    return utf8_lossy(std::string_view(field, length));
}

// 16 raw bytes become 32 upper-case hex digits in stored order; a byte 0x0A gives "0A".
std::string class_id_text(const char* cid) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int k = 0; k < 16; ++k) {
        // Plain char may be signed, and a negative value would index before the digits.
        const auto byte = static_cast<unsigned char>(cid[k]);
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

// Keeps empty pieces: "Fx|Delay" gives two, "a||b" three, and empty text one empty piece.
std::vector<std::string> split_bars(const std::string& text) {
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (c == '|')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

} // namespace

Result<std::vector<PluginDescriptor>> scan_vst3_module(const std::filesystem::path& path) {
    auto factory = load_vst3_module(path);
    if (!factory)
        return fail(factory.error().message);
    auto factory2 = vst3_query<IPluginFactory2>(*factory, iid::IPluginFactory2);

    PFactoryInfo info {};
    const std::string factory_vendor =
        (*factory)->getFactoryInfo(&info) == kResultOk ? read_fixed_text(info.vendor, sizeof info.vendor) : "";

    std::vector<PluginDescriptor> found;
    const std::int32_t count = (*factory)->countClasses();
    for (std::int32_t i = 0; i < count; ++i) {
        // Zeroed for each class: the plain record fills just three fields, so vendor, version and
        // sub-categories then read as empty text and the vendor falls back to the factory's.
        PClassInfo2 full {};
        if (factory2) {
            if (factory2->getClassInfo2(i, &full) != kResultOk)
                continue;
        } else {
            PClassInfo plain {};
            if ((*factory)->getClassInfo(i, &plain) != kResultOk)
                continue;
            std::memcpy(full.cid, plain.cid, sizeof plain.cid);
            std::memcpy(full.category, plain.category, sizeof plain.category);
            std::memcpy(full.name, plain.name, sizeof plain.name);
        }
        if (read_fixed_text(full.category, sizeof full.category) != "Audio Module Class")
            continue;
        const std::string sub_categories = read_fixed_text(full.subCategories, sizeof full.subCategories);
        const std::string class_vendor = read_fixed_text(full.vendor, sizeof full.vendor);
        PluginDescriptor descriptor;
        descriptor.format = Format::Vst3;
        descriptor.id = class_id_text(full.cid);
        descriptor.name = read_fixed_text(full.name, sizeof full.name);
        descriptor.vendor = class_vendor.empty() ? factory_vendor : class_vendor;
        descriptor.version = read_fixed_text(full.version, sizeof full.version);
        descriptor.path = path;
        descriptor.instrument = sub_categories.find("Instrument") != std::string::npos;
        descriptor.tags = split_bars(sub_categories);
        found.push_back(std::move(descriptor));
    }
    return found;
}

} // namespace orvella::plugins
