#!/usr/bin/env python3
"""The whole-file checks (scripts/check-whole-reads and
scripts/check-whole-writes) run on small trees of their own, from their
root as they are run from the source root: each pattern either looks for,
in a library source, is listed and fails the check; the same line with its
tag ("[streams]", "[in place]") on it or a few lines above passes, as do
the reader and writer themselves, tests, comments and #include lines.

Run with the paths of the read check and the write check as arguments."""
import os
import subprocess
import sys
import tempfile
import unittest

READ_CHECK = None
WRITE_CHECK = None


def run_check(script, files):
    """(exit status, standard output) of `script` on a tree holding
    `files` (path -> text)."""
    with tempfile.TemporaryDirectory(prefix="orvella-whole-files-") as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, script], cwd=root, capture_output=True, text=True)
        return done.returncode, done.stdout


def source(line, above=""):
    return f"#include <fstream>\n\nvoid f(int fd, char* b) {{\n{above}    {line}\n}}\n"


class Tags:
    """The cases shared by both checks: each line is found in a library
    source and passes with the tag."""
    SCRIPT = None
    TAG = None
    LINES = []
    PASSING = []
    HOME = None

    def script(self):
        return READ_CHECK if self.SCRIPT == "read" else WRITE_CHECK

    def test_each_pattern_is_listed_and_fails_the_check(self):
        for line in self.LINES:
            with self.subTest(line):
                status, out = run_check(self.script(), {"media/src/fixture.cpp": source(line)})
                self.assertEqual(status, 1, out)
                self.assertIn(f"media/src/fixture.cpp:4: {line.strip()}", out.splitlines()[1].strip())
                self.assertEqual(len(out.splitlines()), 2, out)

    def test_the_tag_on_the_line_or_up_to_four_lines_above_lets_it_pass(self):
        for line in self.LINES:
            with self.subTest(line):
                tagged = {
                    "on the line": source(f"{line} // {self.TAG} why"),
                    "four lines above": source(line, f"    // {self.TAG} why\n" + "    ;\n" * 3),
                }
                for where, text in tagged.items():
                    self.assertEqual(run_check(self.script(), {"ui/src/fixture.cpp": text}), (0, ""), where)
                # Five lines above is too far to speak for the line.
                status, _ = run_check(self.script(),
                                      {"ui/src/fixture.cpp": source(line, f"    // {self.TAG}\n" + "    ;\n" * 4)})
                self.assertEqual(status, 1)

    def test_the_home_tests_comments_and_other_calls_pass(self):
        for line in self.LINES:
            with self.subTest(line):
                files = {
                    self.HOME: source(line),
                    "engine/tests/fixture_test.cpp": source(line),
                    "plugins/src/commented.cpp": source(f"// {line}") + f"/* {line}\n{line} */\n",
                }
                self.assertEqual(run_check(self.script(), files), (0, ""))
        for line in self.PASSING:
            with self.subTest(line):
                self.assertEqual(run_check(self.script(), {"dsp/src/fixture.cpp": source(line)}), (0, ""))


class ReadCheck(Tags, unittest.TestCase):
    SCRIPT = "read"
    TAG = "[streams]"
    HOME = "core/src/atomic_file.cpp"
    LINES = [
        "std::ifstream in(path);",
        "std::basic_ifstream<char> in(path);",
        "std::fstream both(path);",
        "std::filebuf buffer;",
        "std::getline(in, line);",
        "std::string s{ std::istreambuf_iterator<char>(in), {} };",
        "out << in.rdbuf();",
        "std::fread(b, 1, 4, file);",
        "std::fgets(b, 4, file);",
        "void* m = ::mmap(nullptr, 4, PROT_READ, MAP_SHARED, fd, 0);",
        "n = ::read(fd, b, 4);",
        "n = read(fd, b, 4);",
        "n = ::pread(fd, b, 4, 0);",
    ]
    # A member or a delay line's read of one argument is no file read.
    PASSING = ["x = line.read(0.5f);", "x = read(d);", "r = reader->read(fd, b, 4);", "r = ns::read(fd, b, 4);"]


class WriteCheck(Tags, unittest.TestCase):
    SCRIPT = "write"
    TAG = "[in place]"
    HOME = "core/src/atomic_file.cpp"
    LINES = [
        "std::ofstream out(path);",
        "std::basic_ofstream<char> out(path);",
        "std::fstream both(path);",
        "std::filebuf buffer;",
        'std::FILE* f = std::fopen(path, "wb");',
        'std::FILE* f = fopen(path, "a");',
        'std::FILE* f = std::fopen(path, "r+");',
        "std::FILE* f = std::fopen(path, mode);",
        'std::freopen(path, "w", stdout);',
        "int w = ::open(path, O_WRONLY | O_TRUNC, 0666);",
        "int w = ::open(path, O_RDWR);",
        "int w = ::openat(fd, name, O_CREAT | O_EXCL, 0600);",
        "auto w = open_file(path, O_WRONLY, 0);",
        "auto w = write_whole_file(path, bytes);",
        # A mode worked out on the line, a read's letter among its choices.
        'std::FILE* f = std::fopen(path, writing ? "w" : "r");',
        # Flags that are numbers, or a name set elsewhere.
        "int w = ::open(path, 01101, 0666);",
        "int w = ::open(path, flags);",
        "int w = ::openat(folder, name, flags, 0600);",
        "auto w = open_file(path, flags);",
        "int w = ::creat(path, 0666);",
        "int w = ::mkstemp(name);",
        # The standard library's and the system's writes by name.
        "std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);",
        "fs::copy(from, to, ec);",
        "std::filesystem::resize_file(path, 0);",
        "::truncate(path, 0);",
        # Libraries' writers that open a file by name.
        "archive_write_open_filename(archive, path);",
        "FLAC__stream_encoder_init_file(encoder, path, nullptr, nullptr);",
        "avio_open(&io, path, AVIO_FLAG_WRITE);",
        "SNDFILE* f = sf_open(path, SFM_WRITE, &info);",
        "png_image_write_to_file(&image, path, 0, pixels, 0, nullptr);",
        # A read's flag beside one that empties the file, or a name or a
        # number beside it; the system's open by any of its names.
        "int w = ::open(path, O_RDONLY | O_TRUNC);",
        "int w = ::open(path, O_RDONLY | extra);",
        "int w = ::openat(fd, name, O_RDONLY | 01000);",
        "int w = open(path, 01101, 0666);",
        "int w = ::open64(path, flags);",
        "int w = openat64(fd, name, O_RDONLY | more, 0600);",
        'std::FILE* f = fopen64(path, "w");',
        'std::freopen64(path, "a", stdout);',
        "long w = syscall(SYS_openat, AT_FDCWD, path, O_RDONLY);",
        # A rename by name, a change of mode that follows a link.
        "::rename(from, to);",
        "std::rename(from, to);",
        "::renameat(fd, from, fd, to);",
        "fs::rename(from, to, ec);",
        "::chmod(path, 0600);",
        "std::filesystem::permissions(path, std::filesystem::perms::owner_all);",
        "::fchmodat(AT_FDCWD, path, 0600, 0);",
        # A command's input, a stream over a descriptor.
        'std::FILE* p = popen(command, "w");',
        "std::FILE* p = ::popen(command, mode);",
        "__gnu_cxx::stdio_filebuf<char> buffer(fd, std::ios::out);",
    ]
    # Reads are the other check's; core's writer is how files are written; a
    # member's open, an algorithm's copy and a descriptor's truncation open
    # no file by name.
    PASSING = ['std::FILE* f = std::fopen(path, "rb");', "int r = ::open(path, O_RDONLY | O_CLOEXEC);",
               "auto w = write_file_atomically(path, text);", "int w = create_new_file(path);",
               "int r = ::openat(folder, name, O_RDONLY | O_DIRECTORY);", "auto r = open_regular_file(path, O_RDONLY);",
               "auto doc = Document::open(path, folders);", "std::copy(a.begin(), a.end(), out);",
               "::ftruncate(fd, 0);", "SNDFILE* f = sf_open(path, SFM_READ, &info);",
               "avio_open(&io, path, AVIO_FLAG_READ);", "auto c = copy_file_replacing(from, to);",
               "int r = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);", "::fchmod(fd, 0600);",
               'std::FILE* p = popen(command, "r");', "calls.rename(from, to);", "writer.open('{', true);",
               "fs::permissions(path, p, fs::perm_options::replace | fs::perm_options::nofollow);",
               "::fchmodat(AT_FDCWD, path, 0600, AT_SYMLINK_NOFOLLOW);", "void open(char bracket);"]


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: check_whole_files_test.py CHECK_WHOLE_READS CHECK_WHOLE_WRITES")
    READ_CHECK, WRITE_CHECK = (os.path.abspath(sys.argv.pop(1)) for _ in range(2))
    unittest.main()
