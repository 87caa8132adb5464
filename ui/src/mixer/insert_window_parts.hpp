#pragma once
// What an insert window hands its frame each frame: the header's record for
// a built-in effect or a plug-in, which of the bottom panel, its sidechain
// choice and the song strip it shows, and the header's bypass as one step.
//
// Threads: [ui].

#include <orvella/core/insert.hpp>
#include <orvella/dsp/processor_descriptor.hpp>
#include <orvella/editors/effect_frame/effect_header.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace orvella::ui {

class Document;

/** The header of a built-in effect's window: its translated name and
    category, the category's colour; the preset row unless the effect only
    shows ("tuner", "analyzer").  [ui] */
editors::EffectHeaderInfo builtin_header_info(const dsp::ProcessorDescriptor& descriptor);

/** What the opener knows of a plug-in insert. */
struct PluginWindowFacts {
    std::string title{};
    std::string subtitle{};
    bool loaded = true;
    bool has_window = false;
    bool window_open = false;
};

/** The header of a plug-in's window: slate grey, the "Interface" button
    only when it loaded, the preset row only when it loaded.  [ui] */
editors::EffectHeaderInfo plugin_header_info(const PluginWindowFacts& facts);

/** Which of the frame's lower parts a window draws. */
struct InsertWindowParts {
    bool bottom_panel = false;
    bool sidechain = false; ///< the bottom panel offers the sidechain choice
    bool song_strip = false;
    friend bool operator==(const InsertWindowParts&, const InsertWindowParts&) = default;
};

/** A built-in effect: the bottom panel unless it only shows or is an
    instrument, the sidechain choice for "gate" and "compressor", the song
    strip always.  [any] */
InsertWindowParts builtin_window_parts(const dsp::ProcessorDescriptor& descriptor) noexcept;

/** A plug-in: the bottom panel and the song strip once loaded, the
    sidechain choice when its engine chain entry takes a sidechain.  [any] */
InsertWindowParts plugin_window_parts(bool loaded, bool takes_sidechain) noexcept;

/** Whether an effect only shows what it hears ("tuner", "analyzer").  [any] */
bool display_only_effect(std::string_view effect_id) noexcept;

/** Stores the header's new bypass as one step "Bypass insert"; nothing
    when there is none, the insert is gone or it already is so.  [ui] */
void apply_header_bypass(Document& document, ChainOwner owner, std::uint64_t insert_id, std::optional<bool> bypass);

} // namespace orvella::ui
