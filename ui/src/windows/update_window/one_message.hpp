#pragma once
/** A channel that carries exactly one message from a worker thread to the
    interface thread. The interface only looks, never waits; it can tell a
    worker that has not answered yet from one that ended without answering
    (its sending end was destroyed unsent).  [any] */

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace orvella::ui {

template <class T>
class OneMessage {
    struct Slot {
        std::mutex lock{};
        std::optional<T> message{};
        bool sender_gone = false;
    };

public:
    class Sender {
    public:
        explicit Sender(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
        Sender(Sender&&) noexcept = default;
        Sender& operator=(Sender&&) = delete;
        Sender(const Sender&) = delete;
        Sender& operator=(const Sender&) = delete;
        ~Sender() {
            if (!slot_)
                return;
            std::lock_guard hold(slot_->lock);
            slot_->sender_gone = true;
        }
        /** Hands the one message over; a receiver that is gone simply
            never sees it. */
        void send(T message) {
            std::lock_guard hold(slot_->lock);
            if (!slot_->sender_gone && !slot_->message)
                slot_->message = std::move(message);
            slot_->sender_gone = true;
        }

    private:
        std::shared_ptr<Slot> slot_;
    };

    enum class Look { Waiting, Arrived, Ended };

    class Receiver {
    public:
        explicit Receiver(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
        /** Takes the message when one is there; `Ended` when the worker
            went without sending. */
        Look take(std::optional<T>& out) {
            std::lock_guard hold(slot_->lock);
            if (slot_->message) {
                out = std::move(slot_->message);
                slot_->message.reset();
                return Look::Arrived;
            }
            return slot_->sender_gone ? Look::Ended : Look::Waiting;
        }

    private:
        std::shared_ptr<Slot> slot_;
    };

    static std::pair<Sender, Receiver> open() {
        auto slot = std::make_shared<Slot>();
        return { Sender(slot), Receiver(slot) };
    }
};

} // namespace orvella::ui
