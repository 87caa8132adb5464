#pragma once
// The smallest capture the rig's loader runs (one WaveNet layer of one
// channel), for the tests that put captures into a library: the metadata
// members are the test's, and `variant`, the network's last weight, tells
// two files of the same metadata apart.

#include <string>
#include <string_view>

namespace orvella::ui::test {

/** A capture of an architecture the rig's loader does not run. */
inline constexpr char k_linear_capture[] = R"({"version":"0.5.0","architecture":"Linear","config":{},"weights":[1,2]})";

inline std::string small_capture(std::string_view metadata_members = {}, int variant = 1) {
    return R"({"version":"0.5.0","architecture":"WaveNet","metadata":{)" + std::string(metadata_members) +
           R"(},"config":{"layers":[{"input_size":1,"condition_size":1,"head_size":1,"channels":1,"kernel_size":1,)"
           R"("dilations":[1],"activation":"Tanh","gated":false,"head_bias":false}],"head":null,"head_scale":1.0},)"
           R"("weights":[1,0.5,0,0.25,1,0,1,)" +
           std::to_string(variant) + "]}";
}

} // namespace orvella::ui::test
