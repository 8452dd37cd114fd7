// What the player's terminal shows when the game meets a fault: the real
// program, started as a player starts it in a copy of its folder where one
// thing is broken. Each failure is one "orvalis:" line on standard error that
// names the file and the reason; a failure that stops the game exits non-zero.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Utility.h"
#include "game/app/LoadTaskFactory.h"

namespace {

struct Outcome {
    int exitCode = -1;
    std::vector<std::string> lines;  // standard error, line by line
    std::vector<std::string> Ours() const {
        std::vector<std::string> ours;
        for (const std::string& line : lines)
            if (line.rfind("orvalis: ", 0) == 0) ours.push_back(line);
        return ours;
    }
    std::string All() const {
        std::string all;
        for (const std::string& line : lines) all += line + "\n";
        return all;
    }
};

std::string Shell(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    if (pipe) pclose(pipe);
    return out;
}

// One start of the game per case, each in its own folder.
struct Case {
    const char* cause;
    std::function<std::string()> prepare;  // the folder to start in
    std::string arguments;
    std::string environment;
    int exitCode;
    std::vector<std::vector<std::string>> lines;  // the pieces of each "orvalis:" line
    bool small = true;                            // started in a small window, not at the size of Param.txt
};

class FailureLines : public ::testing::Test {
protected:
    void SetUp() override {
        char path[PATH_MAX];
        ASSERT_NE(nullptr, realpath("../game", path)) << "build the game first";
        game = path;
        char folder[] = "/tmp/orv_failures_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        root = folder;
    }
    void TearDown() override {
        if (!root.empty()) std::system(("chmod -R u+w " + root + " 2>/dev/null; rm -rf " + root).c_str());
    }

    // A game folder of its own: the programs, Param.txt and the data as links
    // to the built ones; data folders given as "deep" are trees of links to
    // single files, so that one file can be replaced.
    std::string Folder(const std::string& name, bool deepData = false) {
        const std::string dir = root + "/" + name;
        std::string make = "mkdir " + dir + " && ln -s " + game + "/orvalis " + game + "/orvalis-game " + dir +
                           "/ && cp " + game + "/Param.txt " + dir + "/";
        if (deepData)
            make += " && cp -as " + game + "/data " + dir + "/data && cp -as " + game + "/data2 " + dir + "/data2";
        else
            make += " && ln -s " + game + "/data " + dir + "/data && ln -s " + game + "/data2 " + dir + "/data2";
        EXPECT_EQ(0, std::system(make.c_str())) << make;
        return dir;
    }

    static void Replace(const std::string& file, const std::string& bytes) {
        std::remove(file.c_str());
        std::ofstream(file, std::ios::binary) << bytes;
    }

    // The game for two frames offscreen, in a small window unless told.
    static Outcome Start(const std::string& dir, const std::string& arguments = "",
                         const std::string& environment = "", const std::string& prefix = "", bool small = true) {
        // The folder is the game's even with a part of the game taken away.
        return Collect("cd " + dir +
                       " && env SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null "
                       "ASAN_OPTIONS=detect_leaks=0 ORVALIS_GAME_FOLDER=. " +
                       environment + " " + prefix + " ./orvalis -quitafterframe:2 " +
                       (small ? "-width:320 -height:180 " : "") + arguments + " 2>&1 >/dev/null; echo \"exit $?\"");
    }

    // The lines `command` prints, and the exit code it prints last ("exit N").
    static Outcome Collect(const std::string& command) {
        std::istringstream out(Shell(command));
        Outcome run;
        for (std::string line; std::getline(out, line);) {
            if (line.rfind("exit ", 0) == 0)
                run.exitCode = std::atoi(line.c_str() + 5);
            else
                run.lines.push_back(line);
        }
        return run;
    }

    // Scrambles or unscrambles a data2 file's bytes, as the build writes them.
    static void Scramble(std::string& bytes) {
        auto* data = reinterpret_cast<BYTE*>(bytes.data());
        const auto size = static_cast<DWORD>(bytes.size());
        Quorvex::XorBuffer(size, LoadTaskFactory::AssetKey, data, size);
    }

    // An installed game of the test's own under root/NAME, laid out as an
    // install lays it: the programs in bin/ and libexec/orvalis/ (hard links
    // or copies, not symbolic links: each program finds its folder from its
    // own path), and in share/games/orvalis/ the built data's `parts`, linked.
    // Beside them the run's own home/, tmp/ (its TMPDIR) and start/, where it
    // is started.
    std::string Installed(const std::string& name,
                          const std::vector<std::string>& parts = {"Param.txt", "data", "data2"}) const {
        const std::string prefix = root + "/" + name;
        std::string make = "mkdir -p " + prefix + "/bin " + prefix + "/libexec/orvalis " + prefix + "/home " +
                           prefix + "/tmp " + prefix + "/start";
        for (const std::string program : {"bin/orvalis", "libexec/orvalis/orvalis-game"}) {
            const std::string built = game + "/" + program.substr(program.rfind('/') + 1);
            make += " && { ln " + built + " " + prefix + "/" + program + " 2>/dev/null || cp " + built + " " +
                    prefix + "/" + program + "; }";
        }
        if (!parts.empty()) make += " && mkdir -p " + prefix + "/share/games/orvalis";
        for (const std::string& part : parts)
            make += " && ln -s " + game + "/" + part + " " + prefix + "/share/games/orvalis/" + part;
        EXPECT_EQ(0, std::system(make.c_str())) << make;
        return prefix;
    }

    // The installed game under `prefix` for two frames offscreen in a small
    // window, started in its start/ folder (or in a folder removed since),
    // with its own HOME and TMPDIR and no XDG_DATA_HOME unless `environment`
    // sets one: the lines of both outputs.
    static Outcome StartInstalled(const std::string& prefix, const std::string& arguments = "",
                                  const std::string& environment = "", bool fromRemovedFolder = false) {
        const std::string start = prefix + "/start" + (fromRemovedFolder ? "/gone" : "");
        const std::string enter =
            fromRemovedFolder ? "mkdir " + start + " && cd " + start + " && rmdir " + start : "cd " + start;
        return Collect(enter +
                       " && env -u ORVALIS_GAME_FOLDER -u XDG_DATA_HOME SDL_VIDEODRIVER=offscreen "
                       "ALSOFT_DRIVERS=null ASAN_OPTIONS=detect_leaks=0 HOME=" +
                       prefix + "/home TMPDIR=" + prefix + "/tmp " + environment + " " + prefix +
                       "/bin/orvalis -quitafterframe:2 -width:320 -height:180 " + arguments +
                       " 2>&1; echo \"exit $?\"");
    }

    // The names in a folder ("" for one that is not there).
    static std::vector<std::string> Listed(const std::string& folder) {
        std::istringstream out(Shell("ls -A " + folder + " 2>/dev/null"));
        std::vector<std::string> names;
        for (std::string name; std::getline(out, name);) names.push_back(name);
        return names;
    }

    std::vector<Outcome> Expect(const std::vector<Case>& cases);
    std::vector<Case> BadParamCases(int half);

    std::string game;
    std::string root;
};

// The "orvalis:" lines of each case's run, checked against the case's; answers
// each run, by case.
std::vector<Outcome> FailureLines::Expect(const std::vector<Case>& cases) {
    std::vector<Outcome> runs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        const std::string dir = c.prepare();
        runs.push_back(Start(dir, c.arguments, c.environment, "", c.small));
        const Outcome& run = runs.back();
        EXPECT_EQ(run.exitCode, c.exitCode) << run.All();
        const std::vector<std::string> ours = run.Ours();
        EXPECT_EQ(ours.size(), c.lines.size()) << run.All();
        for (size_t i = 0; i < std::min(ours.size(), c.lines.size()); ++i)
            for (const std::string& piece : c.lines[i]) EXPECT_NE(ours[i].find(piece), std::string::npos) << ours[i];
        EXPECT_EQ(run.All().find("never presented"), std::string::npos) << run.All();
        EXPECT_EQ(run.All().find('\x1b'), std::string::npos) << "no byte of a file acts on the terminal";
        EXPECT_EQ(run.All().find("unknown exception"), std::string::npos) << run.All();
    }
    return runs;
}

TEST_F(FailureLines, WhatTheGameCannotStartWithEndsItInOneLine) {
    Expect({
        {"nothing wrong", [&] { return Folder("good"); }, "", "", 0, {}},
        {"no data folder, with a screenshot asked for",
         [&] {
             const std::string dir = Folder("nodata");
             std::remove((dir + "/data").c_str());
             return dir;
         },
         "-screenshot:shot.png",
         "",
         1,
         {{"./data", "no such folder"}}},
        {"no Param.txt",
         [&] {
             const std::string dir = Folder("noparam");
             std::remove((dir + "/Param.txt").c_str());
             return dir;
         },
         "",
         "",
         1,
         {{"Param.txt", "No such file or directory"}}},
        // A reader that opened it would wait for a writer for ever.
        {"Param.txt a pipe",
         [&] {
             const std::string dir = Folder("paramfifo");
             std::remove((dir + "/Param.txt").c_str());
             EXPECT_EQ(0, mkfifo((dir + "/Param.txt").c_str(), 0600));
             return dir;
         },
         "",
         "",
         1,
         {{"Param.txt: not a regular file"}}},
    });
}

TEST_F(FailureLines, DamagedEffectFilesStopTheGameNamed) {
    const std::string effect = "data/fx/Mesh.cfx";
    Expect({
        {"a damaged effect file",
         [&] {
             const std::string dir = Folder("effect", true);
             Replace(dir + "/" + effect, "float4x4 World\ntechnique T { pass P {");
             return dir;
         },
         "",
         "",
         1,
         {{"./" + effect, "line"}}},
        {"an empty effect file",
         [&] {
             const std::string dir = Folder("emptyeffect", true);
             Replace(dir + "/" + effect, "");
             return dir;
         },
         "",
         "",
         1,
         {{"./" + effect + ": the file is empty"}}},
    });
}

// Every damaged file the game goes on without is named once, the empty ones
// too, in one start.
TEST_F(FailureLines, DamagedDataFilesAreEachNamedOnceAndLeftOut) {
    const std::string texture = "data2/texture/beam.code";
    const std::string emptyTexture = "data2/texture/fairy_1.code";
    const std::string sound = "data2/sound/effect/bom26_a.code";
    const std::string emptySound = "data2/sound/effect/bom31_a.code";
    const std::string mesh = "data2/model/doll.code";
    const std::string emptyMesh = "data2/model/afterburner.code";
    const std::vector<Outcome> runs = Expect({
        {"damaged and empty textures, sounds and meshes",
         [&] {
             const std::string dir = Folder("data", true);
             Replace(dir + "/" + texture, "this is no picture");
             Replace(dir + "/" + emptyTexture, "");
             Replace(dir + "/" + sound, "RIFF");
             Replace(dir + "/" + emptySound, "");
             Replace(dir + "/" + mesh, "xof 0303txt 0032\nFrame {");
             Replace(dir + "/" + emptyMesh, "");
             return dir;
         },
         "",
         "",
         0,
         {{}, {}, {}, {}, {}, {}}},
    });
    const std::vector<std::string> ours = runs[0].Ours();
    const std::vector<std::pair<std::string, std::string>> named = {
        {texture, "not a PNG or BMP file"}, {emptyTexture, "the file is empty"},
        {sound, "no PCM WAVE file"},        {emptySound, "no PCM WAVE file"},
        {mesh, "x file refused"},           {emptyMesh, "the file is empty; the mesh is left out"},
    };
    for (const auto& [file, reason] : named) {
        const auto line = std::find_if(ours.begin(), ours.end(), [&](const std::string& l) {
            return l.rfind("orvalis: ./" + file + ": ", 0) == 0;
        });
        ASSERT_NE(line, ours.end()) << file << "\n" << runs[0].All();
        EXPECT_NE(line->find(reason), std::string::npos) << *line;
    }
}

TEST_F(FailureLines, ATextureChunkThatActsOnTheTerminalIsShownPrintable) {
    const std::string texture = "data2/texture/beam.code";
    const std::vector<Outcome> runs = Expect({
        {"a PNG chunk whose type clears the terminal",
         [&] {
             const std::string dir = Folder("escape", true);
             // A whole picture, scrambled as the game's are, with a critical
             // chunk after its header whose type is ESC [ 2 J.
             std::ifstream in(game + "/" + texture, std::ios::binary);
             std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
             Scramble(bytes);
             bytes.insert(8 + 25, std::string("\0\0\0\0\x1b[2J\0\0\0\0", 12));
             Scramble(bytes);
             Replace(dir + "/" + texture, bytes);
             return dir;
         },
         "",
         "",
         0,
         {{"./" + texture, "\\x1B[2J PNG chunk not known"}}},
    });
}

// A scrambled copy that is missing or cannot be read is named as itself, and
// the plain file is read in its place as it is (a texture, a mesh and a
// sound); a mesh's texture missing in both is one line, however many parts
// use it, and the log names it too. Without data2/ the game stops.
TEST_F(FailureLines, AMissingScrambledCopyIsNamedAndThePlainFileReadAsItIs) {
    const std::string texture = "data2/texture/fairy_1.code";
    const std::string plainTexture = "data/texture/fairy_1.png";
    const std::string mesh = "data2/model/doll.code";
    const std::string sound = "data2/sound/effect/bom26_a.code";
    auto without = [&](const std::string& name, const std::vector<std::string>& files, bool fifo = false) {
        return [=, this] {
            const std::string dir = Folder(name, true);
            for (const std::string& file : files) std::remove((dir + "/" + file).c_str());
            if (fifo) {
                EXPECT_EQ(0, mkfifo((dir + "/" + files[0]).c_str(), 0600));
            }
            return dir;
        };
    };
    auto readInstead = [](const std::string& copy, const std::string& plain, const std::string& why) {
        return std::vector<std::string>{"./" + copy + ": " + why + "; ./" + plain + " is read as plain data instead"};
    };
    const std::string missing = "No such file or directory";
    Expect({
        {"a texture's copy missing",
         without("nocopy", {texture}),
         "",
         "",
         0,
         {readInstead(texture, plainTexture, missing)}},
        {"a texture's copy a FIFO",
         without("fifocopy", {texture}, true),
         "",
         "",
         0,
         {readInstead(texture, plainTexture, "a FIFO, not a regular file")}},
        {"a mesh's copy missing",
         without("nomeshcopy", {mesh}),
         "",
         "",
         0,
         {readInstead(mesh, "data/model/doll.x", missing)}},
        {"a sound's copy missing",
         without("nosoundcopy", {sound}),
         "",
         "",
         0,
         {readInstead(sound, "data/sound/effect/bom26_a.wav", missing)}},
        {"a mesh's texture missing in both",
         without("notexture", {texture, plainTexture}),
         "",
         "",
         0,
         {{"./" + texture + ": " + missing + "; ./" + plainTexture + ": " + missing + "; the texture is left out"}}},
        {"no data2 folder",
         [&] {
             const std::string dir = Folder("nodata2");
             std::remove((dir + "/data2").c_str());
             return dir;
         },
         "",
         "",
         1,
         {{"./data2: no such folder"}}},
    });
    std::ifstream in(root + "/notexture/MsgLog.txt");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("./" + texture + ": " + missing), std::string::npos) << log;
}

// Param.txt with bad values: each is warned and replaced by its default, and
// the game starts at the size Param.txt gives (no size switches), half the
// cases in each test. Answers the first or the second half.
std::vector<Case> FailureLines::BadParamCases(int half) {
    const std::string sizes =
        "GameSetting::Client_Width = %s\nGameSetting::Client_Height = %s\n"
        "GameSetting::Window_Width = %s\nGameSetting::Window_Height = %s\n"
        "FramePerSecond_Max = 60\nFramePerSecond_Min = 30\nJobThreadCnt = 1\n";
    auto param = [&](const std::string& name, const std::string& text) {
        return [=, this] {
            const std::string dir = Folder(name);
            Replace(dir + "/Param.txt", text);
            return dir;
        };
    };
    auto withSizes = [&](const char* w, const char* h) {
        char text[512];
        std::snprintf(text, sizeof text, sizes.c_str(), w, h, w, h);
        return std::string(text);
    };
    auto told = [&](const std::string& what) {
        std::vector<std::vector<std::string>> lines;
        for (const char* key : {"Client_Width", "Client_Height", "Window_Width", "Window_Height"})
            lines.push_back({std::string("Param.txt: GameSetting::") + key + ": ", what});
        return lines;
    };
    std::vector<std::vector<std::string>> noKeys = told("missing");
    noKeys.push_back({"FramePerSecond_Max"});
    noKeys.push_back({"FramePerSecond_Min"});
    std::vector<Case> cases = {
        {"sizes that are no numbers", param("words", withSizes("abc", "wide")), "", "", 0,
         told("is not a whole number from 16 to 8192; using"), false},
        {"sizes no device can have", param("huge", withSizes("99999999", "-640")), "", "", 0,
         told("is not a whole number from 16 to 8192; using"), false},
        {"an empty Param.txt", param("empty", ""), "", "", 0, noKeys, false},
        {"random bytes", param("random", std::string("\x89\x01\xfe\x1b[2J=\n\xff\x00\x7f;;", 14)), "", "", 0, noKeys,
         false},
    };
    return {cases.begin() + 2 * half, cases.begin() + 2 * half + 2};
}

TEST_F(FailureLines, ParamSizesThatAreNoSizesAreReplacedAndTheGameStarts) { Expect(BadParamCases(0)); }

TEST_F(FailureLines, AnEmptyOrRandomParamFileIsToldKeyByKeyAndTheGameStarts) { Expect(BadParamCases(1)); }

TEST_F(FailureLines, DamagedSettingsAreKeptAndBadSwitchesWarned) {
    const std::vector<Outcome> runs = Expect({
        {"a damaged settings file",
         [&] {
             const std::string dir = Folder("settings");
             Replace(dir + "/settings", "garbage");
             return dir;
         },
         "",
         "",
         0,
         {{"settings", "damaged", "settings.bad", "default settings"}}},
        {"a second damaged settings file, the first still kept",
         [&] {
             const std::string dir = Folder("settings2");
             Replace(dir + "/settings.bad", "first");
             Replace(dir + "/settings", "garbage");
             return dir;
         },
         "",
         "",
         0,
         {{"settings", "damaged", "settings.bad.1", "default settings"}}},
        {"bad and unknown switches, and a word that is no switch",
         [&] { return Folder("switches"); },
         "-height:abc -widht:800 foo",
         "",
         0,
         {}},  // the framework's own lines, checked below
    });
    // A second damaged file is kept beside the first, which stays as it was.
    const struct {
        const char* path;
        const char* bytes;
    } kept[] = {{"settings/settings.bad", "garbage"},
                {"settings2/settings.bad", "first"},
                {"settings2/settings.bad.1", "garbage"}};
    for (const auto& file : kept) {
        std::ifstream in(root + "/" + file.path);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, file.bytes) << file.path;
    }
    int height = 0, widht = 0, foo = 0;
    for (const std::string& line : runs[2].lines) {
        height += line.find("-height:abc") != std::string::npos;
        widht += line.find("-widht:800") != std::string::npos;
        foo += line.find("argument foo: not a switch") != std::string::npos;
    }
    EXPECT_EQ(height, 1) << runs[2].All();
    EXPECT_EQ(widht, 1) << runs[2].All();
    EXPECT_EQ(foo, 1) << runs[2].All();
}

// The sound device and the log: the game goes on without either, and says so
// once.
TEST_F(FailureLines, NoSoundDeviceAndAFullDiskAreToldOnce) {
    const std::vector<Outcome> runs = Expect({
        {"no sound device",
         [&] { return Folder("nosound"); },
         "",
         "ALSOFT_DRIVERS=no-such-driver",
         0,
         {{"no sound device", "without sound", "DirectSound の生成に失敗"}}},
        {"a device in place of the log (a full disk)",
         [&] {
             const std::string dir = Folder("fulldisk");
             EXPECT_EQ(0, symlink("/dev/full", (dir + "/MsgLog.txt").c_str()));
             return dir;
         },
         "",
         "",
         0,
         {{"MsgLog.txt: cannot be written: not a regular file; the game runs without its log"}}},
    });
    // Each line of the terminal is one of the game's.
    EXPECT_EQ(runs[0].lines, runs[0].Ours()) << runs[0].All();
}

// What the game writes (its log, a screenshot) is never waited on: a pipe in
// its place is refused at once and told; a frame rate that cannot run is
// told and replaced; a switch is shown printable.
TEST_F(FailureLines, FilesInTheWayRatesThatCannotRunAndSwitchesAreToldAndNothingWaits) {
    auto withPipe = [&](const std::string& name, const std::string& file) {
        return [=, this] {
            const std::string dir = Folder(name);
            EXPECT_EQ(0, mkfifo((dir + "/" + file).c_str(), 0600));
            return dir;
        };
    };
    auto withRate = [&](const std::string& name, const std::string& line) {
        return [=, this] {
            const std::string dir = Folder(name);
            std::ofstream(dir + "/Param.txt", std::ios::app) << "\n" << line << "\n";
            return dir;
        };
    };
    const std::vector<Outcome> runs = Expect({
        {"the log a pipe",
         withPipe("logpipe", "MsgLog.txt"),
         "",
         "",
         0,
         {{"MsgLog.txt: cannot be written: not a regular file; the game runs without its log"}}},
        {"the screenshot a pipe", withPipe("shotpipe", "shot.png"), "-screenshot:shot.png", "", 0, {}},
        {"a frame a minute",
         withRate("slow", "FramePerSecond_Max = 0.02"),
         "",
         "",
         0,
         {{"Param.txt: FramePerSecond_Max: \"0.02\" is not a number from 1 to 1000; using 60"}}},
        {"a time step of a day",
         withRate("tiny", "FramePerSecond_Min = 0.000001"),
         "",
         "",
         0,
         {{"Param.txt: FramePerSecond_Min: \"0.000001\" is not a number from 1 to 1000; using 30"}}},
        {"a switch that clears the terminal", [&] { return Folder("escswitch"); }, "'-widht:\x1b[2J'", "", 0, {}},
    });
    EXPECT_NE(runs[1].All().find("DXUT: the screenshot could not be written to shot.png: not a regular file"),
              std::string::npos)
        << runs[1].All();
    EXPECT_NE(runs[4].All().find("DXUT: ignoring the switch -widht:\\x1B[2J: no such switch"), std::string::npos)
        << runs[4].All();
}

// A reader gone from the terminal's pipe (the game piped into head) leaves
// the game to end as it would: its lines are dropped, it is not killed.
TEST_F(FailureLines, AReaderGoneFromThePipeDoesNotEndTheGame) {
    const std::string dir = Folder("head");
    const std::string command = "cd " + dir +
                                " && { env SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ORVALIS_DEBUG_OUTPUT=1 "
                                "ASAN_OPTIONS=detect_leaks=0 ./orvalis -quitafterframe:30 -width:320 -height:180 "
                                "2>&1; echo $? > status; } | head -1";
    const std::string first = Shell(command);
    EXPECT_NE(first, "");
    std::ifstream status(dir + "/status");
    int code = -1;
    status >> code;
    EXPECT_EQ(code, 0) << "141 is a death by SIGPIPE";
}

// An X server of the test's own, on a display number it picks itself.
struct Xvfb {
    pid_t pid = -1;
    int display = -1;
    Xvfb() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display = std::atoi(number.c_str());
    }
    ~Xvfb() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// On a desktop the missing sound device is also shown in a box; nobody
// clicks it, and the game still starts and plays on.
TEST_F(FailureLines, OnADesktopTheNoSoundBoxDoesNotHoldTheGame) {
    const Xvfb server;
    ASSERT_GE(server.display, 0) << "Xvfb did not start";
    Expect({
        {"no sound device on a desktop",
         [&] { return Folder("desktop"); },
         "",
         "SDL_VIDEODRIVER=x11 DISPLAY=:" + std::to_string(server.display) + " ALSOFT_DRIVERS=no-such-driver",
         0,
         {{"no sound device", "without sound", "DirectSound の生成に失敗"}}},
    });
}

// A first start in a folder the game may not write to: nothing can be kept,
// so it stops and says which file it could not write. A later start there
// finds its settings and plays on, without its log, and says so.
TEST_F(FailureLines, AReadOnlyFolderSaysWhatCannotBeWritten) {
    // The super-user writes anywhere: the game then runs without the
    // capabilities that let it, so the folder's mode applies to it as to its
    // owner. (It stays the super-user, who may enter its own folders: the
    // build may lie in a folder only it can enter, such as /root.)
    const std::string prefix =
        geteuid() == 0 ? "setpriv --inh-caps=-all --ambient-caps=-all --bounding-set=-all" : "";
    {
        const std::string dir = Folder("readonly");
        ASSERT_EQ(0, chmod(dir.c_str(), 0555));
        const Outcome run = Start(dir, "", "", prefix);
        EXPECT_EQ(run.exitCode, 1) << run.All();
        const std::vector<std::string> ours = run.Ours();
        ASSERT_EQ(ours.size(), 2u) << run.All();
        EXPECT_NE(ours[0].find("MsgLog.txt: cannot be written"), std::string::npos) << ours[0];
        EXPECT_NE(ours[1].find("settings: cannot be written: Permission denied"), std::string::npos) << ours[1];
        struct stat unused {};
        EXPECT_NE(0, stat((dir + "/settings").c_str(), &unused));
    }
    const std::string dir = Folder("readonly-settings");
    ASSERT_EQ(Start(dir).exitCode, 0) << "a first start writes the settings";
    std::remove((dir + "/MsgLog.txt").c_str());
    ASSERT_EQ(0, chmod(dir.c_str(), 0555));
    const Outcome run = Start(dir, "", "", prefix);
    EXPECT_EQ(run.exitCode, 0) << run.All();
    const std::vector<std::string> ours = run.Ours();
    ASSERT_EQ(ours.size(), 1u) << run.All();
    EXPECT_NE(ours[0].find("MsgLog.txt: cannot be written: Permission denied; the game runs without its log"),
              std::string::npos)
        << ours[0];
}

// An installed game whose data folder is missing or incomplete cannot play:
// one line names the installed folder and what it misses, and nothing is
// written, neither where it was started nor in the player's folder.
TEST_F(FailureLines, AnIncompleteInstallIsToldByNameAndNothingIsWritten) {
    const struct {
        const char* name;
        std::vector<std::string> parts;  // what share/games/orvalis holds, if it is there
        const char* missing;             // below the prefix
    } cases[] = {
        {"nodata", {}, "/share/games/orvalis"},
        {"nodata2", {"Param.txt", "data"}, "/share/games/orvalis/data2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string prefix = Installed(c.name, c.parts);
        const Outcome run = StartInstalled(prefix);
        EXPECT_EQ(run.exitCode, 1) << run.All();
        ASSERT_FALSE(run.lines.empty());
        EXPECT_EQ(run.lines, run.Ours()) << run.All();
        EXPECT_EQ(
            "orvalis: " + prefix + c.missing + ": no such folder: the installed game is incomplete; install it again",
            run.lines.back());
        for (const char* folder : {"/start", "/home", "/tmp"})
            EXPECT_EQ(Listed(prefix + folder).size(), 0u) << folder;
    }
}

// ORVALIS_GAME_FOLDER naming what cannot be entered, or a folder with none of
// the game, stops the game in one line, and nothing is written there or where
// it was started. (A folder with a part of the game is the game's: the other
// tests take parts away so.)
TEST_F(FailureLines, AGameFolderNamedThatIsNoGameFolderStopsTheGame) {
    struct stat info {};
    const bool rootHoldsNoGame = stat("/Param.txt", &info) != 0 && stat("/data", &info) != 0 &&
                                 stat("/data2", &info) != 0 && stat("/MsgLog.txt", &info) != 0;
    auto named = [&](const std::string& name, const std::string& make) {
        return [=, this] {
            const std::string dir = Folder(name);
            EXPECT_EQ(0, std::system(("cd " + dir + " && " + make).c_str())) << make;
            return dir;
        };
    };
    std::vector<Case> cases = {
        {"a file",
         named("namedfile", "touch notes"),
         "",
         "ORVALIS_GAME_FOLDER=notes",
         1,
         {{"/namedfile/notes: cannot be entered: Not a directory"}}},
        {"a link to itself",
         named("namedloop", "ln -s loop loop"),
         "",
         "ORVALIS_GAME_FOLDER=loop",
         1,
         {{"/namedloop/loop: cannot be entered: Too many levels of symbolic links"}}},
        {"an empty folder",
         named("namedempty", "mkdir empty"),
         "",
         "ORVALIS_GAME_FOLDER=empty",
         1,
         {{"/namedempty/empty: holds no Param.txt, data/ or data2/: ORVALIS_GAME_FOLDER names no game folder"}}},
    };
    if (rootHoldsNoGame)
        cases.push_back({"the root folder",
                         named("namedroot", "true"),
                         "",
                         "ORVALIS_GAME_FOLDER=/",
                         1,
                         {{"orvalis: /: holds no Param.txt, data/ or data2/"}}});
    const std::vector<Outcome> runs = Expect(cases);
    for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].lines, runs[i].Ours()) << runs[i].All();
    for (const char* name : {"namedfile", "namedloop", "namedempty", "namedempty/empty", "namedroot"})
        for (const char* file : {"MsgLog.txt", "settings"})
            EXPECT_NE(0, stat((root + "/" + name + "/" + file).c_str(), &info)) << name << "/" << file;
    if (rootHoldsNoGame) {
        EXPECT_NE(0, stat("/MsgLog.txt", &info)) << "nothing written in the root folder";
    }
}

// A name in a folder line that holds a line break or an escape is shown
// printable: it cannot fake a line of the game's or act on the terminal.
TEST_F(FailureLines, FolderNamesInTheLinesAreShownPrintable) {
    const std::string prefix = Installed("oddnames");
    Replace(prefix + "/file", "");
    const std::string fake = "\norvalis: all is well\x1b[2J";
    const std::string shown = "\\x0Aorvalis: all is well\\x1B[2J";
    const struct {
        const char* cause;
        std::string environment;  // quoted for the shell: the line break stays in the value
        int exitCode;
        std::string line;  // the start of the one line told
    } cases[] = {
        {"XDG_DATA_HOME", "XDG_DATA_HOME='" + prefix + "/file/" + fake + "'", 0,
         "orvalis: " + prefix + "/file/" + shown + "/orvalis: cannot be made or written"},
        {"HOME", "HOME='" + prefix + "/file/" + fake + "'", 0,
         "orvalis: " + prefix + "/file/" + shown + "/.local/share/orvalis: cannot be made or written"},
        {"ORVALIS_GAME_FOLDER", "ORVALIS_GAME_FOLDER='" + prefix + "/none" + fake + "'", 1,
         "orvalis: " + prefix + "/none" + shown + ": cannot be entered"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        const Outcome run = StartInstalled(prefix, "", c.environment);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.All();
        ASSERT_EQ(run.Ours().size(), 1u) << run.All();
        EXPECT_EQ(0u, run.Ours()[0].find(c.line)) << run.Ours()[0];
        EXPECT_EQ(run.All().find('\x1b'), std::string::npos) << run.All();
    }
}

// A run that cannot save keeps its files in a temporary folder removed at its
// end; a screenshot named alone is the player's all the same: it goes to the
// folder the game was started in, and the line says where. Started in a
// folder since removed, it is not written, and the line says why.
TEST_F(FailureLines, AScreenshotOfARunThatCannotSaveIsKeptWhereTheGameWasStarted) {
    const std::string prefix = Installed("unsaved");
    Replace(prefix + "/file", "");
    const std::string cannotSave = "XDG_DATA_HOME=" + prefix + "/file";
    const Outcome run = StartInstalled(prefix, "-screenshot:shot.png", cannotSave);
    EXPECT_EQ(run.exitCode, 0) << run.All();
    const std::string shot = prefix + "/start/shot.png";
    EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), "screenshot saved to " + shot), run.lines.end())
        << run.All();
    std::ifstream png(shot, std::ios::binary);
    std::string signature(8, '\0');
    png.read(signature.data(), 8);
    EXPECT_EQ(signature, "\x89PNG\r\n\x1a\n") << "the screenshot is there after the game ended";
    EXPECT_EQ(Listed(prefix + "/tmp").size(), 0u);

    // Started in a folder removed since.
    std::remove(shot.c_str());
    const Outcome gone = StartInstalled(prefix, "-screenshot:shot.png", cannotSave, true);
    EXPECT_EQ(gone.exitCode, 0) << gone.All();
    EXPECT_NE(gone.All().find("DXUT: the screenshot could not be written to shot.png: the game plays without "
                              "saving, and the folder it was started in cannot be read (No such file or directory)"),
              std::string::npos)
        << gone.All();
    EXPECT_EQ(gone.All().find("screenshot saved"), std::string::npos) << gone.All();
    EXPECT_EQ(Listed(prefix + "/start").size(), 0u);
    EXPECT_EQ(Listed(prefix + "/tmp").size(), 0u);
}

// A run that cannot save and stops before its window (its held termination
// requests never let in) still removes its temporary folder, and its stop
// line is the last.
TEST_F(FailureLines, ARunThatCannotSaveAndStopsBeforeItsWindowLeavesNothing) {
    const std::string prefix = Installed("unsavedstop", {"data", "data2"});
    Replace(prefix + "/file", "");
    const Outcome run = StartInstalled(prefix, "", "XDG_DATA_HOME=" + prefix + "/file");
    EXPECT_EQ(run.exitCode, 1) << run.All();
    ASSERT_EQ(run.Ours().size(), 2u) << run.All();
    EXPECT_NE(run.Ours()[0].find("the game plays without saving"), std::string::npos) << run.All();
    EXPECT_EQ(run.lines.back(), "orvalis: Param.txt: No such file or directory") << run.All();
    EXPECT_EQ(Listed(prefix + "/tmp").size(), 0u);
    EXPECT_EQ(Listed(prefix + "/start").size(), 0u);
}

// A run that cannot save, played in the background and ended by a signal at
// a chosen moment: its temporary folder (under the prefix's tmp/) must be gone
// however it ends.
class UnsavedRunEnded : public FailureLines {
protected:
    enum Moment { kFolderMade, kLoading, kPlaying };

    void SetUp() override {
        FailureLines::SetUp();
        prefix = Installed("signals");
        Replace(prefix + "/file", "");
    }

    // The game started, and `sent` sent once the run reaches `moment`: how it
    // ended (a wait status), and its standard error.
    std::pair<int, std::string> EndAt(Moment moment, int sent) {
        EXPECT_EQ(Listed(prefix + "/tmp").size(), 0u);
        std::vector<std::string> variables;
        for (char** variable = environ; *variable; ++variable) {
            const std::string entry = *variable;
            const std::string name = entry.substr(0, entry.find('='));
            if (name != "ORVALIS_GAME_FOLDER" && name != "XDG_DATA_HOME" && name != "HOME" && name != "TMPDIR" &&
                name != "ASAN_OPTIONS")
                variables.push_back(entry);
        }
        // A sanitizer's runtime would take the crash itself.
        variables.insert(variables.end(), {"XDG_DATA_HOME=" + prefix + "/file", "HOME=" + prefix + "/home",
                                           "TMPDIR=" + prefix + "/tmp", "ASAN_OPTIONS=detect_leaks=0:handle_segv=0"});
        std::vector<char*> environment;
        for (std::string& entry : variables) environment.push_back(entry.data());
        environment.push_back(nullptr);
        const std::string program = prefix + "/bin/orvalis", start = prefix + "/start", errors = root + "/errors";
        const char* arguments[] = {program.c_str(), "-quitafterframe:1000000", "-width:160", "-height:90", nullptr};

        const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        EXPECT_GE(inotify_add_watch(watch, (prefix + "/tmp").c_str(), IN_CREATE), 0);
        const pid_t game = fork();
        if (game == 0) {
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            // As a player's shell starts it: every signal at its default.
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int each : {SIGHUP, SIGINT, SIGTERM, SIGQUIT}) signal(each, SIG_DFL);
            const int quiet = open("/dev/null", O_RDWR);
            const int told = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (quiet < 0 || told < 0 || chdir(start.c_str()) != 0) _exit(126);
            dup2(quiet, 0);
            dup2(quiet, 1);
            dup2(told, 2);
            execve(program.c_str(), const_cast<char**>(arguments), environment.data());
            _exit(127);
        }
        // The moment: the folder made (told by the file system at once), or a
        // line of the run's log.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        const char* const marks[] = {"", "読み込み発行後", "SceneBase::Initialize() [title:"};
        bool reached = false;
        while (!reached && std::chrono::steady_clock::now() < deadline && waitpid(game, nullptr, WNOHANG) == 0) {
            if (moment == kFolderMade) {
                pollfd ready{watch, POLLIN, 0};
                reached = poll(&ready, 1, 100) > 0;
                continue;
            }
            for (const std::string& folder : Listed(prefix + "/tmp")) {
                std::ifstream in(prefix + "/tmp/" + folder + "/MsgLog.txt");
                const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                reached = reached || log.find(marks[moment]) != std::string::npos;
            }
            if (!reached) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        close(watch);
        EXPECT_TRUE(reached) << "the run never reached the moment";
        kill(game, sent);
        int status = -1;
        while (waitpid(game, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline + std::chrono::minutes(1)) {
                ADD_FAILURE() << "the game did not end";
                kill(game, SIGKILL);
                waitpid(game, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ifstream in(errors);
        return {status, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())};
    }

    static constexpr Moment kMoments[] = {kFolderMade, kLoading, kPlaying};
    std::string prefix;
};

// A crash is told last, and the folder goes before the signal does what it
// does.
TEST_F(UnsavedRunEnded, ByACrashLeavesNothingAndIsToldLast) {
    const struct {
        int signal;
        const char* line;
    } crashes[] = {{SIGSEGV, "orvalis: the game stopped: it crashed (segmentation fault)\n"},
                   {SIGABRT, "orvalis: the game stopped: it was aborted\n"}};
    for (const auto& crash : crashes)
        for (Moment moment : kMoments) {
            SCOPED_TRACE("signal " + std::to_string(crash.signal) + " at moment " + std::to_string(moment));
            const auto [status, errors] = EndAt(moment, crash.signal);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == crash.signal) << status << "\n" << errors;
            const size_t size = std::strlen(crash.line);
            EXPECT_TRUE(errors.size() >= size && errors.compare(errors.size() - size, size, crash.line) == 0)
                << errors;
            EXPECT_EQ(Listed(prefix + "/tmp"), std::vector<std::string>{}) << errors;
        }
}

// A termination request or a closed terminal, even one that comes before the
// window can take it, ends the game in order, and the folder goes with it.
TEST_F(UnsavedRunEnded, ByATerminationRequestOrAHangUpEndsInOrderAndLeavesNothing) {
    for (int signal : {SIGTERM, SIGHUP})
        for (Moment moment : kMoments) {
            SCOPED_TRACE("signal " + std::to_string(signal) + " at moment " + std::to_string(moment));
            const auto [status, errors] = EndAt(moment, signal);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << errors;
            EXPECT_EQ(Listed(prefix + "/tmp"), std::vector<std::string>{}) << errors;
        }
}

}  // namespace
