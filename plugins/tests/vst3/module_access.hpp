#pragma once
// The test module's record as the tests reach it, and descriptors of its
// classes.

#include "vst3/test_module.hpp"

#include "orvella/plugins/plugin_records.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>

namespace orvella::plugins::testing {

// Keeps the test module mapped for the whole program, so its record is the
// one the host's loads write to.
inline void* test_library() {
    static void* dl = dlopen(ORVELLA_TEST_VST3_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(dl, nullptr) << dlerror();
    return dl;
}

inline Vst3TestRecord& vst3_record() {
    auto function = reinterpret_cast<RecordFunction>(dlsym(test_library(), "orvella_test_vst3_record"));
    return *function();
}

inline Vst3TestModule& vst3_module() {
    auto function = reinterpret_cast<ModuleFunction>(dlsym(test_library(), "orvella_test_vst3_module"));
    return *function();
}

inline PluginDescriptor vst3_descriptor(std::string id,
                                        std::filesystem::path path = ORVELLA_TEST_VST3_BUNDLE) {
    PluginDescriptor d;
    d.format = Format::Vst3;
    d.id = std::move(id);
    d.name = "Test";
    d.path = std::move(path);
    return d;
}

} // namespace orvella::plugins::testing
