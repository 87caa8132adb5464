#pragma once
// The system calls that make a written file durable (the atomic writes, and
// `sync_to_disk` for files written in place such as project archives),
// replaceable so that the file tests can watch their order and make one of
// them fail. The program never replaces them.

namespace orvella::project_file {

struct SyncCalls {
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
};

/** Installs `calls` for every later atomic write and `sync_to_disk` and
    returns the ones they replace. Tests only, while no save runs on another
    thread.  [ui] */
SyncCalls exchange_sync_calls(SyncCalls calls) noexcept;

} // namespace orvella::project_file
