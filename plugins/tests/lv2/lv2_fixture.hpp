#pragma once
// What the LV2 host's tests share: the test bundle's record, the installed
// bundles they play with (skipped with a clear message when missing), and
// blocks of two different signals.

#include "lv2/test_bundle.hpp"

#include "orvella/plugins/lv2_host.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace orvella::plugins::testing {

// Maps the test bundle's library for the whole test program, so that the
// record outlives every instance, and gives the record.
inline Lv2TestRecord& lv2_record() {
    static Lv2TestRecord* record = [] {
        void* library = dlopen(ORVELLA_TEST_LV2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(library, nullptr) << dlerror();
        auto function = reinterpret_cast<Lv2RecordFunction>(dlsym(library, "orvella_test_lv2_record"));
        return function();
    }();
    return *record;
}

inline void reset_lv2_record() {
    Lv2TestRecord& r = lv2_record();
    r.~Lv2TestRecord();
    new (&r) Lv2TestRecord();
}

inline PluginDescriptor lv2_descriptor(std::string uri, std::filesystem::path bundle = ORVELLA_TEST_LV2_BUNDLE) {
    PluginDescriptor d;
    d.format = Format::Lv2;
    d.id = std::move(uri);
    d.name = "test";
    d.path = std::move(bundle);
    return d;
}

/** The installed bundle's folder, or empty when the package that brings it
    is missing. */
inline std::filesystem::path installed_bundle(const std::string& name) {
    const std::filesystem::path path = std::filesystem::path("/usr/lib/lv2") / name;
    return std::filesystem::exists(path / "manifest.ttl") ? path : std::filesystem::path();
}

#define ORVELLA_LV2_BUNDLE_OR_SKIP(variable, name, package)                                                 \
    const std::filesystem::path variable = ::orvella::plugins::testing::installed_bundle(name);           \
    if (variable.empty())                                                                                  \
    GTEST_SKIP() << "the LV2 bundle " name " is not installed (Debian package " package                    \
                    "; scripts/install-deps adds it)"

inline std::unique_ptr<Lv2Instance> load_lv2(const PluginDescriptor& d) {
    auto instance = Lv2Instance::create(d);
    EXPECT_TRUE(instance.ok()) << (instance.ok() ? "" : instance.error().message);
    return instance.ok() ? std::move(*instance) : nullptr;
}

/** Waits at most five seconds for `done`. */
template <class F>
bool wait_for(F done) {
    for (int i = 0; i < 5000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

struct StereoBlock {
    std::vector<float> left;
    std::vector<float> right;
    /** Left a rising ramp, right a falling one, never equal. */
    explicit StereoBlock(std::size_t frames) : left(frames), right(frames) {
        for (std::size_t i = 0; i < frames; ++i) {
            left[i] = 0.001f * static_cast<float>(i + 1);
            right[i] = -0.37f + 0.0007f * static_cast<float>(i);
        }
    }
};

} // namespace orvella::plugins::testing
