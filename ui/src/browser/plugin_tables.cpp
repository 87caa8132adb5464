// The two tables of known plug-ins, included byte for byte by the assembler
// so that the data files stay the one place to edit them.

#include "orvella/ui/browser/plugin_categories.hpp"

// The labels stand directly before and after the file's bytes, and the zero byte comes after the
// end label, so it is not counted. popsection returns the assembler to the section it was in;
// without it, what follows would land in read-only data. extern "C" keeps the declared names equal
// to the labels.
#define ORVELLA_EMBED_TABLE(symbol, file)                                                        \
    __asm__(".pushsection .rodata." #symbol ",\"a\",@progbits\n"                                \
            ".hidden " #symbol "_begin\n.globl " #symbol "_begin\n" #symbol "_begin:\n"          \
            ".incbin \"" ORVELLA_BROWSER_TABLES_DIR "/" file "\"\n"                              \
            ".hidden " #symbol "_end\n.globl " #symbol "_end\n" #symbol "_end:\n"                \
            ".byte 0\n"                                                                          \
            ".popsection\n");                                                                    \
    extern "C" const char symbol##_begin[];                                                      \
    extern "C" const char symbol##_end[];

ORVELLA_EMBED_TABLE(orvella_plugin_families_extra, "plugin_families_extra.tsv")
ORVELLA_EMBED_TABLE(orvella_plugindb, "plugindb.tsv")

namespace orvella::ui {

// The length is the distance between the labels, so the text needs no terminator and may hold zero
// bytes.
std::string_view builtin_extra_table_text() noexcept {
    return { orvella_plugin_families_extra_begin,
             static_cast<std::size_t>(orvella_plugin_families_extra_end - orvella_plugin_families_extra_begin) };
}

std::string_view builtin_known_table_text() noexcept {
    return { orvella_plugindb_begin, static_cast<std::size_t>(orvella_plugindb_end - orvella_plugindb_begin) };
}

} // namespace orvella::ui
