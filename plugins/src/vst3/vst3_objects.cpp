/*
 * Implements the objects the host hands to a VST3 plug-in: host application, edit handler, editor
 * frame, streams, attribute lists, messages, and the parameter and event lists. Each answers
 * queryInterface for FUnknown and for its own interfaces, and refuses the rest. The handler and
 * the frame mostly record what the plug-in asks; the instance's poll() collects it later and acts
 * on it. Handlers registered with the frame are held by reference until they are unregistered or
 * the frame goes. Bad arguments come back as result codes or null pointers.
 */
#include "vst3/vst3_objects.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace orvella::plugins {

using namespace vst3;

// ---- Vst3HostApp --------------------------------------------------------------

tresult Vst3HostApp::queryInterface(TUIDPtr id, void** obj) {
    if (obj == nullptr)
        return kInvalidArgument;
    if (iid::FUnknown.matches(id) || iid::IHostApplication.matches(id))
        return answer<IHostApplication>(this, obj);
    return kNoInterface;
}

tresult Vst3HostApp::getName(char16* name) {
    // Copies the whole array, so the caller's buffer must be at least that large.
    if (name != nullptr)
        std::memcpy(name, host_name, sizeof host_name);
    return kResultOk;
}

// Makes only messages and attribute lists, and only if class and interface ids name the same type.
// The new object's reference belongs to the caller. For anything else the output is set to null.
tresult Vst3HostApp::createInstance(TUIDPtr cid, TUIDPtr id, void** obj) {
    if (cid == nullptr || id == nullptr || obj == nullptr)
        return kInvalidArgument;
    if (iid::IMessage.matches(cid) && iid::IMessage.matches(id)) {
        *obj = static_cast<IMessage*>(new Vst3Message);
        return kResultOk;
    }
    if (iid::IAttributeList.matches(cid) && iid::IAttributeList.matches(id)) {
        *obj = static_cast<IAttributeList*>(new Vst3Attributes);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// ---- Vst3Handler ----------------------------------------------------------------

tresult Vst3Handler::queryInterface(TUIDPtr id, void** obj) {
    if (obj == nullptr)
        return kInvalidArgument;
    if (iid::FUnknown.matches(id) || iid::IComponentHandler.matches(id))
        return answer<IComponentHandler>(this, obj);
    return kNoInterface;
}

tresult Vst3Handler::performEdit(ParamID id, ParamValue value) {
    // The mutex lets an edit arrive while take_edits() is emptying the list.
    std::lock_guard lock(edits_mutex_);
    if (edits_poisoned_)
        return kResultOk;
    // Nothing may be thrown through the plug-in's call, so a failed push_back is caught here.
    try {
        edits_.push_back({ id, value });
    } catch (...) {
        // A holder that failed leaves the list as it was, and no later edit
        // is trusted to it: the edits taken so far are all that is reported.
        edits_poisoned_ = true;
    }
    return kResultOk;
}

tresult Vst3Handler::restartComponent(std::int32_t flags) {
    std::lock_guard lock(flags_mutex_);
    // Requests are merged bit by bit until the next take_flags(), so the same request made twice
    // between two polls is served once.
    if (!flags_poisoned_)
        flags_ |= static_cast<std::uint32_t>(flags);
    return kResultOk;
}

std::vector<Vst3Handler::Edit> Vst3Handler::take_edits() {
    std::lock_guard lock(edits_mutex_);
    if (edits_poisoned_)
        return {};
    // Hands over the whole list and leaves an empty one, so each edit is reported once, in the
    // order it was made.
    return std::exchange(edits_, {});
}

std::uint32_t Vst3Handler::take_flags() {
    std::lock_guard lock(flags_mutex_);
    if (flags_poisoned_)
        return 0;
    return std::exchange(flags_, 0u);
}

// ---- Vst3Frame --------------------------------------------------------------------

Vst3Frame::~Vst3Frame() {
    // Entries the plug-in never unregistered still hold the reference taken at registration.
    for (auto& entry : handlers_)
        entry.handler->release();
    for (auto& timer : timers_)
        timer.handler->release();
}

tresult Vst3Frame::queryInterface(TUIDPtr id, void** obj) {
    if (obj == nullptr)
        return kInvalidArgument;
    if (iid::FUnknown.matches(id) || iid::IPlugFrame.matches(id))
        return answer<IPlugFrame>(this, obj);
    // The run loop is reached through the frame: a plug-in that was given the frame asks it for
    // IRunLoop to register timers and descriptors.
    if (iid::IRunLoop.matches(id))
        return answer<IRunLoop>(this, obj);
    return kNoInterface;
}

// Only records the size; the window and view are resized at the next service of the editor. There
// is one slot, so a later request replaces an earlier one not yet served.
tresult Vst3Frame::resizeView(IPlugView*, ViewRect* new_size) {
    if (new_size == nullptr)
        return kInvalidArgument;
    // The difference is taken in 64 bits and held to 1 or more: from 100 to 40 gives -60, which
    // becomes 1.
    const auto extent = [](std::int32_t from, std::int32_t to) {
        const std::int64_t size = static_cast<std::int64_t>(to) - from;
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(size, 1, std::numeric_limits<std::int32_t>::max()));
    };
    resize_ = PendingResize { extent(new_size->left, new_size->right), extent(new_size->top, new_size->bottom) };
    return kResultOk;
}

tresult Vst3Frame::registerEventHandler(IEventHandler* handler, int fd) {
    if (handler == nullptr)
        return kInvalidArgument;
    // Each entry owns one reference. A handler may be registered for several descriptors and is
    // then counted once for each.
    handler->addRef();
    handlers_.push_back({ handler, fd });
    return kResultOk;
}

tresult Vst3Frame::unregisterEventHandler(IEventHandler* handler) {
    // Released after the list is settled: a handler whose last reference
    // goes here may call back into the frame from its destructor.
    std::vector<IEventHandler*> removed;
    std::erase_if(handlers_, [&](const EventHandler& entry) {
        if (entry.handler != handler)
            return false;
        // Collected once per entry, so a handler watching two descriptors is released twice,
        // matching its two registrations.
        removed.push_back(entry.handler);
        return true;
    });
    for (auto* entry : removed)
        entry->release();
    return kResultOk;
}

tresult Vst3Frame::registerTimer(ITimerHandler* handler, std::uint64_t milliseconds) {
    if (handler == nullptr)
        return kInvalidArgument;
    // Intervals under 10 ms are raised to 10, so a plug-in asking for 0 or 1 does not fire at
    // every poll. The upper bound keeps the deadline from overflowing the clock.
    const auto interval = std::chrono::milliseconds(
        milliseconds <= 10 ? 10 : std::min<std::uint64_t>(milliseconds, std::numeric_limits<std::uint32_t>::max()));
    handler->addRef();
    timers_.push_back({ interval, handler, Clock::now() + interval });
    return kResultOk;
}

// Removes every timer of this handler, whatever its interval, and releases only once the list is
// settled, as for event handlers.
tresult Vst3Frame::unregisterTimer(ITimerHandler* handler) {
    std::vector<ITimerHandler*> removed;
    std::erase_if(timers_, [&](const Timer& entry) {
        if (entry.handler != handler)
            return false;
        removed.push_back(entry.handler);
        return true;
    });
    for (auto* entry : removed)
        entry->release();
    return kResultOk;
}

// ---- Vst3Stream ---------------------------------------------------------------------

tresult Vst3Stream::queryInterface(TUIDPtr id, void** obj) {
    if (obj == nullptr)
        return kInvalidArgument;
    if (iid::FUnknown.matches(id) || iid::IBStream.matches(id))
        return answer<IBStream>(this, obj);
    if (iid::ISizeableStream.matches(id))
        return answer<ISizeableStream>(this, obj);
    return kNoInterface;
}

// Reading past the end is no error, just a short read: with 10 bytes, position 8 and 5 wanted, it
// gives 2 and stops at 10. A negative count reads nothing.
tresult Vst3Stream::read(void* buffer, std::int32_t num_bytes, std::int32_t* num_read) {
    // Holding the start within the data keeps the subtraction below from wrapping.
    const std::uint64_t start = std::min<std::uint64_t>(position_, bytes_.size());
    const std::uint64_t wanted = num_bytes > 0 ? static_cast<std::uint64_t>(num_bytes) : 0;
    const std::uint64_t n = std::min<std::uint64_t>(wanted, bytes_.size() - start);
    if (buffer != nullptr && n > 0)
        std::memcpy(buffer, bytes_.data() + start, n);
    position_ = start + n;
    if (num_read != nullptr)
        *num_read = static_cast<std::int32_t>(n);
    return kResultOk;
}

// Overwrites from the current position and grows the data only as needed: 5 bytes written at
// position 8 of 10 replace the last two and make the size 13.
tresult Vst3Stream::write(void* buffer, std::int32_t num_bytes, std::int32_t* num_written) {
    if (num_bytes > 0 && buffer == nullptr)
        return kInvalidArgument;
    const std::uint64_t n = num_bytes > 0 ? static_cast<std::uint64_t>(num_bytes) : 0;
    if (position_ + n > bytes_.size())
        bytes_.resize(position_ + n, 0);
    if (n > 0)
        std::memcpy(bytes_.data() + position_, buffer, n);
    position_ += n;
    if (num_written != nullptr)
        *num_written = static_cast<std::int32_t>(n);
    return kResultOk;
}

// The position stays between 0 and the size, so seeking never grows the data. With 10 bytes, -3
// from the end gives 7, and 20 more from there gives 10. The position reached is reported, not the
// one asked for.
tresult Vst3Stream::seek(std::int64_t pos, std::int32_t mode, std::int64_t* result) {
    std::int64_t base = 0;
    switch (mode) {
    case kIBSeekSet: base = 0; break;
    case kIBSeekCur: base = static_cast<std::int64_t>(position_); break;
    case kIBSeekEnd: base = static_cast<std::int64_t>(bytes_.size()); break;
    default: return kInvalidArgument;
    }
    std::int64_t target = 0;
    // An overflowing sum is taken to the limit on the side of pos, and the clamp then brings it to
    // the start or the end.
    if (__builtin_add_overflow(base, pos, &target))
        target = pos > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    target = std::clamp<std::int64_t>(target, 0, static_cast<std::int64_t>(bytes_.size()));
    position_ = static_cast<std::uint64_t>(target);
    if (result != nullptr)
        *result = target;
    return kResultOk;
}

tresult Vst3Stream::tell(std::int64_t* pos) {
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = static_cast<std::int64_t>(position_);
    return kResultOk;
}

tresult Vst3Stream::getStreamSize(std::int64_t* size) {
    if (size == nullptr)
        return kInvalidArgument;
    *size = static_cast<std::int64_t>(bytes_.size());
    return kResultOk;
}

tresult Vst3Stream::setStreamSize(std::int64_t size) {
    if (size < 0)
        return kInvalidArgument;
    // Growing fills with zeros; shrinking cuts the data and pulls a position beyond the new end
    // back to it.
    bytes_.resize(static_cast<std::size_t>(size), 0);
    position_ = std::min<std::uint64_t>(position_, static_cast<std::uint64_t>(size));
    return kResultOk;
}

// ---- Vst3Attributes -----------------------------------------------------------------

tresult Vst3Attributes::queryInterface(TUIDPtr id, void** obj) {
    if (obj == nullptr)
        return kInvalidArgument;
    if (iid::FUnknown.matches(id) || iid::IAttributeList.matches(id))
        return answer<IAttributeList>(this, obj);
    return kNoInterface;
}

// Returns a pointer into values_, or null for a null or unknown id, which lets the getters cover
// both with one test.
const Vst3Attributes::Value* Vst3Attributes::find(const char* id) const {
    if (id == nullptr)
        return nullptr;
    const auto it = values_.find(id);
    return it == values_.end() ? nullptr : &it->second;
}

tresult Vst3Attributes::setInt(const char* id, std::int64_t value) {
    if (id == nullptr)
        return kInvalidArgument;
    // Replaces whatever the id held, even a value of another type.
    values_[id] = value;
    return kResultOk;
}

tresult Vst3Attributes::getInt(const char* id, std::int64_t* value) {
    const auto* entry = find(id);
    // Types are not converted: an id holding a float gives kResultFalse here, and the caller's
    // variable is left untouched.
    if (entry == nullptr || value == nullptr || !std::holds_alternative<std::int64_t>(*entry))
        return kResultFalse;
    *value = std::get<std::int64_t>(*entry);
    return kResultOk;
}

tresult Vst3Attributes::setFloat(const char* id, double value) {
    if (id == nullptr)
        return kInvalidArgument;
    values_[id] = value;
    return kResultOk;
}

tresult Vst3Attributes::getFloat(const char* id, double* value) {
    const auto* entry = find(id);
    if (entry == nullptr || value == nullptr || !std::holds_alternative<double>(*entry))
        return kResultFalse;
    *value = std::get<double>(*entry);
    return kResultOk;
}

tresult Vst3Attributes::setString(const char* id, const char16* string) {
    if (id == nullptr || string == nullptr)
        return kInvalidArgument;
    // Copies the text up to its terminating zero, so the plug-in's buffer need not outlive the
    // call.
    values_[id] = std::u16string(string);
    return kResultOk;
}

tresult Vst3Attributes::getString(const char* id, char16* string, std::uint32_t size_in_bytes) {
    const auto* entry = find(id);
    if (entry == nullptr || !std::holds_alternative<std::u16string>(*entry))
        return kResultFalse;
    // Room for at least one character is needed, for the final zero. With less, the subtraction
    // below would wrap.
    if (string == nullptr || size_in_bytes <= 1)
        return kInvalidArgument;
    const auto& text = std::get<std::u16string>(*entry);
    // The size is in bytes and a character takes two: 8 bytes hold 3 characters and the zero, so
    // "Hello" is cut to "Hel".
    const std::size_t n = std::min<std::size_t>(text.size(), size_in_bytes / 2 - 1);
    std::copy_n(text.data(), n, string);
    string[n] = 0;
    return kResultOk;
}

tresult Vst3Attributes::setBinary(const char* id, const void* data, std::uint32_t size_in_bytes) {
    // Null data is accepted with a size of zero and stored as an empty value, without doing
    // arithmetic on the null pointer.
    if (id == nullptr || (data == nullptr && size_in_bytes > 0))
        return kInvalidArgument;
    const auto* first = static_cast<const std::uint8_t*>(data);
    values_[id] = size_in_bytes > 0 ? std::vector<std::uint8_t>(first, first + size_in_bytes)
                                    : std::vector<std::uint8_t>();
    return kResultOk;
}

// Hands out a pointer to the stored bytes, not a copy. It holds only while the list is alive and
// this id is not set again.
tresult Vst3Attributes::getBinary(const char* id, const void** data, std::uint32_t* size_in_bytes) {
    if (id == nullptr)
        return kInvalidArgument;
    const auto* entry = find(id);
    if (entry == nullptr || data == nullptr || size_in_bytes == nullptr ||
        !std::holds_alternative<std::vector<std::uint8_t>>(*entry))
        return kResultFalse;
    const auto& bytes = std::get<std::vector<std::uint8_t>>(*entry);
    *data = bytes.data();
    *size_in_bytes = static_cast<std::uint32_t>(bytes.size());
    return kResultOk;
}

// ---- Vst3Message ------------------------------------------------------------------------

Vst3Message::~Vst3Message() {
    // Drops the message's own reference; a plug-in that took one of its own keeps the list alive.
    if (attributes_ != nullptr)
        attributes_->release();
}

tresult Vst3Message::queryInterface(TUIDPtr id, void** obj) {
    if (obj == nullptr)
        return kInvalidArgument;
    if (iid::FUnknown.matches(id) || iid::IMessage.matches(id))
        return answer<IMessage>(this, obj);
    return kNoInterface;
}

void Vst3Message::setMessageID(FIDString id) {
    // Null clears the id, which is kept distinct from an empty string.
    if (id == nullptr)
        id_.reset();
    else
        id_ = std::string(id);
}

// The list is created at the first request and is the same one afterwards. The returned pointer is
// borrowed: the message owns the reference, so the caller must not release it without adding one.
IAttributeList* Vst3Message::getAttributes() {
    if (attributes_ == nullptr)
        attributes_ = new Vst3Attributes;
    return attributes_;
}

// ---- parameter changes -----------------------------------------------------------------

tresult Vst3ParamQueue::queryInterface(TUIDPtr id, void** obj) {
    if (obj == nullptr)
        return kInvalidArgument;
    if (iid::FUnknown.matches(id) || iid::IParamValueQueue.matches(id))
        return answer<IParamValueQueue>(this, obj);
    return kNoInterface;
}

tresult Vst3ParamQueue::getPoint(std::int32_t index, std::int32_t* offset, ParamValue* value) {
    if (index < 0 || index >= count_)
        return kInvalidArgument;
    // Either output may be null if the caller wants only the other.
    if (offset != nullptr)
        *offset = offsets_[index];
    if (value != nullptr)
        *value = values_[index];
    return kResultOk;
}

// Keeps the points sorted by offset, with no offset twice. With points at 0 and 64, one at 32 goes
// to index 1 and 64 moves to 2; another at 32 then only replaces the value.
tresult Vst3ParamQueue::addPoint(std::int32_t offset, ParamValue value, std::int32_t* index) {
    std::int32_t at = 0;
    while (at < count_ && offsets_[at] < offset)
        ++at;
    if (at < count_ && offsets_[at] == offset) {
        values_[at] = value;
    } else {
        // A full queue refuses new offsets but still lets existing ones be replaced, as that needs
        // no room.
        if (count_ == max_points)
            return kResultFalse;
        // Runs from the end backwards, so that no point is overwritten before it has been moved.
        for (std::int32_t k = count_; k > at; --k) {
            offsets_[k] = offsets_[k - 1];
            values_[k] = values_[k - 1];
        }
        offsets_[at] = offset;
        values_[at] = value;
        ++count_;
    }
    if (index != nullptr)
        *index = at;
    return kResultOk;
}

// All queues are made here, so that adding a parameter later only takes the next one from the pool
// and allocates nothing.
Vst3ParamChanges::Vst3ParamChanges() {
    pool_.reserve(max_queues);
    for (std::int32_t k = 0; k < max_queues; ++k)
        pool_.push_back(new Vst3ParamQueue);
}

Vst3ParamChanges::~Vst3ParamChanges() {
    for (auto* queue : pool_)
        queue->release();
}

tresult Vst3ParamChanges::queryInterface(TUIDPtr id, void** obj) {
    if (obj == nullptr)
        return kInvalidArgument;
    if (iid::FUnknown.matches(id) || iid::IParameterChanges.matches(id))
        return answer<IParameterChanges>(this, obj);
    return kNoInterface;
}

// The first count_ queues of the pool are in use. The pointer is borrowed, as the pool keeps the
// reference.
IParamValueQueue* Vst3ParamChanges::getParameterData(std::int32_t index) {
    if (index < 0 || index >= count_)
        return nullptr;
    return pool_[static_cast<std::size_t>(index)];
}

IParamValueQueue* Vst3ParamChanges::addParameterData(const ParamID* id, std::int32_t* index) {
    if (id == nullptr)
        return nullptr;
    // A parameter has at most one queue, so asking again for the same id returns the queue it
    // already has, with its points.
    for (std::int32_t k = 0; k < count_; ++k)
        if (pool_[static_cast<std::size_t>(k)]->getParameterId() == *id) {
            if (index != nullptr)
                *index = k;
            return pool_[static_cast<std::size_t>(k)];
        }
    // With every queue in use, a new parameter gets null, and callers have to expect it.
    if (count_ == max_queues)
        return nullptr;
    auto* queue = pool_[static_cast<std::size_t>(count_)];
    queue->take(*id);
    if (index != nullptr)
        *index = count_;
    ++count_;
    return queue;
}

void Vst3ParamChanges::clear() noexcept {
    // Only the queues in use need clearing. They stay in the pool for the next round.
    for (std::int32_t k = 0; k < count_; ++k)
        pool_[static_cast<std::size_t>(k)]->clear();
    count_ = 0;
}

Vst3ParamQueue* Vst3ParamChanges::find_or_add(ParamID id) noexcept {
    // The cast holds because the pool contains nothing but Vst3ParamQueue objects. The result is
    // null when the pool is used up.
    return static_cast<Vst3ParamQueue*>(addParameterData(&id, nullptr));
}

// ---- Vst3Events ------------------------------------------------------------------------------

tresult Vst3Events::queryInterface(TUIDPtr id, void** obj) {
    if (obj == nullptr)
        return kInvalidArgument;
    if (iid::FUnknown.matches(id) || iid::IEventList.matches(id))
        return answer<IEventList>(this, obj);
    return kNoInterface;
}

tresult Vst3Events::getEvent(std::int32_t index, Event* e) {
    // The negative test comes before the cast, which would turn such an index into a very large
    // one. The event is copied out, so the caller's copy does not depend on the list.
    if (e == nullptr || index < 0 || static_cast<std::size_t>(index) >= events_.size())
        return kInvalidArgument;
    *e = events_[static_cast<std::size_t>(index)];
    return kResultOk;
}

tresult Vst3Events::addEvent(Event* e) {
    if (e == nullptr)
        return kInvalidArgument;
    append(*e);
    return kResultOk;
}

} // namespace orvella::plugins
