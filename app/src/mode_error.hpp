#pragma once
/** The error value a mode of the program returns: a message and the chain of its
    causes, printed once by the program entry as "error: message: cause: cause".
    Plain value.  [any] */

#include <string>
#include <utility>
#include <vector>

namespace orvella::app {

struct ModeError {
    std::string message;
    std::vector<std::string> causes; // the nearest cause first

    ModeError(std::string text) : message(std::move(text)) {}

    /** This error as the cause of a new one that says what was being done, e.g.
        `decode_error.within("cannot load song.wav")`. */
    ModeError within(std::string context) const& {
        ModeError outer(std::move(context));
        outer.causes.reserve(causes.size() + 1);
        outer.causes.push_back(message);
        outer.causes.insert(outer.causes.end(), causes.begin(), causes.end());
        return outer;
    }

    /** The message followed by each cause after ": ". */
    std::string full_text() const {
        std::string text = message;
        for (const auto& cause : causes) {
            text += ": ";
            text += cause;
        }
        return text;
    }

    friend bool operator==(const ModeError&, const ModeError&) = default;
};

} // namespace orvella::app
