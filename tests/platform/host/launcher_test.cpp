// The launcher as the player starts it (built beside the test folder, copied
// where a test needs it: it finds the game from its own path), and the
// answers to --help and --version of both programs when they cannot be shown.
#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Whether the programs carry a sanitizer's runtime (GCC and clang tell it apart).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORV_LAUNCHER_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// __has_feature cannot sit in the same #elif that tests whether it is defined, since a compiler
// without it would fail to read the call; hence the nested #if.
#define ORV_LAUNCHER_TEST_SANITIZED 1
#endif
#endif
#ifdef ORV_LAUNCHER_TEST_SANITIZED
// Read only by the ELF test, which skips itself when this is true.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Relative to the working folder, so these tests run from their own build folder, with the game's
// build folder as its sibling; each test first asserts the program exists.
constexpr const char* kBuiltLauncher = "../game/orvalis";
constexpr const char* kBuiltGame = "../game/orvalis-game";

// kFull points standard output at /dev/full, where every write fails with ENOSPC; kClosed leaves
// descriptor 1 closed, so writes fail with EBADF.
enum class StandardOutput { kFile, kFull, kClosed };

struct Outcome {
    // Also stays -1 when fork or waitpid fails, with out and err left empty.
    int exitCode = -1;  // -1: ended by a signal
    std::string out, err;
};

// Starts `program` with `arguments`, its standard error (and standard output,
// unless it is /dev/full or closed) in files of `temp`, and waits for its end.
Outcome StartProgram(const test_support::TempFolder& temp, const std::string& program,
                     const std::vector<std::string>& arguments, StandardOutput output = StandardOutput::kFile) {
    // The same two files serve every call, so an Outcome only ever holds the latest run's output.
    const std::string outFile = temp.File("started.out"), errFile = temp.File("started.err");
    // argv[0] is the full path the program was started by; execv takes non-const char*, hence the
    // const_cast; the strings outlive the exec because the child replaces itself while they still
    // exist.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // With kFull or kClosed nothing opens started.out, so removing it keeps an earlier run's
    // output from being read back; the error file is truncated by O_TRUNC instead.
    fs::remove(outFile);
    const pid_t child = fork();
    if (child == 0) {
        // Opened only in the child, so the test process's own descriptors are never redirected.
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, STDERR_FILENO);
        // The check keeps a descriptor that landed on 0 to 2, for example on 2 itself, where
        // closing it would undo the dup2.
        if (err > STDERR_FILENO) ::close(err);
        if (output == StandardOutput::kClosed) {
            ::close(STDOUT_FILENO);
        } else {
            // Opening /dev/full makes the program's writes fail rather than vanish, which is what
            // the help and version tests check.
            const int out = output == StandardOutput::kFull
                                ? ::open("/dev/full", O_WRONLY)
                                : ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, STDOUT_FILENO);
            if (out > STDERR_FILENO) ::close(out);
        }
        ::execv(program.c_str(), argv.data());
        // Reached only if execv fails: 126 is kept apart from the 127 the launcher uses when it
        // finds no game, and from 0 and 1.
        _exit(126);
    }
    Outcome outcome;
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return outcome;
    // A child ended by a signal keeps exitCode at -1.
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    outcome.out = temp.Read("started.out");
    outcome.err = temp.Read("started.err");
    return outcome;
}

// A copy of the built launcher at `path` (its folders made).
void CopyLauncher(const fs::path& path) {
    // copy_file makes no folders, so the path's folders, which can hold escapes or line breaks,
    // are made first.
    fs::create_directories(path.parent_path());
    fs::copy_file(kBuiltLauncher, path, fs::copy_options::overwrite_existing);
    // Sets read, write and execute for the owner and clears the other bits, so the copy can be
    // started.
    fs::permissions(path, fs::perms::owner_all);
}

// One line, and nothing in it a terminal acts on.
void ExpectOnePrintableLine(const std::string& text) {
    // An ASSERT here ends only this helper, not the calling test.
    ASSERT_FALSE(text.empty());
    // rfind(x, 0) matches only at position 0, so this is a prefix test.
    EXPECT_EQ(0u, text.rfind("orvalis: ", 0)) << text;
    // The first line break must be the last byte: exactly one line.
    EXPECT_EQ(text.size() - 1, text.find('\n')) << text;
    for (const char c : text.substr(0, text.size() - 1)) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass, so valid UTF-8 such as "café" is allowed; how invalid bytes are
        // escaped is checked against the expected text instead.
        EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "byte " << int(byte) << " in " << text;
    }
}

const std::string kNothingBeside = "orvalis: cannot start the game: no orvalis-game in ";

TEST(Launcher, AFolderNameThatWouldActOnTheTerminalIsPrintedEscaped) {
    ASSERT_TRUE(fs::exists(kBuiltLauncher)) << "build the game first";
    const struct {
        const char* folder;
        const char* shown;
    } cases[] = {
        {"escape\x1B[2J\x1B]0;title\x07", "escape\\x1B[2J\\x1B]0;title\\x07"},
        {"latin1 caf\xE9", "latin1 caf\\xE9"},
        {"two\nlines", "two\\x0Alines"},
        {"a\ttab", "a\\x09tab"},
        {"c1 \xC2\x9B[31m", "c1 \\xC2\\x9B[31m"},
        {"caf\xC3\xA9 stays", "caf\xC3\xA9 stays"},
    };
    const test_support::TempFolder temp;
    // Canonical, because the launcher names folders from its own resolved path; a temp folder
    // reached through a link would otherwise print differently.
    const std::string root = fs::canonical(temp.path()).string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // Each case's odd text becomes a folder name, and the launcher copied there names that
        // folder in its message.
        const fs::path launcher = fs::path(root) / "bin" / c.folder / "orvalis";
        CopyLauncher(launcher);
        const Outcome outcome = StartProgram(temp, launcher.string(), {"-windowed"});
        // 127: no game program beside the launcher, and none installed.
        EXPECT_EQ(127, outcome.exitCode);
        EXPECT_EQ("", outcome.out);
        ExpectOnePrintableLine(outcome.err);
        EXPECT_EQ(0u, outcome.err.rfind(kNothingBeside + root + "/bin/" + c.shown + " (a build) or in ", 0))
            << outcome.err;
        // 13 is the length of " (installed)\n", so the line ends with the installed location.
        EXPECT_EQ(outcome.err.size() - 13, outcome.err.rfind(" (installed)\n")) << outcome.err;
    }
}

// Only a regular file (or a link to one) is taken for the game program: what
// else lies beside the launcher is told when there is nothing else, and does
// not hide an installed game.
TEST(Launcher, WhatIsNoProgramBesideItIsToldAndDoesNotHideTheInstalledGame) {
    ASSERT_TRUE(fs::exists(kBuiltLauncher)) << "build the game first";
    const test_support::TempFolder temp;
    const fs::path root = fs::canonical(temp.path());
    const fs::path beside = root / "bin/orvalis-game";
    const fs::path program = root / "elsewhere/orvalis-game";
    fs::create_directories(program.parent_path());
    // Echoing $0 and $1 shows which path was started and that the launcher's argument reached it.
    std::ofstream(program) << "#!/bin/sh\necho \"started $0 $1\"\n";
    fs::permissions(program, fs::perms::owner_all);
    const struct {
        const char* what;
        void (*make)(const fs::path& beside, const fs::path& program);
        const char* told;  // after the path; null: the program is started
    } cases[] = {
        {"a folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); },
         " is a folder, not the game program"},
        {"a named pipe", [](const fs::path& at, const fs::path&) { ASSERT_EQ(0, ::mkfifo(at.c_str(), 0600)); },
         " is a named pipe, not the game program"},
        {"a link that leads nowhere",
         [](const fs::path& at, const fs::path&) { fs::create_symlink("nothing-here", at); },
         " is a link that leads nowhere"},
        {"a link to a folder",
         [](const fs::path& at, const fs::path& to) { fs::create_symlink(to.parent_path(), at); },
         " is a folder, not the game program"},
        {"a link to the program", [](const fs::path& at, const fs::path& to) { fs::create_symlink(to, at); },
         nullptr},
    };
    const std::string launcher = (root / "bin/orvalis").string();
    CopyLauncher(launcher);
    // Where the installed game would be, as the launcher tells it.
    const std::string told = StartProgram(temp, launcher, {}).err;
    const size_t from = told.find(" or in "), to = told.rfind(" (installed)");
    // 7 is the length of " or in ", the text before the installed folder.
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos && from + 7 <= to) << told;
    const std::string installedGame = told.substr(from + 7, to - from - 7) + "/orvalis-game";
    // That location is derived from the copied launcher's own path; asserting it lies in the temp
    // folder keeps the files written there below inside the test.
    ASSERT_EQ(0u, installedGame.rfind(root.string() + "/", 0)) << "the test's own folder";
    for (const bool installed : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (installed ? ", a game installed" : ", none installed"));
            // remove_all on a link removes the link, not what it leads to.
            fs::remove_all(beside);
            fs::remove_all(installedGame);
            if (installed) {
                fs::create_directories(fs::path(installedGame).parent_path());
                fs::copy_file(program, installedGame);
            }
            c.make(beside, program);
            const Outcome outcome = StartProgram(temp, launcher, {"-windowed"});
            // Only the link to the program is started from beside the launcher; every other kind
            // falls back to the installed game or is named in the failure.
            if (!c.told) {
                EXPECT_EQ(0, outcome.exitCode) << outcome.err;
                EXPECT_EQ("started " + beside.string() + " -windowed\n", outcome.out);
            } else if (installed) {
                EXPECT_EQ(0, outcome.exitCode) << outcome.err;
                EXPECT_EQ("started " + installedGame + " -windowed\n", outcome.out);
            } else {
                EXPECT_EQ(127, outcome.exitCode);
                EXPECT_EQ("orvalis: cannot start the game: " + beside.string() + c.told + "\n", outcome.err);
            }
        }
    }
}

// Static, loaded at a random address, its relocations read-only and bound at
// start, as the game program's are.
TEST(Launcher, IsAStaticPositionIndependentProgram) {
    if (kSanitized) GTEST_SKIP() << "a sanitizer's runtime cannot be linked statically";
    std::ifstream file(kBuiltLauncher, std::ios::binary);
    ASSERT_TRUE(file) << "build the game first";
    // The whole file is read, and each header is checked against its size before it is read.
    const std::string elf((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Elf64_Ehdr header;
    ASSERT_GE(elf.size(), sizeof header);
    std::memcpy(&header, elf.data(), sizeof header);
    ASSERT_EQ(0, std::memcmp(header.e_ident, ELFMAG, SELFMAG));
    ASSERT_EQ(ELFCLASS64, header.e_ident[EI_CLASS]);
    // ET_DYN here means position-independent: the program can be loaded at a random address.
    EXPECT_EQ(ET_DYN, header.e_type) << "ET_EXEC is loaded at a fixed address";
    ASSERT_EQ(sizeof(Elf64_Phdr), header.e_phentsize);
    ASSERT_LE(header.e_phoff + header.e_phnum * sizeof(Elf64_Phdr), elf.size());
    bool relro = false, bindNow = false, needsLibraries = false;
    for (size_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        std::memcpy(&segment, elf.data() + header.e_phoff + i * sizeof segment, sizeof segment);
        // A program with no PT_INTERP asks for no dynamic loader, and so is static.
        EXPECT_NE(PT_INTERP, segment.p_type) << "a program that asks for the dynamic loader";
        relro = relro || segment.p_type == PT_GNU_RELRO;
        if (segment.p_type != PT_DYNAMIC) continue;
        ASSERT_LE(segment.p_offset + segment.p_filesz, elf.size());
        // The dynamic entries are scanned up to DT_NULL, without reading past the segment's bytes
        // in the file.
        for (size_t at = segment.p_offset; at + sizeof(Elf64_Dyn) <= segment.p_offset + segment.p_filesz;
             at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            std::memcpy(&entry, elf.data() + at, sizeof entry);
            if (entry.d_tag == DT_NULL) break;
            needsLibraries = needsLibraries || entry.d_tag == DT_NEEDED;
            // Either flag asks for every relocation to be bound at start, which the read-only
            // relocations (PT_GNU_RELRO) need to be fully protected.
            bindNow = bindNow || (entry.d_tag == DT_FLAGS && (entry.d_un.d_val & DF_BIND_NOW)) ||
                      (entry.d_tag == DT_FLAGS_1 && (entry.d_un.d_val & DF_1_NOW));
        }
    }
    EXPECT_FALSE(needsLibraries);
    EXPECT_TRUE(relro);
    EXPECT_TRUE(bindNow);
}

// A text asked for that cannot be shown, on a standard output that is full or
// closed, is told on standard error, and the program ends with 1.
TEST(Launcher, HelpAndVersionThatCannotBeWrittenAreTold) {
    ASSERT_TRUE(fs::exists(kBuiltGame)) << "build the game first";
    const test_support::TempFolder temp;
    const struct {
        StandardOutput output;
        int error;
    } outputs[] = {{StandardOutput::kFull, ENOSPC}, {StandardOutput::kClosed, EBADF}};
    for (const char* program : {kBuiltLauncher, kBuiltGame}) {
        for (const char* asked : {"--version", "--help"}) {
            for (const auto& output : outputs) {
                SCOPED_TRACE(std::string(program) + " " + asked + " " + std::strerror(output.error));
                // -windowed comes first, so an option before --help or --version does not keep the
                // answer from being given.
                const Outcome outcome = StartProgram(temp, program, {"-windowed", asked}, output.output);
                EXPECT_EQ(1, outcome.exitCode);
                EXPECT_EQ(std::string("orvalis: ") + asked + ": the text could not be written to standard output: " +
                              std::strerror(output.error) + "\n",
                          outcome.err);
            }
        }
    }
}

}  // namespace
