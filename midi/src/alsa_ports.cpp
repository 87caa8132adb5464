// The port layer over the ALSA sequencer. Each client holds its own sequencer
// handle; the thread that opened a client is the only one that uses it,
// except a listening client, whose handler thread alone reads its events
// until the client closes.

#include "orvella/midi/midi_ports.hpp"

#include "orvella/core/log.hpp"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <thread>

namespace orvella::midi {

namespace {

struct PortAddress {
    int client = 0;
    int port = 0;
};

// Owns the sequencer handle and makes at most one connection in its life. The calls go in order:
// ports fills the target table, then connect or listen picks an index from it, and send works only
// once a connection stands.
class AlsaClient final : public MidiClient {
public:
    AlsaClient(snd_seq_t* seq, PortSide side) : seq_(seq), side_(side) {}
    // The handler thread uses seq_, so it has to be joined before the handle is closed. Closing
    // the handle also removes the client's port and its subscriptions, so neither is deleted here.
    ~AlsaClient() override {
        stop_listening();
        if (encoder_)
            snd_midi_event_free(encoder_);
        snd_seq_close(seq_);
    }
    AlsaClient(const AlsaClient&) = delete;
    AlsaClient& operator=(const AlsaClient&) = delete;

    std::vector<std::optional<std::string>> ports() override {
        std::vector<std::optional<std::string>> names;
        listed_.clear();
        // A destination takes writes; a source offers reads.
        const unsigned wanted = side_ == PortSide::Output
            ? SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE
            : SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
        snd_seq_client_info_t* client_info = nullptr;
        snd_seq_port_info_t* port_info = nullptr;
        if (snd_seq_client_info_malloc(&client_info) < 0)
            return names;
        if (snd_seq_port_info_malloc(&port_info) < 0) {
            snd_seq_client_info_free(client_info);
            return names;
        }
        // The query looks for the next number above the one set, so -1 starts at the first client;
        // the port loop below starts the same way for each client.
        snd_seq_client_info_set_client(client_info, -1);
        while (snd_seq_query_next_client(seq_, client_info) >= 0) {
            const int client = snd_seq_client_info_get_client(client_info);
            if (client == SND_SEQ_CLIENT_SYSTEM)
                continue;
            snd_seq_port_info_set_client(port_info, client);
            snd_seq_port_info_set_port(port_info, -1);
            while (snd_seq_query_next_port(seq_, port_info) >= 0) {
                const unsigned caps = snd_seq_port_info_get_capability(port_info);
                // Both bits are needed: a port that can be read but not subscribed to would refuse
                // the connection later. Ports marked as not for export are left out as well.
                if ((caps & wanted) != wanted || (caps & SND_SEQ_PORT_CAP_NO_EXPORT) != 0)
                    continue;
                const int port = snd_seq_port_info_get_port(port_info);
                const char* client_name = snd_seq_client_info_get_name(client_info);
                const char* port_name = snd_seq_port_info_get_name(port_info);
                // Added even when the name is missing, so that listed_ and names keep the same
                // length and an index into one fits the other. With names A, none, B the index 2
                // still reaches B.
                listed_.push_back({ client, port });
                if (client_name == nullptr || port_name == nullptr)
                    names.emplace_back(std::nullopt);
                else
                    names.emplace_back(port_display_name(client_name, port_name, client, port));
            }
        }
        snd_seq_port_info_free(port_info);
        snd_seq_client_info_free(client_info);
        return names;
    }

    bool connect(std::size_t index, std::string_view own_port) override {
        if (index >= listed_.size() || own_port_ >= 0)
            return false;
        const std::string name(own_port);
        // The own port has the opposite role of its target: an output client's port is the one a
        // destination reads from, so it needs the read bits, and an input client's port the write
        // bits.
        const unsigned caps = side_ == PortSide::Output
            ? SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ
            : SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
        const int port = snd_seq_create_simple_port(
            seq_, name.c_str(), caps, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (port < 0)
            return false;
        const PortAddress target = listed_[index];
        const int result = side_ == PortSide::Output ? snd_seq_connect_to(seq_, port, target.client, target.port)
                                                     : snd_seq_connect_from(seq_, port, target.client, target.port);
        if (result < 0) {
            // Without this the unused port would stay visible; own_port_ is still -1, so another
            // index may be tried.
            snd_seq_delete_simple_port(seq_, port);
            return false;
        }
        own_port_ = port;
        return true;
    }

    void send(std::span<const std::uint8_t> message) override {
        if (own_port_ < 0 || message.empty())
            return;
        if (!encoder_ && snd_midi_event_new(16, &encoder_) < 0) {
            encoder_ = nullptr;
            return;
        }
        // Each message carries its own status byte; no running status is kept between them.
        snd_midi_event_reset_encode(encoder_);
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        const long used = snd_midi_event_encode(encoder_, message.data(), static_cast<long>(message.size()), &event);
        // Nothing goes out when the bytes do not make a complete event, such as a note on with its
        // second data byte missing.
        if (used <= 0 || event.type == SND_SEQ_EVENT_NONE)
            return;
        snd_seq_ev_set_source(&event, static_cast<unsigned char>(own_port_));
        // The event goes to whatever subscribes to the own port, bypasses the event queues and is
        // written at once, so no drain call follows.
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        snd_seq_event_output_direct(seq_, &event);
    }

    Status<> listen(std::size_t index, std::string_view own_port, MidiInputCallback deliver) override {
        if (side_ != PortSide::Input || index >= listed_.size() || own_port_ >= 0 || !deliver)
            return fail("invalid port");
        std::array<int, 2> wake{ -1, -1 };
        // The pipe lets the closing thread interrupt a poll that has no timeout. Non-blocking ends
        // keep the closing write from hanging, and close-on-exec keeps them out of child
        // processes.
        if (pipe2(wake.data(), O_CLOEXEC | O_NONBLOCK) != 0)
            return fail("could not create communication pipe for ALSA handler");
        const std::string name(own_port);
        const int port = snd_seq_create_simple_port(seq_, name.c_str(),
                                                    SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                                    SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (port < 0) {
            close_pipe(wake);
            return fail("could not create ALSA input port");
        }
        const PortAddress source = listed_[index];
        if (snd_seq_connect_from(seq_, port, source.client, source.port) < 0) {
            snd_seq_delete_simple_port(seq_, port);
            close_pipe(wake);
            return fail("could not create ALSA input subscription");
        }
        // Both are set before the thread starts, because receive reads wake_[0]. From here on the
        // destructor cleans up, including after a failed thread start.
        own_port_ = port;
        wake_ = wake;
        // The inner read loop in receive ends when a read reports that nothing is left; in
        // blocking mode it would wait there and miss the wake-up.
        snd_seq_nonblock(seq_, 1);
        try {
            handler_ = std::thread([this, deliver = std::move(deliver)] { receive(deliver); });
        } catch (const std::system_error&) {
            return fail("could not start ALSA input handler thread");
        }
        return k_ok;
    }

private:
    static void close_pipe(std::array<int, 2>& fds) noexcept {
        for (int& fd : fds) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    }

    // Also works for a client that never listened: there is no thread to join and both descriptors
    // are -1. It must not run on the handler thread itself, for example from inside deliver, since
    // a thread cannot join itself.
    void stop_listening() noexcept {
        if (handler_.joinable()) {
            const char wake = 1;
            // A full pipe already holds a wake-up; the result says nothing new.
            [[maybe_unused]] const ssize_t written = ::write(wake_[1], &wake, 1);
            handler_.join();
        }
        close_pipe(wake_);
    }

    /** The handler thread: waits for events or the wake-up of the closing
        client, and hands each event's bytes on. */
    void receive(const MidiInputCallback& deliver) {
        log::set_current_thread_name("midi-in");
        snd_midi_event_t* decoder = nullptr;
        if (snd_midi_event_new(256, &decoder) < 0)
            return;
        snd_midi_event_no_status(decoder, 1); // every message with its status byte
        const int count = snd_seq_poll_descriptors_count(seq_, POLLIN);
        // One extra slot at the end is for the wake-up pipe. With one sequencer descriptor the
        // list is the sequencer at 0 and the pipe at 1.
        std::vector<pollfd> fds(static_cast<std::size_t>(count > 0 ? count : 0) + 1);
        const int filled = count > 0 ? snd_seq_poll_descriptors(seq_, fds.data(), static_cast<unsigned>(count), POLLIN) : 0;
        fds.resize(static_cast<std::size_t>(filled) + 1);
        fds.back() = pollfd{ wake_[0], POLLIN, 0 };
        std::array<unsigned char, 256> bytes{};
        for (;;) {
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            // Checked before the events, so closing wins over input still waiting. The byte is not
            // read, as the pipe is closed after the join.
            if (fds.back().revents != 0)
                break;
            for (;;) {
                snd_seq_event_t* event = nullptr;
                const int got = snd_seq_event_input(seq_, &event);
                if (got == -ENOSPC)
                    continue; // the input overran: what is left still comes
                if (got < 0 || event == nullptr)
                    break;
                snd_midi_event_reset_decode(decoder);
                const long length = snd_midi_event_decode(decoder, bytes.data(), static_cast<long>(bytes.size()), event);
                // Events with no MIDI form, such as subscription notices, and ones longer than the
                // buffer give zero or an error and are passed over.
                if (length > 0)
                    deliver(std::span<const std::uint8_t>(bytes.data(), static_cast<std::size_t>(length)));
            }
        }
        snd_midi_event_free(decoder);
    }

    snd_seq_t* seq_;
    PortSide side_;
    std::vector<PortAddress> listed_;
    // Stays -1 until a connection is made; once set, connect and listen refuse.
    int own_port_ = -1;
    snd_midi_event_t* encoder_ = nullptr;
    std::array<int, 2> wake_{ -1, -1 };
    std::thread handler_;
};

class AlsaPortLayer final : public MidiPortLayer {
public:
    std::unique_ptr<MidiClient> open_client(std::string_view name, PortSide side) override {
        snd_seq_t* seq = nullptr;
        const int stream = side == PortSide::Output ? SND_SEQ_OPEN_OUTPUT : SND_SEQ_OPEN_INPUT;
        if (snd_seq_open(&seq, "default", stream, 0) < 0 || seq == nullptr)
            return nullptr;
        const std::string client_name(name);
        if (snd_seq_set_client_name(seq, client_name.c_str()) < 0) {
            snd_seq_close(seq);
            return nullptr;
        }
        return std::make_unique<AlsaClient>(seq, side);
    }
};

} // namespace

std::shared_ptr<MidiPortLayer> alsa_port_layer() {
    return std::make_shared<AlsaPortLayer>();
}

} // namespace orvella::midi
