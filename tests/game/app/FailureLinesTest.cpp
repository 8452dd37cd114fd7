// What the player's terminal shows when the game meets a fault: the real
// program, started as a player starts it in a copy of its folder where one
// thing is broken. Each failure is one "orvalis:" line on standard error that
// names the file and the reason; a failure that stops the game exits non-zero.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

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

    // The game for two frames in a small offscreen window.
    static Outcome Start(const std::string& dir, const std::string& arguments = "",
                         const std::string& environment = "", const std::string& prefix = "") {
        const std::string command = "cd " + dir +
                                    " && env SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null "
                                    "ASAN_OPTIONS=detect_leaks=0 " +
                                    environment + " " + prefix +
                                    " ./orvalis -quitafterframe:2 -width:320 -height:180 " + arguments +
                                    " 2>&1 >/dev/null; echo \"exit $?\"";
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

    std::string game;
    std::string root;
};

TEST_F(FailureLines, EachFailureIsOneLineNamingTheFileAndTheReason) {
    struct Case {
        const char* cause;
        std::function<std::string()> prepare;  // the folder to start in
        std::string arguments;
        std::string environment;
        int exitCode;
        std::vector<std::vector<std::string>> lines;  // the pieces of each "orvalis:" line
    };
    const std::string effect = "data/fx/Mesh.cfx";
    const std::string texture = "data2/texture/beam.code";
    const std::string sound = "data2/sound/effect/bom26_a.code";
    const Case cases[] = {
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
        {"a damaged texture (the game goes on without it)",
         [&] {
             const std::string dir = Folder("texture", true);
             Replace(dir + "/" + texture, "this is no picture");
             return dir;
         },
         "",
         "",
         0,
         {{"./" + texture, "not a PNG or BMP file"}}},
        {"a damaged sound (the game goes on without it)",
         [&] {
             const std::string dir = Folder("sound", true);
             Replace(dir + "/" + sound, "RIFF");
             return dir;
         },
         "",
         "",
         0,
         {{"./" + sound, "no PCM WAVE file"}}},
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
         {{"settings", "damaged", "settings.bad in place of the one kept before", "default settings"}}},
        {"bad and unknown switches, and a word that is no switch",
         [&] { return Folder("switches"); },
         "-height:abc -widht:800 foo",
         "",
         0,
         {}},  // the framework's own lines, checked below
        {"no sound device",
         [&] { return Folder("nosound"); },
         "",
         "ALSOFT_DRIVERS=no-such-driver",
         0,
         {{"no sound device", "without sound"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        const std::string dir = c.prepare();
        const Outcome run = Start(dir, c.arguments, c.environment);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.All();
        const std::vector<std::string> ours = run.Ours();
        ASSERT_EQ(ours.size(), c.lines.size()) << run.All();
        for (size_t i = 0; i < ours.size(); ++i)
            for (const std::string& piece : c.lines[i]) EXPECT_NE(ours[i].find(piece), std::string::npos) << ours[i];
        EXPECT_EQ(run.All().find("never presented"), std::string::npos) << run.All();

        if (std::string(c.cause).find("damaged settings file") != std::string::npos) {
            std::ifstream kept(dir + "/settings.bad");
            std::string bytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
            EXPECT_EQ(bytes, "garbage");
        }
        if (std::string(c.cause).rfind("bad and unknown switches", 0) == 0) {
            int height = 0, widht = 0, foo = 0;
            for (const std::string& line : run.lines) {
                height += line.find("-height:abc") != std::string::npos;
                widht += line.find("-widht:800") != std::string::npos;
                foo += line.find("argument foo: not a switch") != std::string::npos;
            }
            EXPECT_EQ(height, 1) << run.All();
            EXPECT_EQ(widht, 1) << run.All();
            EXPECT_EQ(foo, 1) << run.All();
        }
    }
}

// A first start in a folder the game may not write to: nothing can be kept,
// so it stops and says which file it could not write. A later start there
// finds its settings and plays on, without its log, and says so.
TEST_F(FailureLines, AReadOnlyFolderSaysWhatCannotBeWritten) {
    ASSERT_EQ(0, chmod(root.c_str(), 0755));
    // The super-user writes anywhere: the game then runs as nobody.
    const std::string prefix = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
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

}  // namespace
