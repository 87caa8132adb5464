// The plug-in scan database: any file loads (a damaged one as empty), and
// what loads is written as text that loads back to the same database.
#include "invariant.hpp"
#include "input_file.hpp"

#include "orvella/plugins/scan_database.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvella;
    using fuzzing::broken;
    const fuzzing::InputFile file(data, size);
    const auto loaded = plugins::Database::load(file.path());
    const std::string text = plugins::database_text(loaded);
    const fuzzing::InputFile saved(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const auto again = plugins::Database::load(saved.path());
    if (loaded.files.empty() ? !again.files.empty() : !(again == loaded))
        broken("scan database", "a written database loads back different");
    return 0;
}
