/*
 * Checks the host side of a VST3 bridge with no plug-in loaded: first the id and text helpers,
 * then the reference-counted objects a host hands to a plug-in. Those objects are called through
 * the VST3 methods a plug-in would use, and the results are read back through host accessors such
 * as take_edits(), timers() or bytes(). Reference counts are part of what is tested, so a
 * successful queryInterface or createInstance is paired with a release. Steps within a test build
 * on the state left by earlier ones, so reordering them changes the expected numbers.
 */
#include "vst3/vst3_module.hpp"
#include "vst3/vst3_objects.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace orvella::plugins {
namespace {

using namespace vst3;

// Writes the bytes in storage order, two uppercase digits each, so 16 bytes give 32 characters.
// The width of 2 keeps leading zeros (0x07 becomes "07"), and the third char of the buffer is for
// the terminator.
std::string hex(const Uid& uid) {
    std::string text;
    char digits[3];
    for (auto byte : uid.bytes) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        text += digits;
    }
    return text;
}

TEST(Vst3Layer, InterfaceIdsHaveTheirPublishedBytes) {
    struct Case {
        const char* name;
        Uid uid;
        const char* bytes;
    };
    const Case cases[] = {
        { "FUnknown", iid::FUnknown, "0000000000000000C000000000000046" },
        { "IComponent", iid::IComponent, "E831FF31F2D54301928EBBEE25697802" },
        { "IAudioProcessor", iid::IAudioProcessor, "42043F99B7DA453CA569E79D9AAEC33D" },
        { "IEditController", iid::IEditController, "DCD7BBE37742448DA874AACC979C759E" },
        { "IPluginFactory", iid::IPluginFactory, "7A4D811C52114A1FAED9D2EE0B43BF9F" },
        { "IPluginFactory2", iid::IPluginFactory2, "0007B650F24B4C0BA464EDB9F00B2ABB" },
        { "IHostApplication", iid::IHostApplication, "58E595CCDB2D49698B6AAF8C36A664E5" },
        { "IBStream", iid::IBStream, "C3BF6EA2309947529B6BF9901EE33E9B" },
        { "IParameterChanges", iid::IParameterChanges, "A47796630BB64A56B44384A8466FEB9D" },
        { "IEventList", iid::IEventList, "3A2C4214346349FEB2C4F397B9695A44" },
        { "IPlugView", iid::IPlugView, "5BC32507D06049EAA6151B522B755B29" },
        { "IRunLoop", iid::IRunLoop, "18C3536697764F1A9C5B83857A871389" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares memory order, not numeric value: IComponent has to begin with the bytes E8 31
        // FF 31. Storing the first group as a little-endian 32-bit word would give 31 FF 31 E8 and
        // fail.
        EXPECT_EQ(hex(c.uid), c.bytes);
    }
}

TEST(Vst3Layer, ClassIdTextReadsThirtyTwoHexDigitsOfEitherCase) {
    struct Case {
        std::string text;
        bool ok;
    };
    const Case cases[] = {
        { "01AB00000000000000000000000000FF", true },
        { "01ab00000000000000000000000000ff", true },
        { "01AB00000000000000000000000000F", false },    // 31
        { "01AB00000000000000000000000000FF0", false },  // 33
        { "01AB0000000000000000000000000GFF", false },   // not hex
        { "01AB00000000000000000000000000 F", false },
        { "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto id = parse_vst3_class_id(c.text);
        // Has to be an ASSERT, because the lines below dereference id or read its error, and each
        // is meaningful in one of the two outcomes. A failure ends the whole test, leaving later
        // cases unchecked.
        ASSERT_EQ(id.ok(), c.ok);
        if (c.ok) {
            // The casts keep the sign of the element type out of the comparison: 0xAB held in a
            // signed char would be -85, not 171.
            EXPECT_EQ(static_cast<unsigned char>((*id)[0]), 0x01);
            EXPECT_EQ(static_cast<unsigned char>((*id)[1]), 0xAB);
            EXPECT_EQ(static_cast<unsigned char>((*id)[15]), 0xFF);
        } else {
            EXPECT_EQ(id.error().message, "invalid VST3 class id");
        }
    }
}

TEST(Vst3Layer, Utf16TextsDecodeWithLoneSurrogatesReplaced) {
    struct Case {
        std::u16string text;
        std::string utf8;
    };
    // The pair D834 DD1E is U+1D11E, four bytes in UTF-8. A surrogate without its partner becomes
    // U+FFFD (EF BF BD), and the ordinary character beside it must survive. The literals are split
    // before "b" and "c" because a hex escape takes in all hex digits that follow it.
    const Case cases[] = {
        { u"Gain", "Gain" },
        { u"G\u00e4in", "G\xC3\xA4in" },
        { std::u16string { 0xD834, 0xDD1E }, "\xF0\x9D\x84\x9E" },          // a pair
        { std::u16string { u'a', 0xD834, u'b' }, "a\xEF\xBF\xBD" "b" },     // high alone
        { std::u16string { 0xDD1E, u'c' }, "\xEF\xBF\xBD" "c" },            // low alone
        { std::u16string { u'x', 0xD834 }, "x\xEF\xBF\xBD" },               // high at the end
    };
    for (const auto& c : cases) {
        // Zero-filled so that the copied text is terminated; the cases are far shorter than 128
        // units.
        String128 text {};
        std::copy(c.text.begin(), c.text.end(), text);
        EXPECT_EQ(read_string128(text), c.utf8);
    }
    // All 128 units are used and there is no terminator, so the reader has to stop at the array's
    // length.
    String128 full;
    std::fill(std::begin(full), std::end(full), u'z');
    EXPECT_EQ(read_string128(full), std::string(128, 'z'));
}

TEST(Vst3HostObjects, HostNameAndCreatedObjects) {
    // Held as a raw pointer so that the last release can be checked to return 0, which also shows
    // that the objects created below leave no reference on it.
    auto* app = new Vst3HostApp;
    String128 name {};
    EXPECT_EQ(app->getName(name), kResultOk);
    EXPECT_EQ(read_string128(name), "Orvella");
    EXPECT_EQ(app->getName(nullptr), kResultOk);

    // Starts as a non-null value, so the null check after the refused call proves that
    // createInstance cleared it.
    void* out = reinterpret_cast<void*>(1);
    // The class id and the interface id have to agree: a message asked for as an attribute list is
    // refused, although both ids are known.
    EXPECT_EQ(app->createInstance(iid::IMessage.data(), iid::IAttributeList.data(), &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(app->createInstance(nullptr, iid::IMessage.data(), &out), kInvalidArgument);

    ASSERT_EQ(app->createInstance(iid::IMessage.data(), iid::IMessage.data(), &out), kResultOk);
    auto* message = static_cast<IMessage*>(out);
    EXPECT_EQ(message->getMessageID(), nullptr);
    message->setMessageID("hello");
    EXPECT_STREQ(message->getMessageID(), "hello");
    IAttributeList* attributes = message->getAttributes();
    ASSERT_NE(attributes, nullptr);
    EXPECT_EQ(message->getAttributes(), attributes);
    // The message owns its list: no reference was added for the caller.
    EXPECT_EQ(static_cast<Vst3Attributes*>(attributes)->ref_count(), 1u);
    // Ends the list along with the message, so attributes must not be used from here on.
    EXPECT_EQ(message->release(), 0u);

    ASSERT_EQ(app->createInstance(iid::IAttributeList.data(), iid::IAttributeList.data(), &out), kResultOk);
    EXPECT_EQ(static_cast<IAttributeList*>(out)->release(), 0u);
    EXPECT_EQ(app->release(), 0u);
}

TEST(Vst3HostObjects, HandlerKeepsEditsInOrderAndOrsFlags) {
    // adopt takes over the reference the new object starts with and adds none; a second one would
    // keep the object alive after the test.
    auto handler = Vst3Ref<Vst3Handler>::adopt(new Vst3Handler);
    handler->beginEdit(4);
    handler->performEdit(4, 0.25);
    handler->performEdit(2, 0.5);
    handler->performEdit(4, 0.75);
    handler->endEdit(4);
    handler->restartComponent(restart::kLatencyChanged);
    handler->restartComponent(restart::kParamValuesChanged);
    const std::vector<Vst3Handler::Edit> expected { { 4, 0.25 }, { 2, 0.5 }, { 4, 0.75 } };
    // Both edits of parameter 4 are kept, with the edit of 2 between them: nothing is merged per
    // parameter. beginEdit and endEdit leave no entry. Taking the edits empties the list.
    EXPECT_EQ(handler->take_edits(), expected);
    EXPECT_TRUE(handler->take_edits().empty());
    // The two restart calls contribute the bits 8 and 4, giving 0xC; a plain assignment would have
    // kept just the last. Taking the flags resets them to 0.
    EXPECT_EQ(handler->take_flags(), 0xCu);
    EXPECT_EQ(handler->take_flags(), 0u);
}

/** A handler that counts its references, for the run loop. */
struct CountedHandler final : ITimerHandler, IEventHandler {
    // The 1 stands for the test's own reference. release never deletes, so the handler can live on
    // the stack and its count can still be read afterwards.
    int refs = 1;
    int timer_calls = 0;
    tresult queryInterface(TUIDPtr, void**) override { return kNoInterface; }
    // Overrides addRef of both bases at once, so timer and event registrations move the same
    // counter.
    std::uint32_t addRef() override { return static_cast<std::uint32_t>(++refs); }
    std::uint32_t release() override { return static_cast<std::uint32_t>(--refs); }
    void onTimer() override { ++timer_calls; }
    void onFDIsSet(int) override {}
};

TEST(Vst3HostObjects, FrameAnswersBothInterfacesFromEitherPointer) {
    auto frame = Vst3Ref<Vst3Frame>::adopt(new Vst3Frame);
    IPlugFrame* plug_frame = frame->frame();
    void* out = nullptr;
    ASSERT_EQ(plug_frame->queryInterface(iid::IRunLoop.data(), &out), kResultOk);
    // Compared as addresses: the two interfaces are separate bases of one object, so
    // queryInterface has to return the pointer of the base asked for, not that of the object or of
    // the caller.
    EXPECT_EQ(out, static_cast<void*>(frame->run_loop()));
    static_cast<IRunLoop*>(out)->release();
    ASSERT_EQ(frame->run_loop()->queryInterface(iid::IPlugFrame.data(), &out), kResultOk);
    EXPECT_EQ(out, static_cast<void*>(plug_frame));
    static_cast<IPlugFrame*>(out)->release();
    // Still holds the address from the query above, so it is cleared before the refused query.
    out = nullptr;
    EXPECT_EQ(plug_frame->queryInterface(iid::IEditController.data(), &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    // Both interfaces share one count: two successful queries added two references and the two
    // releases took them back.
    EXPECT_EQ(frame->ref_count(), 1u);
}

TEST(Vst3HostObjects, TimersHaveTenMillisecondsAtLeastAndGoWithTheirReferences) {
    // Declared outside the block so that it outlives the frame, which still calls release on it
    // while being destroyed.
    CountedHandler handler;
    {
        auto frame = Vst3Ref<Vst3Frame>::adopt(new Vst3Frame);
        EXPECT_EQ(frame->registerTimer(nullptr, 20), kInvalidArgument);
        // Intervals under 10 ms are raised to 10, while 11 stays as it is. The same handler may be
        // registered repeatedly, and each entry holds its own reference: 1 + 3 = 4.
        for (std::uint64_t ms : { 0u, 5u, 11u })
            EXPECT_EQ(frame->registerTimer(&handler, ms), kResultOk);
        ASSERT_EQ(frame->timers().size(), 3u);
        EXPECT_EQ(frame->timers()[0].interval.count(), 10);
        EXPECT_EQ(frame->timers()[1].interval.count(), 10);
        EXPECT_EQ(frame->timers()[2].interval.count(), 11);
        EXPECT_EQ(handler.refs, 4);
        // One call removes all three timers of the handler and gives back their references.
        // Repeating it with nothing registered still succeeds.
        EXPECT_EQ(frame->unregisterTimer(&handler), kResultOk);
        EXPECT_TRUE(frame->timers().empty());
        EXPECT_EQ(handler.refs, 1);
        EXPECT_EQ(frame->unregisterTimer(&handler), kResultOk);

        // What is still registered when the frame goes is released with it.
        frame->registerTimer(&handler, 30);
        frame->registerEventHandler(&handler, 7);
        frame->registerEventHandler(&handler, 8);
        EXPECT_EQ(handler.refs, 4);
        // Drops both descriptors, 7 and 8, but leaves the timer alone: 4 - 2 = 2.
        EXPECT_EQ(frame->unregisterEventHandler(&handler), kResultOk);
        EXPECT_EQ(handler.refs, 2);
        frame->registerEventHandler(&handler, 9);
        EXPECT_EQ(frame->registerEventHandler(nullptr, 9), kInvalidArgument);
    }
    EXPECT_EQ(handler.refs, 1);
}

TEST(Vst3HostObjects, ResizeRequestsKeepAtLeastOnePixel) {
    auto frame = Vst3Ref<Vst3Frame>::adopt(new Vst3Frame);
    EXPECT_EQ(frame->resizeView(nullptr, nullptr), kInvalidArgument);
    // Left, top, right, bottom: the width is 40 - 100 = -60 and is raised to 1, the height is 310
    // - 10 = 300.
    ViewRect rect { 100, 10, 40, 310 };
    EXPECT_EQ(frame->resizeView(nullptr, &rect), kResultOk);
    // The request is kept until the host takes it, and taking it clears it, so the second call
    // finds nothing.
    auto pending = frame->take_resize();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->width, 1);
    EXPECT_EQ(pending->height, 300);
    EXPECT_FALSE(frame->take_resize());
}

TEST(Vst3HostObjects, StreamSeeksWritesAndResizesWithinItsLength) {
    const std::uint8_t four[] = { 1, 2, 3, 4 };
    auto stream = Vst3Ref<Vst3Stream>::adopt(new Vst3Stream(four));
    std::int64_t at = -1;
    // 4 + 6 = 10 lies past the end, so the position is held at the length, 4. Seeking too far is
    // not an error, and the write below therefore appends.
    EXPECT_EQ(stream->seek(6, kIBSeekEnd, &at), kResultOk);
    EXPECT_EQ(at, 4);
    std::uint8_t two[] = { 5, 6 };
    std::int32_t written = 0;
    EXPECT_EQ(stream->write(two, 2, &written), kResultOk);
    EXPECT_EQ(written, 2);
    EXPECT_EQ(stream->bytes(), (std::vector<std::uint8_t> { 1, 2, 3, 4, 5, 6 }));
    EXPECT_EQ(stream->seek(-5, kIBSeekSet, &at), kResultOk);
    EXPECT_EQ(at, 0);
    EXPECT_EQ(stream->seek(3, kIBSeekCur, &at), kResultOk);
    // Cutting the stream to 2 bytes also pulls the position back from 3 to 2.
    EXPECT_EQ(stream->setStreamSize(2), kResultOk);
    std::int64_t size = 0;
    stream->getStreamSize(&size);
    stream->tell(&at);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(at, 2);
    // 3 is not one of the seek modes.
    EXPECT_EQ(stream->seek(0, 3, &at), kInvalidArgument);
    EXPECT_EQ(stream->setStreamSize(-1), kInvalidArgument);
    // The position is 2, so adding the largest 64-bit value would overflow; the result has to end
    // up at the length all the same.
    EXPECT_EQ(stream->seek(std::numeric_limits<std::int64_t>::max(), kIBSeekCur, &at), kResultOk);
    EXPECT_EQ(at, 2);

    // A read past the end gives what there is; a gap written past the end
    // is zero-filled.
    stream->seek(0, kIBSeekSet, nullptr);
    std::uint8_t buffer[8] {};
    std::int32_t got = -1;
    EXPECT_EQ(stream->read(buffer, 8, &got), kResultOk);
    EXPECT_EQ(got, 2);
    // At the end a read still succeeds and reports 0 bytes, so callers have to look at the count,
    // not the result code.
    EXPECT_EQ(stream->read(buffer, 8, &got), kResultOk);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(stream->write(nullptr, 1, nullptr), kInvalidArgument);
    // Unlike seek, set_position may go past the end: 4 with a length of 2. The one-byte write then
    // fills bytes 2 and 3 with zeros and puts the 5 at index 4.
    stream->set_position(4);
    stream->write(two, 1, nullptr);
    EXPECT_EQ(stream->bytes(), (std::vector<std::uint8_t> { 1, 2, 0, 0, 5 }));

    void* out = nullptr;
    ASSERT_EQ(stream->queryInterface(iid::ISizeableStream.data(), &out), kResultOk);
    static_cast<ISizeableStream*>(out)->getStreamSize(&size);
    EXPECT_EQ(size, 5);
    static_cast<ISizeableStream*>(out)->release();
}

TEST(Vst3HostObjects, AttributesKeepOneValueOfOneTypePerKey) {
    auto list = Vst3Ref<Vst3Attributes>::adopt(new Vst3Attributes);
    std::int64_t i = 0;
    double f = 0.0;
    EXPECT_EQ(list->setFloat("gain", 0.5), kResultOk);
    // A key holding another type reads as kResultFalse; the float is not converted. Setting an int
    // below replaces value and type together.
    EXPECT_EQ(list->getInt("gain", &i), kResultFalse);
    EXPECT_EQ(list->getFloat("gain", &f), kResultOk);
    EXPECT_EQ(f, 0.5);
    EXPECT_EQ(list->setInt("gain", 3), kResultOk);
    EXPECT_EQ(list->getFloat("gain", &f), kResultFalse);
    EXPECT_EQ(list->getInt("gain", &i), kResultOk);
    EXPECT_EQ(i, 3);
    // A null key is reported differently by method: kResultFalse from getInt, kInvalidArgument
    // from setInt and getBinary.
    EXPECT_EQ(list->getInt(nullptr, &i), kResultFalse);
    EXPECT_EQ(list->setInt(nullptr, 1), kInvalidArgument);

    EXPECT_EQ(list->setString("name", u"abc"), kResultOk);
    char16 four_bytes[2] = { u'?', u'?' };
    // The size counts bytes, not characters: 4 bytes hold two char16, so "abc" is cut to "a" and a
    // terminator. The question marks show that both units were written.
    EXPECT_EQ(list->getString("name", four_bytes, 4), kResultOk);
    EXPECT_EQ(four_bytes[0], u'a');
    EXPECT_EQ(four_bytes[1], 0);
    char16 room[8];
    EXPECT_EQ(list->getString("name", room, sizeof room), kResultOk);
    EXPECT_EQ(std::u16string(room), u"abc");
    // One byte cannot hold even the terminator, so this is an error rather than a truncation.
    EXPECT_EQ(list->getString("name", room, 1), kInvalidArgument);
    EXPECT_EQ(list->getString("gain", room, sizeof room), kResultFalse);
    EXPECT_EQ(list->getString("none", room, sizeof room), kResultFalse);

    const std::uint8_t blob[] = { 7, 8, 9 };
    EXPECT_EQ(list->setBinary("blob", blob, 3), kResultOk);
    EXPECT_EQ(list->setBinary("blob", nullptr, 2), kInvalidArgument);
    const void* data = nullptr;
    std::uint32_t size = 0;
    EXPECT_EQ(list->getBinary("blob", &data, &size), kResultOk);
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(static_cast<const std::uint8_t*>(data)[2], 9);
    EXPECT_EQ(list->getBinary(nullptr, &data, &size), kInvalidArgument);
    EXPECT_EQ(list->getBinary("name", &data, &size), kResultFalse);
}

TEST(Vst3HostObjects, ParameterChangesHoldFiveHundredTwelveQueuesOfSixteenPoints) {
    auto changes = Vst3Ref<Vst3ParamChanges>::adopt(new Vst3ParamChanges);
    std::int32_t index = -1;
    for (ParamID id = 0; id < 512; ++id)
        ASSERT_NE(changes->addParameterData(&id, &index), nullptr);
    EXPECT_EQ(index, 511);
    ParamID extra = 9999;
    EXPECT_EQ(changes->addParameterData(&extra, &index), nullptr);
    ParamID known = 17;
    // All 512 queues are in use, yet a known id still gets its existing queue: the limit applies
    // to new ids.
    EXPECT_EQ(changes->addParameterData(&known, &index), changes->getParameterData(17));
    EXPECT_EQ(index, 17);
    EXPECT_EQ(changes->addParameterData(nullptr, &index), nullptr);
    EXPECT_EQ(changes->getParameterData(512), nullptr);
    EXPECT_EQ(changes->getParameterData(-1), nullptr);

    IParamValueQueue* queue = changes->getParameterData(0);
    // Points go in from the last offset to the first, so each one lands at the front and the final
    // index is 0. The queue ends up sorted, with offsets 0, 2, 4 up to 30.
    for (std::int32_t offset = 15; offset >= 0; --offset)
        ASSERT_EQ(queue->addPoint(offset * 2, offset / 100.0, &index), kResultOk);
    EXPECT_EQ(index, 0);
    // Offset 1 would need a 17th point and is refused, whereas 6 already exists at index 3 (0, 2,
    // 4, 6), so its value is replaced even in a full queue.
    EXPECT_EQ(queue->addPoint(1, 0.9, &index), kResultFalse);
    EXPECT_EQ(queue->getPointCount(), 16);
    EXPECT_EQ(queue->addPoint(6, 0.9, &index), kResultOk);
    EXPECT_EQ(index, 3);
    std::int32_t offset = 0;
    double value = 0.0;
    EXPECT_EQ(queue->getPoint(3, &offset, &value), kResultOk);
    EXPECT_EQ(offset, 6);
    EXPECT_EQ(value, 0.9);
    EXPECT_EQ(queue->getPoint(16, &offset, &value), kInvalidArgument);

    changes->clear();
    EXPECT_EQ(changes->getParameterCount(), 0);
    ParamID fresh = 5;
    // A queue handed out after clear has to start empty; the first one held 16 points before.
    EXPECT_EQ(changes->addParameterData(&fresh, &index)->getPointCount(), 0);
}

TEST(Vst3HostObjects, EventListKeepsFiveHundredTwelveEvents) {
    auto events = Vst3Ref<Vst3Events>::adopt(new Vst3Events);
    Event e {};
    for (int k = 0; k < 513; ++k) {
        e.sampleOffset = k;
        // Event 513 is also answered with kResultOk but is dropped, so a plug-in gets no sign of
        // the overflow. The earlier events are the ones kept, as the offset 511 in the last slot
        // shows. Reusing e works because the list stores copies.
        ASSERT_EQ(events->addEvent(&e), kResultOk);
    }
    EXPECT_EQ(events->getEventCount(), 512);
    EXPECT_EQ(events->getEvent(511, &e), kResultOk);
    EXPECT_EQ(e.sampleOffset, 511);
    EXPECT_EQ(events->getEvent(512, &e), kInvalidArgument);
    EXPECT_EQ(events->getEvent(0, nullptr), kInvalidArgument);
    EXPECT_EQ(events->addEvent(nullptr), kInvalidArgument);
}

} // namespace
} // namespace orvella::plugins
