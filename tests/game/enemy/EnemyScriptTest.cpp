// Lua enemy maps: the "cmd" library, the launch types through the generator,
// damaged maps, the attack type names and the maps' prelude, and the game's
// own maps.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "LuaTestSupport.h"
#include "game/enemy/EnemyScript_Derive.h"
#include "game/enemy/types/Enemy_Big.h"
#include "game/enemy/types/Enemy_Fighter2.h"
#include "game/enemy/types/Enemy_Ketama.h"
#include "game/enemy/types/Enemy_Tama.h"
#include "game/enemy/types/Enemy_Vader.h"

namespace lua_test {
namespace {

using EnemyMaps = LuaStage;

// A map that launches one enemy of the type from its Update.
std::string OneLaunch(const std::string& type, int attack, float factor) {
    // Initialize sets the life factor. Update sets the type, adds two waypoints, sets speed 250
    // and the attack, launches, then ends the map, so the map launches once. std::to_string prints
    // a float such as 1.000000, which Lua reads as a number.
    return "function Initialize() cmd.setLifeMaxFact(" + std::to_string(factor) +
           ") end\n"
           "function Update(dt)\n"
           "  cmd.set('" +
           type +
           "')\n"
           "  cmd.addMovePos(0, 50, 1000)\n"
           "  cmd.addMovePos(0, 50, 200)\n"
           "  cmd.setMoveSpeed(250)\n"
           "  cmd.setAttackType(" +
           std::to_string(attack) +
           ")\n"
           "  cmd.launch()\n"
           "  cmd.endScript()\n"
           "end\n";
}

TEST_F(EnemyMaps, InitializeRunsOnceAndItsLaunchesGoThroughTheGenerator) {
    const std::string map = WriteMap("init.lua",
                                     "function Initialize()\n"
                                     "  cmd.setLifeMaxFact(0.5)\n"
                                     "  cmd.set('fighter2')\n"
                                     "  cmd.addMovePos(-100, 50, 1000)\n"
                                     "  cmd.addMovePos(100, 50, -100)\n"
                                     "  cmd.setMoveSpeed(250)\n"
                                     "  cmd.launch()\n"
                                     "end\n"
                                     "function Update(dt) end\n");
    // Building the script runs Initialize and makes it the current script. The three updates run
    // the empty Update, so the one fairy comes from Initialize's single launch.
    EnemyScript_Derive script(map.c_str(), generator);
    EXPECT_EQ(g_pEnemyScript, &script);
    for (int i = 0; i < 3; ++i) script.Update(0.1f);
    EXPECT_FALSE(script.IsEnded());
    ASSERT_EQ(FairiesInPlay().size(), 1u);
    EXPECT_EQ(Appeared(), 1);
    auto* fairy = static_cast<Enemy_Fighter2*>(*FairiesInPlay().begin());
    EXPECT_EQ(fairy->attackType, FairyAimedBursts) << "attack type 0 becomes the aimed bursts";
    // The 0.5 factor set before the launch shows in the fairy's life of 50.
    EXPECT_FLOAT_EQ(fairy->GetLifeValue(), 50.0f);
    EXPECT_EQ(fairy->GetMoveParam()->waypoints.size(), 2u);
    // The fairy starts at the first waypoint, taken relative to the generator: x -100, z 1000.
    const D3DXVECTOR3 at = Quorvex::AreaPos::Difference(fairy->GetAreaPos(), generator->GetAreaPos());
    EXPECT_NEAR(at.x, -100.0f, 1e-3f);
    EXPECT_NEAR(at.z, 1000.0f, 1e-3f);
    // The log holds the load line that names this map's path.
    EXPECT_NE(log->Text().find("スクリプトファイル " + map + " の読み込みに成功"), std::string::npos);
}

// Each map lives in its own block, so its script is deleted before the next one is built. Five
// enemies appear over the six maps.
TEST_F(EnemyMaps, EachLaunchTypeSetsUpItsEnemy) {
    // fighter1 launches nothing.
    {
        EnemyScript_Derive script(WriteMap("f1.lua", OneLaunch("fighter1", 0, 1.0f)).c_str(), generator);
        script.Update(0.1f);
        EXPECT_EQ(Appeared(), 0);
    }
    {
        EnemyScript_Derive script(WriteMap("doll.lua", OneLaunch("doll", 3, 1.0f)).c_str(), generator);
        script.Update(0.1f);
        ASSERT_EQ(FairiesInPlay().size(), 1u);
        auto* doll = static_cast<Enemy_Fighter2*>(*FairiesInPlay().begin());
        // The doll is drawn into the fairies in play with look 1, and attack 3 maps to
        // FairyCrossVolleys.
        EXPECT_EQ(doll->look, 1);
        EXPECT_EQ(doll->attackType, FairyCrossVolleys);
        EXPECT_EQ(Appeared(), 1) << "a doll counts once";
    }
    {
        EnemyScript_Derive script(WriteMap("big.lua", OneLaunch("big_next", 27, 0.5f)).c_str(), generator);
        script.Update(0.1f);
        auto* big = FirstInUse<Enemy_Big>(EnemyGenerator_Derive::PoolBig);
        ASSERT_NE(big, nullptr);
        EXPECT_EQ(big->chainCount, 1);
        // Factor 0.5 scales the second gauge to half of kLife. Attack 27 gives the enemy a
        // pattern, and its single chain is counted.
        EXPECT_FLOAT_EQ(*big->GetGauge2(), 0.5f * Enemy_Big::kLife);
        EXPECT_FALSE(big->attacks.empty()) << "attack 27 creates a pattern";
        EXPECT_EQ(big->GetMoveParam()->waypoints.size(), 2u);
    }
    {
        EnemyScript_Derive script(WriteMap("tama.lua", OneLaunch("tama", 0, 2.0f)).c_str(), generator);
        script.Update(0.1f);
        auto* tama = FirstInUse<Enemy_Tama>(EnemyGenerator_Derive::PoolTama);
        ASSERT_NE(tama, nullptr);
        EXPECT_FLOAT_EQ(*tama->GetGauge2(), 2.0f * Enemy_Tama::kLife);
    }
    {
        EnemyScript_Derive script(WriteMap("ketama.lua", OneLaunch("ketama", 61, 5.0f)).c_str(), generator);
        script.Update(0.1f);
        auto* ketama = FirstInUse<Enemy_Ketama>(EnemyGenerator_Derive::PoolKetama);
        ASSERT_NE(ketama, nullptr);
        // Ketama ignores the factor of 5. With attack 61, the two waypoints and speed 250 it still
        // has no pattern and zero velocity.
        EXPECT_FLOAT_EQ(ketama->GetLifeValue(), Enemy_Ketama::kLife) << "the life factor is not applied";
        EXPECT_TRUE(ketama->attacks.empty());
        EXPECT_EQ(ketama->velocity, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    }
    {
        EnemyScript_Derive script(WriteMap("vader.lua", OneLaunch("vader", 61, 1.0f)).c_str(), generator);
        script.Update(0.1f);
        auto* vader = FirstInUse<Enemy_Vader>(EnemyGenerator_Derive::PoolVader);
        ASSERT_NE(vader, nullptr);
        EXPECT_FALSE(vader->attacks.empty());
    }
    // doll, big_next, tama, ketama and vader count one each; fighter1 counts none.
    EXPECT_EQ(Appeared(), 5);
    EXPECT_EQ(g_pEnemyScript, nullptr) << "a deleted map leaves no current script behind";
}

TEST_F(EnemyMaps, TheLaunchRecordFollowsTheCmdRules) {
    const std::string map = WriteMap("record.lua",
                                     "function Initialize()\n"
                                     "  cmd.setLifeMaxFact(0.25)\n"
                                     "  cmd.set('nosuch')\n"
                                     "  cmd.addMovePos(1, 2, 3)\n"
                                     "  cmd.launch()\n"
                                     "  cmd.set('fighter2')\n"
                                     "  cmd.launch()\n"  // no waypoint: no spawn point, nothing launched
                                     "end\n"
                                     "function Update(dt)\n"
                                     "  cmd.set('fighter1')\n"
                                     "  cmd.setPosRefTarget(1)\n"
                                     "  cmd.addMovePos(10, 0, 0)\n"
                                     "  cmd.launch()\n"
                                     "  cmd.launch()\n"
                                     "  local x, y, z = cmd.getTargetPos()\n"
                                     "  cmd.addMovePos(x, y, z)\n"
                                     "  local r = cmd.randReal()\n"
                                     "  if r < 0 or r >= 1 then error('randReal out of range') end\n"
                                     "  cmd.endScript()\n"
                                     "end\n");
    EnemyScript_Derive script(map.c_str(), generator);
    // Initialize's two launches make nothing: 'nosuch' is not a type, and the fighter2 record has
    // no waypoint.
    EXPECT_EQ(Appeared(), 0);
    EXPECT_TRUE(script.record.waypoints.empty()) << "set clears the waypoints";
    script.Update(0.1f);
    EXPECT_TRUE(script.IsEnded());
    ASSERT_EQ(script.record.waypoints.size(), 2u);
    // The player stands 1000 behind the generator: two launches shift twice.
    EXPECT_EQ(script.record.waypoints[0], D3DXVECTOR3(10.0f, 0.0f, -2000.0f));
    EXPECT_EQ(script.record.waypoints[1], D3DXVECTOR3(0.0f, 0.0f, -1000.0f));
    EXPECT_FLOAT_EQ(script.record.lifeFactor, 0.25f) << "set keeps the life factor";
    // No failure in the log means randReal stayed in [0, 1) and no cmd call raised an error.
    EXPECT_EQ(log->Text().find("失敗"), std::string::npos);
}

TEST_F(EnemyMaps, DamagedMapsAreLoggedAndEndWithoutACrash) {
    struct Case {
        const char* name;
        const char* text;  // null: no file
        bool throws;       // the load fails
        bool endsAtStart;  // Initialize fails
        const char* logged;
        const char* told;  // in the one terminal line, after the file's name
    };
    // The first four cases fail while loading and make the constructor throw. empty and init fail
    // in Initialize and end at once. The rest fail in their first Update, including a wrong
    // argument type, a NaN speed and a loop that outruns the budget.
    const Case cases[] = {
        {"missing.lua", nullptr, true, false, "の読み込みに失敗( ", "No such file or directory"},
        {"syntax.lua", "function Initialize( end", true, false, "の読み込みに失敗( ", "line 1: "},
        {"chunk.lua", "error('chunk fails')", true, false, "chunk fails", "line 1: chunk fails"},
        {"binary.lua", "\x1bLua\x52\x00\x01\x04", true, false, "の読み込みに失敗( ", "binary chunk"},
        {"empty.lua", "", false, true, "のInitialize処理に失敗( ", "Initialize: "},
        {"init.lua", "function Initialize() error('init fails') end function Update(dt) end", false, true,
         "のInitialize処理に失敗( ", "Initialize: line 1: init fails"},
        {"update.lua", "function Initialize() end function Update(dt) error('update fails') end", false, false,
         "のUpdate処理に失敗( ", "Update: line 1: update fails"},
        {"noupdate.lua", "function Initialize() end", false, false, "のUpdate処理に失敗( ", "Update: "},
        {"argtype.lua", "function Initialize() end function Update(dt) cmd.addMovePos('a', 1, 2) end", false, false,
         "number expected", "number expected"},
        {"nan.lua", "function Initialize() end function Update(dt) cmd.setMoveSpeed(0/0) end", false, false,
         "finite number expected", "finite number expected"},
        {"endless.lua", "function Initialize() end function Update(dt) while true do end end", false, false,
         "ran too long", "ran too long"},
        {"launchtype.lua", "function Initialize() cmd.set({}) end function Update(dt) end", false, true,
         "string expected", "string expected"},
    };
    for (const Case& c : cases) {
        // missing.lua gets no file: its path is built in the folder without writing anything
        // there.
        const std::string path = c.text ? WriteMap(c.name, c.text) : (folder / c.name).string();
        EnemyScript_Derive* script = nullptr;
        bool threw = false;
        ::testing::internal::CaptureStderr();
        // stderr is captured across construction, Update and delete, so every terminal line this
        // map produces lands in told.
        try {
            script = new EnemyScript_Derive(path.c_str(), generator);
        } catch (const wchar_t* text) {
            threw = true;
            EXPECT_STREQ(text, L"Lua File Load Error") << c.name;
        }
        EXPECT_EQ(threw, c.throws) << c.name;
        // A script exists only when loading did not throw. Whatever Initialize did, one Update
        // leaves it ended.
        if (script) {
            EXPECT_EQ(script->IsEnded(), c.endsAtStart) << c.name;
            script->Update(0.1f);
            EXPECT_TRUE(script->IsEnded()) << c.name;
            delete script;
        }
        const std::string told = ::testing::internal::GetCapturedStderr();
        // Whether the constructor threw or the script was deleted, no current script is left
        // pointing at it.
        EXPECT_EQ(g_pEnemyScript, nullptr) << c.name;
        EXPECT_NE(log->Text().find(c.logged), std::string::npos) << c.name;
        // A player at a terminal sees one line naming the map and the fault.
        EXPECT_EQ(told.rfind("orvalis: " + path + ": ", 0), 0u) << told;
        EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
        // Searching from 9 + path.size() skips the 9 characters of "orvalis: " and the path, so
        // the fault text has to follow the file's name.
        EXPECT_NE(told.find(c.told, 9 + path.size()), std::string::npos) << told;
    }

    // A pipe in a map's place is refused at once instead of waiting for a writer.
    const std::string pipe = (folder / "pipe.lua").string();
    // mkfifo makes a named pipe that only its owner may read and write. Opening such a pipe for
    // reading blocks until a writer comes.
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    ::testing::internal::CaptureStderr();
    alarm(120);  // a reader that waits would stall the run: end it instead
    EXPECT_THROW(EnemyScript_Derive(pipe.c_str(), generator), const wchar_t*);
    // Cancels the pending alarm once the constructor has thrown.
    alarm(0);
    // The whole of stderr is this one line, naming the pipe and saying its enemies are skipped.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "orvalis: " + pipe + ": a FIFO, not a regular file; the map's enemies are left out\n");
}

// Maps are data: no system, file or debugger access, a memory ceiling, and
// a budget that also holds inside library calls and through pcall.
TEST_F(EnemyMaps, HostileMapsEndWithALoggedErrorAndTouchNothing) {
    auto fixture = [](const char* name) {
        // Reads a fixture map from the source tree whole, in binary mode, into a string.
        std::ifstream file(std::string(ORV_SOURCE_DIR) + "/tests/game/enemy/hostile/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    // The io and dofile cases aim at this path, so its absence after the loop shows neither of
    // them ran.
    const std::string ran = (folder / "ran.out").string();
    struct Case {
        const char* name;
        std::string text;
        bool throws;  // the chunk itself fails
        const char* logged;
    };
    // All cases but doubling fail inside Initialize and end the script. doubling's chunk would
    // build 2^40 bytes while loading, past the memory ceiling, so construction throws. emptyrep
    // logs its own "empty ok" error, showing that string.rep of an empty string returned.
    const Case cases[] = {
        {"os-execute.lua", fixture("os-execute.lua"), false, "attempt to index global 'os'"},
        {"budget-sethook.lua", fixture("budget-sethook.lua"), false, "attempt to index global 'debug'"},
        {"budget-pattern.lua", fixture("budget-pattern.lua"), false, "pattern too costly"},
        {"memory-rep.lua", fixture("memory-rep.lua"), false, "not enough memory"},
        {"io.lua", "function Initialize() io.open('" + ran + "', 'w') end", false, "attempt to index global 'io'"},
        {"dofile.lua", "function Initialize() dofile('" + ran + "') end", false, "attempt to call global 'dofile'"},
        {"binary.lua", "function Initialize() assert(load(string.dump(function() end))) end", false,
         "attempt to load a binary chunk"},
        {"doubling.lua", "local s = 'x' for i = 1, 40 do s = s .. s end", true, "not enough memory"},
        {"caught.lua", "function Initialize() while true do pcall(function() while true do end end) end end", false,
         "ran too long"},
        {"emptyrep.lua", "function Initialize() if string.rep('', 2^31) == '' then error('empty ok') end end", false,
         "empty ok"},
    };
    for (const Case& c : cases) {
        const std::string path = WriteMap(c.name, c.text);
        EnemyScript_Derive* script = nullptr;
        try {
            script = new EnemyScript_Derive(path.c_str(), generator);
        } catch (const wchar_t*) {
        }
        // A null script means the constructor threw, which only the chunk-level case should do.
        EXPECT_EQ(script == nullptr, c.throws) << c.name;
        if (script) {
            EXPECT_TRUE(script->IsEnded()) << c.name << " fails in Initialize";
            delete script;
        }
        EXPECT_NE(log->Text().find(c.logged), std::string::npos) << c.name;
    }
    // Neither the output file of the os case nor the ran path exists once the loop is done.
    EXPECT_FALSE(std::filesystem::exists("os-execute.out")) << "a map ran a command";
    EXPECT_FALSE(std::filesystem::exists(ran));

    // What a map may use still works: text chunks, string and table functions.
    const std::string path =
        WriteMap("allowed.lua",
                 "function Initialize()\n"
                 "  local f = load('return 1 + 1')\n"
                 "  local n = select(2, string.gsub('a,b,c', ',', ';'))\n"
                 "  local t = {3, 1, 2} table.sort(t)\n"
                 "  if f() ~= 2 or n ~= 2 or table.concat(t) ~= '123' or not ('abc'):find('b') then\n"
                 "    error('library broken')\n"
                 "  end\n"
                 "end\n"
                 "function Update(dt) cmd.endScript() end\n");
    // Initialize passing leaves the map running: load of a text chunk, gsub's count, table.sort,
    // table.concat and method-style find all work.
    EnemyScript_Derive script(path.c_str(), generator);
    EXPECT_FALSE(script.IsEnded());
    EXPECT_EQ(log->Text().find("library broken"), std::string::npos);
}

TEST_F(EnemyMaps, MapsNameTheAttackTypes) {
    struct Case {
        const char* name;
        int type;
    };
    const Case cases[] = {
        {"AttackNone", 0},    {"FairyAimedBursts", 2}, {"FairyCrossVolleys", 3},  {"AttackNWayEven", 21},
        {"AttackCircle", 30}, {"AttackOneShot", 61},   {"AttackShotGunLead", 72}, {"AttackNWayThrowLead", 27},
    };
    for (const Case& c : cases) {
        // Each case rewrites named.lua and passes the bare name, so the value has to come from a
        // global the map can see. Initialize's setAttackType stores it in the record.
        const std::string map = WriteMap("named.lua", std::string("function Initialize() cmd.setAttackType(") +
                                                          c.name + ") end\nfunction Update(dt) end\n");
        EnemyScript_Derive script(map.c_str(), generator);
        EXPECT_FALSE(script.IsEnded()) << c.name;
        EXPECT_EQ(script.record.attackType, c.type) << c.name;
    }
}

// The prelude's waveMap: each wave once the map's clock has passed its time,
// the map's end at the end time, launches at the life factor.
TEST_F(EnemyMaps, ThePreludesWaveMapRunsEachWaveOnceOnTime) {
    // Three orbs come over two waves, one at 0.5 and two at 1.0. The 0.5 after the end time of 2.0
    // is the life factor.
    const std::string map = WriteMap("waves.lua",
                                     "local waves = {\n"
                                     "  { 0.5, function() orb(0, 80, 900) end },\n"
                                     "  { 1.0, function() orb(-50, 80, 900) orb(50, 80, 900) end },\n"
                                     "}\n"
                                     "waveMap(waves, 2.0, 0.5)\n");
    EnemyScript_Derive script(map.c_str(), generator);
    struct Step {
        float clock;
        int appeared;
        bool ended;
    };
    const Step steps[] = {{0.25f, 0, false}, {0.5f, 1, false},  {0.75f, 1, false},
                          {1.0f, 3, false},  {1.75f, 3, false}, {2.0f, 3, true}};
    float clock = 0.0f;
    for (const Step& s : steps) {
        // clock carries over between steps, so each step runs only the 0.25 s updates up to its
        // own time. Quarters are exact in binary, so 1.0 and 2.0 are reached exactly.
        for (; clock < s.clock; clock += 0.25f) script.Update(0.25f);
        EXPECT_EQ(Appeared(), s.appeared) << s.clock;
        EXPECT_EQ(script.IsEnded(), s.ended) << s.clock;
    }
    auto* tama = FirstInUse<Enemy_Tama>(EnemyGenerator_Derive::PoolTama);
    ASSERT_NE(tama, nullptr);
    // The 0.5 factor shows in the tama's second gauge at half of kLife.
    EXPECT_FLOAT_EQ(*tama->GetGauge2(), 0.5f * Enemy_Tama::kLife);
    EXPECT_EQ(log->Text().find("失敗"), std::string::npos);
}

// The prelude runs before every map: a missing or failing one is logged by
// its name, and the map does not load.
TEST_F(EnemyMaps, AMissingOrFailingPreludeStopsTheMap) {
    const std::string map = WriteMap("plain.lua", "function Initialize() end\nfunction Update(dt) end\n");
    struct Case {
        const char* game;
        const char* prelude;  // null: none
        const char* logged;
    };
    const Case cases[] = {{"none", nullptr, "cannot open ./data/map/prelude.lua"},
                          {"failing", "error('prelude fails')", "prelude fails"}};
    const std::filesystem::path home = std::filesystem::current_path();
    for (const Case& c : cases) {
        const std::filesystem::path game = folder / c.game;
        std::filesystem::create_directories(game / "data" / "map");
        if (c.prelude) std::ofstream(game / "data" / "map" / "prelude.lua") << c.prelude;
        bool threw = false;
        // The prelude is looked up at the relative ./data/map/prelude.lua, so moving into the
        // case's folder decides which prelude, if any, is read.
        std::filesystem::current_path(game);
        try {
            EnemyScript_Derive script(map.c_str(), generator);
        } catch (const wchar_t*) {
            threw = true;
        }
        // Returns to home before the checks, so the next case starts from the same working
        // directory.
        std::filesystem::current_path(home);
        EXPECT_TRUE(threw) << c.game;
        // Both cases log the prelude's load failure, and c.logged adds the reason: no file to
        // open, or the prelude's own error.
        EXPECT_NE(log->Text().find("スクリプトファイル ./data/map/prelude.lua の読み込みに失敗( "), std::string::npos)
            << c.game;
        EXPECT_NE(log->Text().find(c.logged), std::string::npos) << c.game;
        EXPECT_EQ(g_pEnemyScript, nullptr) << c.game;
    }
}

TEST_F(EnemyMaps, TheGamesMapsLoadRunAndEndThemselves) {
    // Read from the environment at run time; the test needs it set to a source tree that holds
    // data/map.
    const char* root = std::getenv("ORV_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    struct Case {
        const char* file;
        float section;  // seconds the stage gives the map
    };
    const Case cases[] = {
        {"enemap4_1.lua", 82.5f}, {"enemap4_2.lua", 62.0f},  {"enemap5_1.lua", 70.0f},
        {"enemap6_1.lua", 50.0f}, {"enemapex_1.lua", 40.0f},
    };
    for (const Case& c : cases) {
        const int before = Appeared();
        const std::string path = std::string(root) + "/data/map/" + c.file;
        EnemyScript_Derive script(path.c_str(), generator);
        EXPECT_FALSE(script.IsEnded()) << c.file;
        float t = 0.0f;
        // Updates of 1/30 s until the map ends or its section runs out; for enemap4_1 that is at
        // most 2475 updates over 82.5 s.
        for (; t < c.section && !script.IsEnded(); t += 1.0f / 30.0f) script.Update(1.0f / 30.0f);
        EXPECT_TRUE(script.IsEnded()) << c.file << " ends itself within its section";
        EXPECT_GT(Appeared(), before) << c.file;
        EXPECT_EQ(log->Text().find("失敗"), std::string::npos) << c.file;
        // Nothing is shot down here: free the stock for the next map.
        generator->ClearEvents();
        // Iterates a copy of the fairies in play, so vanishing them leaves the walk intact and
        // returns each one to the stock the next map draws from.
        for (Enemy* e : std::vector<Enemy*>(FairiesInPlay().begin(), FairiesInPlay().end())) e->Vanish();
    }
}

}  // namespace
}  // namespace lua_test
