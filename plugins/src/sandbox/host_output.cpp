/*
 * Turns the raw output of a sandbox child into parsed answers and hands them to another thread.
 * read_host_output pulls chunks from the pipe, feed joins them into lines, take_line logs or
 * parses each line, and send queues an answer for the caller of receive. The end travels both
 * ways: the end of the pipe closes the channel, while a dropped receiver makes send return false,
 * which passes back through take_line and feed and stops the read loop.
 */
#include "host_output.hpp"

#include "orvella/core/log.hpp"
#include "orvella/core/text.hpp"

#include <cerrno>

#include <unistd.h>

namespace orvella::plugins::sandbox {

// ---- AnswerChannel ------------------------------------------------------------

bool AnswerChannel::send(Numbered<Response> answer) {
    {
        std::lock_guard lock(mutex_);
        // Tested under the lock that drop_receiver takes, so no answer enters the queue after it
        // was cleared.
        if (receiver_gone_)
            return false;
        queue_.push_back(std::move(answer));
    }
    ready_.notify_one();
    return true;
}

void AnswerChannel::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    ready_.notify_all();
}

void AnswerChannel::drop_receiver() {
    std::lock_guard lock(mutex_);
    receiver_gone_ = true;
    queue_.clear();
}

AnswerChannel::Outcome AnswerChannel::receive(Numbered<Response>& out,
                                              std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    ready_.wait_until(lock, deadline, [&] { return !queue_.empty() || closed_; });
    // The queue is looked at before the closed mark: with two answers queued and the channel
    // closed, two calls return an answer and the third returns closed.
    if (!queue_.empty()) {
        out = std::move(queue_.front());
        queue_.pop_front();
        return Outcome::answer;
    }
    return closed_ ? Outcome::closed : Outcome::timed_out;
}

// ---- the reader ---------------------------------------------------------------

bool HostOutputReader::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view part = bytes.substr(0, end);
        if (!dropping_) {
            // Tested before the append, so line_ never grows past the limit. With a limit of 10
            // and 8 bytes held, a part of 5 would make 13: the held bytes are freed and the rest
            // is skipped up to the next newline.
            if (line_.size() + part.size() > max_line_bytes_) {
                dropping_ = true;
                line_.clear();
                line_.shrink_to_fit();
            } else {
                line_.append(part);
            }
        }
        // The unfinished line stays in line_, or dropping_ stays set, until the next chunk brings
        // its end.
        if (end == std::string_view::npos)
            return true;
        bytes.remove_prefix(end + 1);
        if (dropping_) {
            dropping_ = false;
            log::warn(k_log_target, name_ + ": bad host message: line longer than " +
                                        std::to_string(max_line_bytes_) + " bytes dropped");
            continue;
        }
        std::string line = std::move(line_);
        line_.clear();
        if (!take_line(line))
            return false;
    }
    return true;
}

void HostOutputReader::finish() {
    if (dropping_)
        log::warn(k_log_target,
                  name_ + ": bad host message: line longer than " + std::to_string(max_line_bytes_) + " bytes dropped");
    else if (!line_.empty())
        take_line(line_);
    line_.clear();
    dropping_ = false;
}

bool HostOutputReader::take_line(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // The marker is 9 bytes long, so after "abc" it is found at 3 and the answer's text starts at
    // 12.
    const std::size_t at = line.find(k_answer_marker);
    if (at == std::string_view::npos) {
        if (log::log_enabled(log::Level::Info, k_log_target))
            log::info(k_log_target, name_ + ": " + utf8_lossy(line));
        return true;
    }
    // Only the answer itself must be UTF-8: a plug-in's unterminated output
    // before the marker is dropped unread and must not cost the answer.
    const std::string_view text = line.substr(at + k_answer_marker.size());
    if (!is_valid_utf8(text)) {
        log::warn(k_log_target, name_ + ": bad host message: the answer is not valid UTF-8");
        return true;
    }
    auto answer = read_response(text);
    if (!answer) {
        log::warn(k_log_target, name_ + ": bad host message: " + answer.error().message);
        return true;
    }
    return answers_->send(std::move(*answer));
}

void read_host_output(int fd, std::shared_ptr<AnswerChannel> answers, std::string name, std::size_t max_line_bytes) {
    log::set_current_thread_name("plugin-host " + name);
    HostOutputReader reader(answers, std::move(name), max_line_bytes);
    char buffer[8192];
    for (;;) {
        // [streams] the sandbox child's output pipe.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // A read error ends the output just as its normal end does. finish() runs before the
        // channel is closed, so an answer on an unended last line is queued ahead of the closed
        // mark.
        if (n <= 0) {
            reader.finish();
            break;
        }
        if (!reader.feed(std::string_view(buffer, static_cast<std::size_t>(n))))
            break;
    }
    ::close(fd);
    answers->close();
}

} // namespace orvella::plugins::sandbox
