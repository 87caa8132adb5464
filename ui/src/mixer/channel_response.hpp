#pragma once
// The channel strip's response as its curves show it: the magnitude of its
// filters and EQ at log-spaced frequencies from 20 Hz to 20 kHz, worked out
// by a strip processor built for the purpose and given every parameter.
// Building and preparing one costs more than drawing a whole strip, so the
// interface keeps the last answer of each curve by its parameter values and
// builds a processor only when one of them changed.  [ui]

#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <span>
#include <vector>

namespace orvella::ui {

/** The frequency of point `j` of `points`: 20 × 1000^(j / (points − 1)) Hz,
    so the first is 20 Hz and the last 20 kHz.  [any] */
double channel_response_frequency(std::size_t j, std::size_t points) noexcept;

/** The response in dB at each of `points` frequencies of a fresh channel
    strip prepared for 48000 Hz and blocks of 64 that took every one of
    `values` (its parameters in descriptor order, "character" included;
    missing ones stay at their defaults). Not clamped.  [any] */
std::vector<double> channel_response_db(std::span<const float> values, std::size_t points);

/** `channel_response_db`, kept in the context's memory under `key`: the
    kept answer while `values` and `points` are those it was worked out
    for, else a new one, kept.  [ui] */
const std::vector<double>& kept_channel_response_db(editors::Ui& ui, ImGuiID key,
                                                    std::span<const float> values,
                                                    std::size_t points);

} // namespace orvella::ui
