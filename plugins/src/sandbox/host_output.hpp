#pragma once
/** The reader of a sandbox child's standard output: one thread per child,
    "plugin-host {name}". Answer lines carry the marker 0x1E "ORVELLA "
    anywhere in the line; what stands before it is the plug-in's own output
    and is dropped. Lines without the marker are the plug-in's output and
    are logged. The pipe is outside input: bytes that are not UTF-8 are
    replaced in logged output, a marked answer that is not UTF-8 is a bad
    host message, and a line longer than the limit is dropped unread.
    [worker] */

#include "answer_channel.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace orvella::plugins::sandbox {

inline constexpr std::string_view k_answer_marker = "\x1EORVELLA ";
inline constexpr std::string_view k_log_target = "orvella_plugins::sandbox";

/** Splits the output into lines and acts on each; owns nothing. */
class HostOutputReader {
public:
    HostOutputReader(std::shared_ptr<AnswerChannel> answers, std::string name, std::size_t max_line_bytes)
        : answers_(std::move(answers)), name_(std::move(name)), max_line_bytes_(max_line_bytes) {}

    /** Feeds bytes as they arrive; false once the receiver is gone. */
    bool feed(std::string_view bytes);
    /** The output ended: a last line without its end still counts. */
    void finish();

private:
    bool take_line(std::string_view line);

    std::shared_ptr<AnswerChannel> answers_;
    std::string name_;
    std::size_t max_line_bytes_;
    std::string line_;
    bool dropping_ = false;  // inside a line that grew past the limit
};

/** Reads `fd` to its end and closes it; the body of the reader thread. */
void read_host_output(int fd, std::shared_ptr<AnswerChannel> answers, std::string name, std::size_t max_line_bytes);

} // namespace orvella::plugins::sandbox
