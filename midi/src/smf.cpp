/*
 * Converts between the bytes of a Standard MIDI File and a File of events. Reading checks the
 * header, walks the chunks and hands each track chunk to a TrackReader, which keeps its position
 * and running status while it decodes. Writing goes the other way and fills in each track's length
 * once its events are out. The first read error ends the whole read, so no partial File is
 * returned.
 */
#include "smf.hpp"

#include <string>

namespace orvella::midi::smf {

namespace {

// For bytes that break the file's structure, such as a length that runs past the data.
Failure<ReadError> malformed(std::string reason) {
    return fail(ReadError { ReadError::Kind::Malformed, std::move(reason) });
}
// For a header that can be parsed but holds a value this reader does not accept, such as format 3.
Failure<ReadError> invalid(std::string reason) {
    return fail(ReadError { ReadError::Kind::Invalid, std::move(reason) });
}

// Each byte is widened before the shift, since a plain int would overflow at 24 bits for bytes
// from 0x80 up. The caller must have checked that four bytes are there.
std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t { p[0] } << 24 | std::uint32_t { p[1] } << 16 | std::uint32_t { p[2] } << 8 | p[3];
}
std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

/** Reads events of one track chunk; stops at End of Track. */
class TrackReader {
public:
    // The reader only views the bytes, so they must outlive it. The track number serves error
    // messages alone.
    TrackReader(std::span<const std::uint8_t> bytes, std::size_t number) : bytes_(bytes), number_(number) {}

    Result<std::vector<Event>, ReadError> read() {
        std::vector<Event> events;
        // Zero means that no running status is in force; a real one is at least 0x80.
        std::uint8_t running = 0;
        // Running out of bytes between two events is no error, so a track without End of Track is
        // accepted.
        while (pos_ < bytes_.size()) {
            Event e;
            auto delta = number();
            if (!delta)
                return fail(std::move(delta.error()));
            e.delta = delta.value();
            auto first = byte();
            if (!first)
                return fail(std::move(first.error()));
            std::uint8_t status = first.value();
            bool have_first_data = false;
            if (status < 0x80) {
                // A data byte here reuses the last channel status: after 90 3C 64, the bytes 60 3C
                // 00 mean a delta of 0x60 and another 0x90 message with data 3C 00.
                if (running == 0)
                    return malformed(where("data byte without a status"));
                have_first_data = true;
                status = running;
            }
            if (status < 0xF0) {
                running = status;
                e.kind = Event::Kind::Channel;
                e.status = status;
                // Statuses 0xC0 to 0xDF carry one data byte, the other channel statuses two. The
                // mask maps both groups to one value: 0xD2 & 0xE0 is 0xC0.
                const bool one = (status & 0xE0) == 0xC0;
                // Under running status the byte already read is the first data byte. Otherwise it
                // was the status, and d1 is replaced below.
                std::uint8_t d1 = first.value();
                if (!have_first_data) {
                    auto b = data_byte();
                    if (!b)
                        return fail(std::move(b.error()));
                    d1 = b.value();
                }
                e.data1 = d1;
                if (!one) {
                    auto b = data_byte();
                    if (!b)
                        return fail(std::move(b.error()));
                    e.data2 = b.value();
                }
                events.push_back(std::move(e));
                continue;
            }
            // Meta and system exclusive events cancel running status.
            running = 0;
            if (status == 0xFF) {
                auto type = byte();
                if (!type)
                    return fail(std::move(type.error()));
                e.kind = Event::Kind::Meta;
                e.status = 0xFF;
                e.meta_type = type.value();
                auto payload = block();
                if (!payload)
                    return fail(std::move(payload.error()));
                e.data = std::move(payload.value());
                // End of Track is stored before the loop ends, because its delta tells how long
                // the track lasts. Bytes after it are ignored.
                const bool end = e.meta_type == 0x2F;
                events.push_back(std::move(e));
                if (end)
                    break;
                continue;
            }
            // Both forms have a length and a payload; the stored status keeps them apart.
            if (status == 0xF0 || status == 0xF7) {
                e.kind = Event::Kind::SysEx;
                e.status = status;
                auto payload = block();
                if (!payload)
                    return fail(std::move(payload.error()));
                e.data = std::move(payload.value());
                events.push_back(std::move(e));
                continue;
            }
            // Statuses 0xF1 to 0xF6 and 0xF8 to 0xFE end up here.
            return malformed(where("unexpected status byte " + std::to_string(status)));
        }
        return events;
    }

private:
    // The position counts from the start of the track's data, and pos_ has already moved past a
    // byte that was read and refused.
    std::string where(std::string what) const {
        return what + " in track " + std::to_string(number_) + " at byte " + std::to_string(pos_);
    }
    Result<std::uint8_t, ReadError> byte() {
        if (pos_ >= bytes_.size())
            return malformed(where("unexpected end of track"));
        return bytes_[pos_++];
    }
    Result<std::uint8_t, ReadError> data_byte() {
        auto b = byte();
        if (b && b.value() >= 0x80)
            return malformed(where("status byte inside a message"));
        return b;
    }
    // Decodes seven bits per byte, highest group first, until a byte without the high bit: 0x87
    // 0x68 gives 7 * 128 + 104 = 1000. Four bytes limit the value to 28 bits.
    Result<std::uint32_t, ReadError> number() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            auto b = byte();
            if (!b)
                return fail(std::move(b.error()));
            value = value << 7 | (b.value() & 0x7F);
            if (b.value() < 0x80)
                return value;
        }
        return malformed(where("variable-length number longer than 4 bytes"));
    }
    Result<std::vector<std::uint8_t>, ReadError> block() {
        auto length = number();
        if (!length)
            return fail(std::move(length.error()));
        // pos_ never passes the end, so the subtraction cannot wrap. Checking before the copy also
        // keeps a false length from causing a large allocation.
        if (length.value() > bytes_.size() - pos_)
            return malformed(where("event runs past the end of its track"));
        std::vector<std::uint8_t> data(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                       bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + length.value()));
        pos_ += length.value();
        return data;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t number_;
    std::size_t pos_ = 0;
};

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}
// Splits the value into seven-bit groups, lowest first, and writes them in reverse with the high
// bit on all but the last: 1000 becomes 0x87 0x68. Five groups are enough for 32 bits, and the do
// loop makes 0 come out as one byte.
void put_number(std::vector<std::uint8_t>& out, std::uint32_t v) {
    std::uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<std::uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    while (n > 1)
        out.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

} // namespace

Result<File, ReadError> read(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 8 || bytes[0] != 'M' || bytes[1] != 'T' || bytes[2] != 'h' || bytes[3] != 'd')
        return malformed("no MThd header");
    const std::uint32_t header_length = be32(bytes.data() + 4);
    if (header_length < 6)
        return malformed("header chunk shorter than 6 bytes");
    // At least 8 bytes were confirmed above, so the subtraction cannot wrap. The fields up to byte
    // 13 are read only after this check.
    if (header_length > bytes.size() - 8)
        return malformed("header chunk runs past the end of the data");
    File file;
    file.format = be16(bytes.data() + 8);
    const std::uint16_t track_count = be16(bytes.data() + 10);
    file.division = be16(bytes.data() + 12);
    if (file.format > 2)
        return invalid("unsupported file format " + std::to_string(file.format));
    if (file.format == 0 && track_count != 1)
        return invalid("format 0 with " + std::to_string(track_count) + " tracks");
    // With the high bit set, the upper byte is the frame rate as a negative number: 0xE7 is -25,
    // so 25 frames per second.
    if ((file.division & 0x8000) != 0) {
        const int code = -static_cast<int>(static_cast<std::int8_t>(file.division >> 8));
        if (code != 24 && code != 25 && code != 29 && code != 30)
            return invalid("unknown time code of " + std::to_string(code) + " frames per second");
    }
    // Starts after the declared header length, so extra bytes in a header longer than 6 are
    // skipped.
    std::size_t pos = 8 + header_length;
    // Counts tracks rather than chunks, so chunks of other types do not use up the count. Data
    // after the last expected track is not looked at.
    while (file.tracks.size() < track_count) {
        if (bytes.size() - pos < 8)
            return malformed("expected " + std::to_string(track_count) + " tracks, found "
                             + std::to_string(file.tracks.size()));
        const std::uint8_t* head = bytes.data() + pos;
        const std::uint32_t length = be32(head + 4);
        pos += 8;
        if (length > bytes.size() - pos)
            return malformed("chunk runs past the end of the data");
        const bool track = head[0] == 'M' && head[1] == 'T' && head[2] == 'r' && head[3] == 'k';
        if (track) {
            // The subspan confines the reader to its own chunk, and pos moves on by the declared
            // length wherever the reader stopped.
            auto events = TrackReader(bytes.subspan(pos, length), file.tracks.size() + 1).read();
            if (!events)
                return fail(std::move(events.error()));
            file.tracks.push_back(std::move(events.value()));
        }
        // Chunks of other types are skipped, as the format asks of readers.
        pos += length;
    }
    return file;
}

Result<std::vector<std::uint8_t>> write(const File& file) {
    // The header stores the count in 16 bits, so a larger one must be refused before the cast
    // below cuts it.
    if (file.tracks.size() > k_max_tracks)
        return fail(std::string(k_too_many_tracks));
    std::vector<std::uint8_t> out { 'M', 'T', 'h', 'd' };
    put32(out, 6);
    put16(out, file.format);
    put16(out, static_cast<std::uint16_t>(file.tracks.size()));
    put16(out, file.division);
    for (const std::vector<Event>& track : file.tracks) {
        // The four zeros hold the place of the length, which is known only after the events are
        // written. begin is an index because growing the vector would invalidate a pointer.
        out.insert(out.end(), { 'M', 'T', 'r', 'k', 0, 0, 0, 0 });
        const std::size_t begin = out.size();
        for (const Event& e : track) {
            put_number(out, e.delta);
            switch (e.kind) {
            case Event::Kind::Channel:
                // The status is written for each event, without running status. Masking the data
                // bytes keeps them from being read as a status.
                out.push_back(e.status);
                out.push_back(e.data1 & 0x7F);
                if ((e.status & 0xE0) != 0xC0)
                    out.push_back(e.data2 & 0x7F);
                break;
            case Event::Kind::Meta:
                out.push_back(0xFF);
                out.push_back(e.meta_type);
                put_number(out, static_cast<std::uint32_t>(e.data.size()));
                out.insert(out.end(), e.data.begin(), e.data.end());
                break;
            case Event::Kind::SysEx:
                out.push_back(e.status);
                put_number(out, static_cast<std::uint32_t>(e.data.size()));
                out.insert(out.end(), e.data.begin(), e.data.end());
                break;
            }
        }
        // A delta of 0 followed by End of Track with an empty payload.
        out.insert(out.end(), { 0x00, 0xFF, 0x2F, 0x00 });
        const auto length = static_cast<std::uint32_t>(out.size() - begin);
        // The length field occupies the four bytes just before begin, highest byte first.
        for (int i = 0; i < 4; ++i)
            out[begin - 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    }
    return out;
}

} // namespace orvella::midi::smf
