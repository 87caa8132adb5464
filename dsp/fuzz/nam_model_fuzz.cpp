// libFuzzer target: any bytes as a model file, read and, when that works,
// built and run on a short block. Nothing may read out of bounds or crash.
//   cmake -DCMAKE_CXX_COMPILER=clang++ -DORVELLA_FUZZ=ON ... && ./dsp/nam_model_fuzz

#include <orvella/dsp/nam_model.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto record = orvella::dsp::read_nam_record(text);
    if (!record) return 0;
    auto model = orvella::dsp::NamModel::build(*record);
    if (!model) return 0;
    std::array<float, 16> block {};
    block[0] = 1.0f;
    model->process(block);
    return 0;
}
