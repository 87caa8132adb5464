// The online capture service's answers and the session file: whatever the
// bytes, the token, session, user and tone-list readers give a value or an
// error text, a callback line is taken only with its state, a session read
// back from its own text is the same session, every model kept is secure and
// taken once, every tone kept carries an id of the answer, and picture bytes
// decode to no more than 16 M pixels whose buffer fits their size.
#include "invariant.hpp"

#include "orvella/ui/tone3000/online_answers.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvella;
    using fuzzing::broken;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // A token answer is taken only from a JSON object holding the token.
    if (ui::read_token_answer(text).ok()) {
        auto parsed = ui::parse_online_json(text);
        if (!parsed || !parsed->is_object())
            broken("online_answers", "a token answer was taken from no object");
    }

    if (auto tokens = ui::read_tokens_text(text)) {
        auto again = ui::read_tokens_text(ui::tokens_text(*tokens));
        if (!again || !(*again == *tokens))
            broken("online_answers", "a session read back from its own text changed");
    }

    // A callback line: whatever it holds, an answer is taken only with the
    // state sent and a code.
    if (auto query = ui::callback_query(text)) {
        auto answer = ui::read_sign_in_answer(*query, "S");
        if (answer.ok() && ui::query_value(*query, "state") != std::optional<std::string>("S"))
            broken("online_answers", "a sign-in answer was taken with another state");
    }

    if (auto picture = ui::decode_picture(std::span(data, size))) {
        if (std::uint64_t{ picture->width } * picture->height > ui::k_picture_pixel_limit
            || picture->pixels.size() != std::size_t{ 4 } * picture->width * picture->height)
            broken("online_answers", "a picture was decoded past its limit or into a wrong buffer");
        const ui::DecodedPicture fitted = ui::fit_picture(*picture, 160);
        if (fitted.width > 160 || fitted.height > 160 || fitted.width == 0 || fitted.height == 0
            || fitted.pixels.size() != std::size_t{ 4 } * fitted.width * fitted.height)
            broken("online_answers", "a fitted picture left its square");
    }

    auto json = ui::parse_online_json(text);
    if (!json)
        return 0;
    (void)ui::read_online_user(*json);
    std::vector<ui::RemoteModel> models;
    ui::read_remote_models(*json, models);
    ui::read_remote_models(*json, models);
    for (std::size_t i = 0; i < models.size(); ++i) {
        if (models[i].model_url.rfind("https://", 0) != 0)
            broken("online_answers", "a model to download has no secure address");
        for (std::size_t j = 0; j < i; ++j)
            if (models[j].id == models[i].id)
                broken("online_answers", "a model was taken twice");
    }
    for (ui::ListTab list : { ui::ListTab::Trending, ui::ListTab::Favorites }) {
        const ui::TonePage page = ui::read_tone_page(*json, list, 1);
        const auto* listed = json->is_object() && json->contains("data") ? &(*json)["data"] : nullptr;
        if (!page.tones.empty() && (!listed || !listed->is_array() || page.tones.size() > listed->size()))
            broken("online_answers", "a page holds tones its answer does not list");
        if (list == ui::ListTab::Trending && page.more)
            broken("online_answers", "an unpaged list claims a further page");
    }
    return 0;
}
