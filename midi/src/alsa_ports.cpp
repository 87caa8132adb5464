// The port layer over the ALSA sequencer. Each client holds its own sequencer
// handle; the thread that opened a client is the only one that uses it.

#include "orvella/midi/midi_ports.hpp"

#include <alsa/asoundlib.h>

namespace orvella::midi {

namespace {

struct PortAddress {
    int client = 0;
    int port = 0;
};

class AlsaClient final : public MidiClient {
public:
    AlsaClient(snd_seq_t* seq, PortSide side) : seq_(seq), side_(side) {}
    ~AlsaClient() override {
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
        snd_seq_client_info_set_client(client_info, -1);
        while (snd_seq_query_next_client(seq_, client_info) >= 0) {
            const int client = snd_seq_client_info_get_client(client_info);
            if (client == SND_SEQ_CLIENT_SYSTEM)
                continue;
            snd_seq_port_info_set_client(port_info, client);
            snd_seq_port_info_set_port(port_info, -1);
            while (snd_seq_query_next_port(seq_, port_info) >= 0) {
                const unsigned caps = snd_seq_port_info_get_capability(port_info);
                if ((caps & wanted) != wanted || (caps & SND_SEQ_PORT_CAP_NO_EXPORT) != 0)
                    continue;
                const int port = snd_seq_port_info_get_port(port_info);
                const char* client_name = snd_seq_client_info_get_name(client_info);
                const char* port_name = snd_seq_port_info_get_name(port_info);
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
        if (used <= 0 || event.type == SND_SEQ_EVENT_NONE)
            return;
        snd_seq_ev_set_source(&event, static_cast<unsigned char>(own_port_));
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        snd_seq_event_output_direct(seq_, &event);
    }

private:
    snd_seq_t* seq_;
    PortSide side_;
    std::vector<PortAddress> listed_;
    int own_port_ = -1;
    snd_midi_event_t* encoder_ = nullptr;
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
