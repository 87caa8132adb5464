#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/icon_points.hpp>

#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace orvella::editors {
namespace {

// Zero-terminated pairs of inclusive ranges.
constexpr ImWchar glyph_ranges[] = {
    0x0020, 0x00FF,  // Latin-1
    0x0100, 0x017F,  // Latin Extended-A (French œ, Œ and neighbours)
    0x02C6, 0x02C7,  // modifier circumflex and caron
    0x2009, 0x200A,  // thin spaces
    0x2013, 0x2014,  // dashes
    0x2018, 0x201E,  // quotation marks
    0x2022, 0x2022,  // bullet
    0x2026, 0x2026,  // ellipsis
    0x202F, 0x202F,  // narrow no-break space of French punctuation
    0x2030, 0x2030,  // per mille
    0x2039, 0x203A,  // single guillemets
    0x20AC, 0x20AC,  // euro
    0x2154, 0x2154,  // two thirds of the stretch factors
    0x2190, 0x2197,  // arrows, the north-east one of links to a channel strip
    0x21C4, 0x21C4,  // arrows both ways (a swap)
    0x21E7, 0x21E7,  // shift symbol of shortcut texts
    0x2212, 0x2212,  // minus
    0x221E, 0x221E,  // infinity
    0x2248, 0x2248,  // almost equal
    0x2264, 0x2265,  // less or greater than or equal
    0x2303, 0x2303,  // control symbol
    0x2318, 0x2318,  // command symbol
    0x2325, 0x2325,  // option symbol
    0x25B2, 0x25BE,  // triangles
    0x25C0, 0x25C0,  // left-pointing triangle of the interval steps
    0x25C9, 0x25C9,  // fisheye of a chain's title
    0x25CF, 0x25CF,  // black circle of running and armed states
    0x2605, 0x2606,  // black and white stars of favourites and of a take's rating
    0x266D, 0x266F,  // flat, natural, sharp
    0x270E, 0x270E,  // pencil of an automation lane's "draw in the large editor"
    0x2715, 0x2715,  // multiplication x of the delete and hide buttons
    0x2726, 0x2726,  // four-pointed star
    0x27F7, 0x27F7,  // long arrow both ways of a shortened pause
    0,
};

// Inter holds hundreds of glyphs of its own in the private-use area, some at
// the icon code points: text fonts bake no private-use points, so the icons
// always come from the icon font.
constexpr ImWchar icon_ranges[] = {
    0x23F4, 0x23F7,  // the arrow-key triangles of shortcut texts
    0x27F3, 0x27F3,  // clockwise open-circle arrow (Refresh)
    0x2B06, 0x2B06,  // upward arrow (parent folder)
    0xE000, 0xE90F,  // only the points the icon font holds are baked
    0,
};

constexpr float proportional_sizes[] = {9.5f, 10.5f, 11.5f, 13.0f, 16.0f};
constexpr float monospace_sizes[] = {12.5f};

} // namespace

const std::vector<std::string>* FontDefinitions::family(std::string_view name) const {
    for (const auto& [family_name, list] : families) {
        if (family_name == name) {
            return &list;
        }
    }
    return nullptr;
}

void FontDefinitions::set_family(std::string_view name, std::vector<std::string> list) {
    for (auto& [family_name, existing] : families) {
        if (family_name == name) {
            existing = std::move(list);
            return;
        }
    }
    families.emplace_back(std::string(name), std::move(list));
}

FontDefinitions default_font_definitions() {
    FontDefinitions d;
    d.fonts.push_back({"default", {}});
    d.families.emplace_back(std::string(proportional_family), std::vector<std::string>{"default"});
    d.families.emplace_back(std::string(monospace_family), std::vector<std::string>{"default"});
    return d;
}

const ImWchar* interface_glyph_ranges() noexcept { return glyph_ranges; }

std::string icon_stand_ins(std::string_view text) {
    // The UTF-8 of each character past U+FFFF that has a picture, and the
    // private point of that picture.
    static constexpr std::pair<std::string_view, std::string_view> stand_ins[] = {
        {"\xF0\x9F\x8F\xA0", house_icon},
        {"\xF0\x9F\x93\x81", folder_icon},
        {"\xF0\x9F\x94\x8A", speaker_icon},
    };
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        for (const auto& [wide, icon] : stand_ins) {
            if (text.substr(i, wide.size()) == wide) {
                out += icon;
                i += wide.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out += text[i];
            ++i;
        }
    }
    return out;
}

const ImWchar* icon_glyph_ranges() noexcept { return icon_ranges; }

std::span<const float> baked_sizes(std::string_view family) noexcept {
    if (family == monospace_family) {
        return monospace_sizes;
    }
    return proportional_sizes;
}

void FontTable::build(ImFontAtlas& atlas, const FontDefinitions& definitions, float pixel_scale) {
    // Builds happen on the interface thread, but tables of several windows
    // take their numbers from one count.
    static std::atomic<std::uint64_t> builds{ 0 };
    build_number_ = ++builds;
    atlas.Clear();
    entries_.clear();
    pixel_scale_ = pixel_scale;
    for (const auto& [family, list] : definitions.families) {
        for (const float size : baked_sizes(family)) {
            ImFont* font = nullptr;
            bool merge = false;
            for (const auto& name : list) {
                const auto data = std::find_if(definitions.fonts.begin(), definitions.fonts.end(),
                                               [&](const FontData& f) { return f.name == name; });
                if (data == definitions.fonts.end()) {
                    continue;
                }
                ImFontConfig config;
                config.SizePixels = size * pixel_scale;
                config.MergeMode = merge;
                config.FontDataOwnedByAtlas = false;
                ImFormatString(config.Name, sizeof(config.Name), "%s, %.1fpx", name.c_str(),
                               static_cast<double>(config.SizePixels));
                ImFont* added = nullptr;
                if (data->data.empty()) {
                    // The built-in font covers printable Latin-1 only.
                    added = atlas.AddFontDefault(&config);
                } else {
                    config.GlyphRanges = data->icons ? icon_ranges : glyph_ranges;
                    // The atlas only reads the data; it never frees or writes it.
                    added = atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(data->data.data()),
                                                       static_cast<int>(data->data.size()),
                                                       config.SizePixels, &config);
                }
                if (!merge) {
                    font = added;
                }
                merge = true;
            }
            if (font != nullptr) {
                entries_.push_back({family, size, font});
            }
        }
    }
    // The dot image: 24 texels across, the disc 11 texels in radius, so
    // that the one transparent texel around it keeps filtering at the
    // square's edges clear.
    constexpr int dot_texels = 24;
    const int dot = atlas.AddCustomRectRegular(dot_texels, dot_texels);
    atlas.Build();
    dot_uv_ = {};
    const ImFontAtlasCustomRect* rect = atlas.GetCustomRectByIndex(dot);
    if (rect == nullptr || !rect->IsPacked() || atlas.TexPixelsAlpha8 == nullptr) {
        return;
    }
    constexpr float radius = static_cast<float>(dot_texels) * dot_image_share / 2.0f;
    constexpr float centre = static_cast<float>(dot_texels) / 2.0f;
    constexpr int sub = 4;  // samples a side per texel for the edge's coverage
    for (int y = 0; y < dot_texels; ++y) {
        unsigned char* row = atlas.TexPixelsAlpha8 + (rect->Y + y) * atlas.TexWidth + rect->X;
        for (int x = 0; x < dot_texels; ++x) {
            int inside = 0;
            for (int sy = 0; sy < sub; ++sy) {
                for (int sx = 0; sx < sub; ++sx) {
                    const float dx = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / static_cast<float>(sub) - centre;
                    const float dy = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / static_cast<float>(sub) - centre;
                    inside += dx * dx + dy * dy <= radius * radius ? 1 : 0;
                }
            }
            row[x] = static_cast<unsigned char>((inside * 255 + sub * sub / 2) / (sub * sub));
        }
    }
    ImVec2 uv0;
    ImVec2 uv1;
    atlas.CalcCustomRectUV(rect, &uv0, &uv1);
    dot_uv_ = {uv0.x, uv0.y, uv1.x, uv1.y};
}

ImFont* FontTable::find(FontId id) const noexcept {
    ImFont* best = nullptr;
    float best_distance = FLT_MAX;
    for (const bool fallback : {false, true}) {
        const std::string_view family = fallback ? proportional_family : id.family;
        for (const auto& e : entries_) {
            if (e.family != family) {
                continue;
            }
            const float distance = std::abs(e.size - id.size);
            if (distance < best_distance) {
                best_distance = distance;
                best = e.font;
            }
        }
        if (best != nullptr) {
            return best;
        }
    }
    return best;
}

ImVec2 FontTable::text_size(std::string_view text, FontId id) const noexcept {
    ImFont* font = find(id);
    if (font == nullptr || text.empty()) {
        return {0, font != nullptr ? id.size : 0};
    }
    return font->CalcTextSizeA(id.size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
}

std::string fit_text(const FontTable& fonts, std::string_view text, float width, FontId font) {
    if (fonts.text_size(text, font).x <= width)
        return std::string(text);
    // The longest start that fits with the ellipsis, found over character
    // boundaries by halving: names are short, but a pasted text may not be.
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < text.size();) {
        ends.push_back(i);
        const auto b = static_cast<unsigned char>(text[i]);
        i += std::min<std::size_t>(b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4, text.size() - i);
    }
    // The first k characters without the blanks they end in, then "…":
    // "Plexi …" would read as a word cut off after its space.
    const auto shortened = [&](std::size_t k) {
        std::string_view start = text.substr(0, k < ends.size() ? ends[k] : text.size());
        while (!start.empty() && (start.back() == ' ' || start.back() == '\t'))
            start.remove_suffix(1);
        return std::string(start) + "\xE2\x80\xA6";
    };
    std::size_t lo = 0;
    std::size_t hi = ends.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (fonts.text_size(shortened(mid), font).x <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return shortened(lo);
}

} // namespace orvella::editors
