#pragma once
// Projects and folders for the project-file tests: a project that uses every
// record and every optional key in a form the loader keeps as it is, and a
// temporary folder removed with the test.

#include "orvella/core/project.hpp"
#include "orvella/testing/temp_dir.hpp"

#include <filesystem>
#include <string>

namespace orvella::testing {

/** Every kind of record, every optional key present somewhere, odd texts and
    floats that need their shortest form; already sane (sorted, in range,
    next_id above every id), so loading its text gives it back equal. */
Project rich_project();

/** Writes a file plainly (creating nothing above it). */
void write_text(const std::filesystem::path& path, const std::string& text);
/** The file's bytes; "" when it cannot be read. */
std::string read_text(const std::filesystem::path& path);

} // namespace orvella::testing
