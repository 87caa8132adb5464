/*
 * Carries a pick into the document along one of two paths, chosen by the prefix of its key. A
 * saved chain is looked up by name and its inserts are pasted in a single edit. A single effect
 * first consumes the panel's pending requests, then works out its position and, for the drum
 * trigger, its starting drum, before one edit adds, places and swaps it. The window lists change
 * only after that edit has returned an id, so a refused pick leaves them alone. A drop position is
 * applied last, as a second edit on the insert just added.
 */
#include "mixer/picked_effect.hpp"

#include "browser/unicode_text.hpp"
#include "document/notice_text.hpp"
#include "document/track_audio.hpp"
#include "orvella/dsp/processor_registry.hpp"
#include "orvella/dsp/trigger_sounds.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/state/chain_preset.hpp"
#include "mixer/strip_helpers.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace orvella::ui {

namespace {

using detail::notice_text;

constexpr std::string_view k_chain_prefix = "chain:";

/** The same owner, the master's id left out. */
bool names_insert(ChainOwner owner, std::uint64_t entry_insert, ChainOwner entry_owner, std::uint64_t insert) noexcept {
    return same_owner(owner, entry_owner) && entry_insert == insert;
}

void forget_editor_windows(PaneState& view, ChainOwner owner, std::uint64_t insert) {
    std::erase_if(view.selected_inserts,
                  [&](const SelectedInsert& open) { return names_insert(owner, insert, open.owner, open.insert); });
}

void forget_plugin_windows(PaneState& view, ChainOwner owner, std::uint64_t insert) {
    std::erase_if(view.effect_panel.pending_plugin_windows,
                  [&](const InsertRef& open) { return names_insert(owner, insert, open.owner, open.insert); });
}

bool is_instrument(Document& document, std::string_view effect) {
    // The built-in registry answers first, and the engine is asked only about keys it does not
    // know. Without an engine such a key counts as no instrument.
    if (const dsp::ProcessorDescriptor* built_in = dsp::find_descriptor(effect))
        return built_in->instrument;
    return document.engine != nullptr && document.engine->is_instrument_effect(effect);
}

/** The words of a name: lower case, split at everything that is neither a
    letter nor a number of any script. */
std::vector<std::string> drum_words(std::string_view name) {
    // The last element is the word being built, so the list starts with one empty word to append
    // to. "Kick_01 (L)" becomes "kick", "01" and "l"; the space and bracket in a row open only one
    // new word.
    std::vector<std::string> words(1);
    unicode_text::for_each_code_point(name, [&](std::int32_t c, std::string_view) {
        if (c >= 0 && (unicode_text::is_letter(c) || unicode_text::is_number(c))) {
            unicode_text::append_lower(words.back(), c);
        } else if (!words.back().empty()) {
            words.emplace_back();
        }
    });
    // A name that is empty or ends in a separator leaves an unfinished empty word, which goes
    // here; an empty name thus gives an empty list.
    if (words.back().empty())
        words.pop_back();
    return words;
}

bool evidence(const std::vector<std::string>& words, std::initializer_list<std::string_view> inside,
              std::initializer_list<std::string_view> whole) {
    // One matching word is enough. With "kick" in `inside` the word "kickdrum" counts, while "sd"
    // in `whole` does not match "sdx".
    return std::any_of(words.begin(), words.end(), [&](const std::string& word) {
        return std::any_of(inside.begin(), inside.end(),
                           [&](std::string_view part) { return word.find(part) != std::string::npos; }) ||
               std::find(whole.begin(), whole.end(), word) != whole.end();
    });
}

void add_chain(Document& document, const PickedEffect& picked, const std::optional<std::filesystem::path>& chains) {
    // The caller has checked that the key is longer than the prefix, so the name has at least one
    // character: "chain:Warm" gives "Warm".
    const std::string_view name = std::string_view(picked.key).substr(k_chain_prefix.size());
    // The folder is listed anew at each pick, and a chain no longer found in it ends the pick
    // without an edit.
    const auto saved = list_chains(chains);
    const auto chain = std::find_if(saved.begin(), saved.end(), [&](const auto& c) { return c.first == name; });
    if (chain == saved.end())
        return;
    const ChainOwner owner = picked.target.owner;
    // All pastes share one edit, hence one undo step, and the number that succeeded comes back as
    // the edit's result.
    const std::size_t pasted =
        document.history.edit(notice_text("Add chain {name}", { { "name", chain->first } }), std::nullopt,
                              [&](Project& project) {
                                  std::size_t count = 0;
                                  for (const Insert& insert : chain->second) {
                                      Insert copy = insert;
                                      // The monitor flag follows the place the chain is added to,
                                      // not the value saved with the insert.
                                      copy.monitor = picked.target.monitor;
                                      if (project.paste_insert(owner, copy))
                                          ++count;
                                  }
                                  return count;
                              });
    if (pasted == 0)
        document.push_notice(notice_text("This track cannot hold effects"), NoticeKind::Info);
}

/** Where a new instrument goes in the track's chain, and whether the first
    insert (the current instrument) goes. */
struct InstrumentPlace {
    std::size_t position = 0;
    std::optional<std::uint64_t> removed{};
};

InstrumentPlace instrument_place(Document& document, std::uint64_t track, bool change_instrument) {
    const std::vector<Insert> chain = document.project().inserts(ChainOwner::track(track));
    // Counts the instruments at the front of the chain; one that follows another effect is not
    // counted. For synth, synth, eq the head is 2, so an added instrument goes to position 2,
    // while a change removes the first synth and takes position 0.
    std::size_t head = 0;
    while (head < chain.size() && is_instrument(document, chain[head].effect))
        ++head;
    if (!change_instrument)
        return { head, std::nullopt };
    if (head == 0)
        return { 0, std::nullopt };
    return { 0, chain.front().id };
}

void add_one_insert(PaneState& view, Document& document, const PickedEffect& picked,
                    const std::optional<InsertPlace>& drop) {
    EffectPanelState& panel = view.effect_panel;
    // Both requests are cleared as they are read, even if the pick is refused later, so they
    // cannot leak into the next pick.
    const bool change_instrument = std::exchange(panel.change_instrument, false);
    const std::optional<InsertRef> replace_target = std::exchange(panel.replace_target, std::nullopt);
    const ChainOwner owner = picked.target.owner;

    std::optional<std::uint64_t> replaced{};
    // A replacement asked for in another owner's chain is ignored, and the pick becomes a plain
    // insert.
    if (replace_target && same_owner(replace_target->owner, owner))
        replaced = replace_target->insert;

    std::optional<InstrumentPlace> place{};
    // Only tracks keep instruments at the head; elsewhere the insert stays where `add_insert` put
    // it unless it replaces another.
    if (owner.kind == ChainOwner::Kind::Track && is_instrument(document, picked.key))
        place = instrument_place(document, owner.id, change_instrument);

    std::map<std::string, float> params{};
    // The starting drum is passed as a parameter of the new insert, 0 for kick and 1 for snare.
    // When neither name nor sound tells, the parameter is left out.
    if (picked.key == "trigger" && owner.kind == ChainOwner::Kind::Track)
        if (const auto kind = trigger_drum_kind(document, owner.id))
            params.emplace("kind", static_cast<float>(*kind));

    const std::string label = notice_text(replaced ? "Replace with {name}" : "Insert {name}", { { "name", picked.name } });
    const std::optional<std::uint64_t> added =
        document.history.edit(label, std::nullopt, [&](Project& project) -> std::optional<std::uint64_t> {
            // A refused replacement leaves the project exactly as it was, ids
            // included, so that nothing is recorded.
            const Project before = project;
            const std::optional<std::uint64_t> id = project.add_insert(owner, picked.key, params);
            if (!id)
                return std::nullopt;
            // The insert is looked up in the master's chain, and the flag is set only if it is
            // found there.
            if (picked.target.monitor)
                if (Insert* insert = project.insert_mut(ChainOwner::master(), *id))
                    insert->monitor = true;
            if (place) {
                if (place->removed)
                    project.remove_insert(owner, *place->removed);
                project.copy_or_move_insert(owner, *id, owner, false, place->position, false);
            }
            // The insert has already been added and perhaps moved by now, so a refusal has to
            // bring back the whole copy, not just drop the new insert.
            if (replaced && !project.replace_insert(owner, *replaced, *id)) {
                project = before;
                return std::nullopt;
            }
            return id;
        });

    if (!added)
        return;
    if (place && place->removed)
        forget_editor_windows(view, owner, *place->removed);
    // The replaced insert may have an editor or a plug-in window waiting, so both lists are
    // cleared of its id.
    if (replaced) {
        forget_editor_windows(view, owner, *replaced);
        forget_plugin_windows(view, owner, *replaced);
    }
    // A built-in effect opens an editor of the mixer; any other key queues a plug-in window
    // instead.
    if (dsp::find_descriptor(picked.key) != nullptr)
        view.selected_inserts.push_back(SelectedInsert{ owner, *added });
    else
        panel.pending_plugin_windows.push_back(InsertRef{ owner, *added });

    // The move needs the id from the first edit, so it is an undo step of its own: undoing once
    // takes back the move and leaves the insert. A drop place in another owner's chain is ignored.
    if (drop && same_owner(drop->owner, owner)) {
        std::optional<std::pair<std::uint64_t, std::size_t>> branch{};
        // Without a branch the index is passed with an empty `branch`; otherwise the parent insert
        // and branch number go along.
        if (drop->in_branch != 0)
            branch = std::pair{ drop->parent, static_cast<std::size_t>(drop->branch) };
        document.history.edit(notice_text("Move insert"), std::nullopt, [&](Project& project) {
            return project.move_insert(owner, *added, static_cast<std::size_t>(drop->index), branch);
        });
    }
}

} // namespace

std::optional<std::size_t> drum_kind_of_name(std::string_view name) {
    const std::vector<std::string> words = drum_words(name);
    const bool kick = evidence(words, { "kick", "grosse" }, { "bd", "gc", "kd", "kik", "kck", "bassdrum" });
    const bool snare = evidence(words, { "snare", "claire" }, { "sn", "sd", "cc", "snr" });
    // Equal flags mean both drums or neither, so "Kick + Snare" and "Vocals" each give none, while
    // "BD 1" gives 0 through the whole word "bd".
    if (kick == snare)
        return std::nullopt;
    return kick ? 0 : 1;
}

std::optional<std::size_t> trigger_drum_kind(const Document& document, std::uint64_t track) {
    const Track* found = document.project().track(track);
    if (found == nullptr)
        return std::nullopt;
    // The name settles it before any audio is fetched, so the excerpt is read only for names that
    // say nothing clear.
    if (auto kind = drum_kind_of_name(found->name))
        return kind;
    const std::optional<MonoAudio> audio = track_audio_excerpt(document, track);
    if (!audio || audio->samples.empty())
        return std::nullopt;
    return dsp::hit_low_share(audio->samples, audio->sample_rate);
}

void add_picked_effect(PaneState& view, Document& document, const PickedEffect& picked,
                       const std::optional<std::filesystem::path>& chains) {
    // Taken before the paths part, so that picking a chain also clears a drop place it does not
    // use.
    const std::optional<InsertPlace> drop = std::exchange(view.effect_panel.drop_place, std::nullopt);
    // A key that is just the prefix, with no name after it, goes the single-insert way.
    if (picked.key.size() > k_chain_prefix.size() && picked.key.starts_with(k_chain_prefix))
        add_chain(document, picked, chains);
    else
        add_one_insert(view, document, picked, drop);
}

} // namespace orvella::ui
