// The chip file across whole runs of lpt1200-sim: runs on one chip take
// turns (every write survives, a run that waits says so once), a run that
// changes nothing leaves the file alone, and what would make the save fail
// is found before the run: a read-only file, a folder that takes no file. A
// saved file keeps its mode, a link keeps pointing at it, a name of any
// length works, and a run killed while saving leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "pc/sim/run_folder.hpp"
#include "support/files.hpp"
#include "support/run_sim.hpp"

namespace {

using chip_session_test = run_folder_test;

struct stat_result {
    ino_t inode;
    unsigned mode;
};

stat_result stat_of(const std::string& path)
{
    struct stat st = {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return {st.st_ino, static_cast<unsigned>(st.st_mode & 07777)};
}

TEST_F(chip_session_test, ConcurrentRunsOnOneChipKeepEveryWrite)
{
    constexpr unsigned RUNS = 8;
    for (unsigned i = 0; i < RUNS; ++i)
        make("b" + std::to_string(i), {static_cast<uint8_t>(0x10 + i)});
    std::vector<sim_run> results(RUNS);
    std::vector<std::thread> runs;
    for (unsigned i = 0; i < RUNS; ++i)
        runs.emplace_back([&, i] {
            results[i] = run_sim({"--chip", chip, "we", "b" + std::to_string(i),
                                  std::to_string(i), "1"},
                                 {}, dir);
        });
    for (auto& r : runs)
        r.join();
    for (unsigned i = 0; i < RUNS; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i].status, 0) << results[i].err;
        EXPECT_NE(results[i].out.find("num=1 ... Ok."), std::string::npos) << results[i].out;
    }
    const chip_state state = load(chip);
    for (unsigned i = 0; i < RUNS; ++i)
        EXPECT_EQ(state.eeprom[i], 0x10 + i) << "byte " << i;
}

// The second run starts while the first writes, paced to the wall clock.
TEST_F(chip_session_test, ARunThatWaitsSaysSoOnceAndSeesTheFirstRunsWrites)
{
    make("data.bin", std::vector<uint8_t>(32, 0x5C));
    sim_run second;
    std::thread waiting;
    const auto start_second = [&, started = false](pid_t, const std::string& err) mutable {
        if (started || err.find("Write EEPROM") == std::string::npos)
            return;
        started = true;
        waiting = std::thread([&] { second = run_sim({"--chip", chip, "ve", "data.bin"}, {}, dir); });
    };
    const sim_run first = child_process_run(
        {LPT1200_SIM_PATH, "--chip", chip, "--realtime", "--log", "we", "data.bin"},
        {.cwd = dir, .watcher = start_second});
    ASSERT_TRUE(waiting.joinable()) << first.err;
    waiting.join();
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.err, "lpt1200-sim: waiting for chip file " + chip +
                              ": another run is using it\n");
    EXPECT_NE(second.out.find("Data verify: adr0=0, num=32 ... Ok."), std::string::npos)
        << second.out;
}

// Each new chip file is locked on its own, not through their folder.
TEST_F(chip_session_test, RunsOnDifferentNewChipFilesInOneFolderDoNotWait)
{
    make("data.bin", std::vector<uint8_t>(32, 0x5C));
    sim_run other;
    std::thread beside;
    const auto start_other = [&, started = false](pid_t, const std::string& err) mutable {
        if (started || err.find("Write EEPROM") == std::string::npos)
            return;
        started = true;
        beside = std::thread([&] { other = run_sim({"--chip", file("b.chip"), "sign"}, {}, dir); });
        beside.join();
    };
    const sim_run first = child_process_run(
        {LPT1200_SIM_PATH, "--chip", file("a.chip"), "--realtime", "--log", "we", "data.bin"},
        {.cwd = dir, .watcher = start_other});
    EXPECT_EQ(first.status, 0);
    // The other run ended while the first was writing.
    EXPECT_EQ(other.status, 0);
    EXPECT_EQ(other.err, "");
    EXPECT_EQ(load(file("a.chip")).eeprom[31], 0x5C);
    EXPECT_EQ(load(file("b.chip")).eeprom[31], 0xFF);
}

TEST_F(chip_session_test, ARunThatChangesNothingLeavesTheFileAlone)
{
    ASSERT_EQ(run_sim({"--chip", chip, "rst"}, {}, dir).status, 0);
    const ino_t made = stat_of(chip).inode;
    for (const char* command : {"rst", "sign", "check"}) {
        SCOPED_TRACE(command);
        ASSERT_EQ(run_sim({"--chip", chip, command}, {}, dir).status, 0);
        EXPECT_EQ(stat_of(chip).inode, made);
    }
    make("data.bin", {0x01});
    ASSERT_EQ(run_sim({"--chip", chip, "we", "data.bin"}, {}, dir).status, 0);
    EXPECT_NE(stat_of(chip).inode, made) << "a change is saved";
}

// Nothing runs: the chip, the file and the console stay as they were.
TEST_F(chip_session_test, WhatWouldFailTheSaveEndsTheRunBeforeItStarts)
{
    ASSERT_EQ(run_sim({"--chip", chip, "rst"}, {}, dir).status, 0);
    make("data.bin", {0x01});
    if (geteuid() == 0) {
        ASSERT_EQ(chown(chip.c_str(), NOBODY, NOBODY), 0);
    }
    const std::vector<uint8_t> before = read_bytes(chip);
    const struct {
        const char* name;
        unsigned chip_mode;
        unsigned folder_mode;
        const char* says;
    } cases[] = {
        {"read-only chip file", 0444, 0755, " is read-only"},
        {"folder that takes no file", 0644, 0555, "cannot write chip file "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::permissions(chip, fs::perms(c.chip_mode));
        fs::permissions(dir, fs::perms(c.folder_mode));
        const sim_run r = run_as_user({"--chip", chip, "we", "data.bin"});
        fs::permissions(dir, fs::perms(0755));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_EQ(read_bytes(chip), before);
        EXPECT_EQ(stat_of(chip).mode, c.chip_mode);
    }
}

TEST_F(chip_session_test, ASavedFileKeepsItsModeAndALinkKeepsPointingAtIt)
{
    fs::create_directory(file("real"));
    const std::string real = file("real/chip");
    ASSERT_EQ(run_sim({"--chip", real, "rst"}, {}, dir).status, 0);
    fs::permissions(real, fs::perms(0640));
    fs::create_symlink("real/chip", file("link"));
    make("data.bin", {0x42});
    ASSERT_EQ(run_sim({"--chip", file("link"), "we", "data.bin"}, {}, dir).status, 0);
    EXPECT_TRUE(fs::is_symlink(file("link")));
    EXPECT_EQ(stat_of(real).mode, 0640u);
    EXPECT_EQ(load(real).eeprom[0], 0x42);
}

TEST_F(chip_session_test, ChipFileNamesOfAnyLengthAreSaved)
{
    make("data.bin", {0x24});
    for (size_t length : {250u, 255u}) {
        SCOPED_TRACE(length);
        const std::string path = file(std::string(length, 'c'));
        const sim_run r = run_sim({"--chip", path, "we", "data.bin"}, {}, dir);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(load(path).eeprom[0], 0x24);
    }
}

bool has_unnamed_files(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR, 0600);
    if (fd >= 0)
        close(fd);
    return fd >= 0;
}

// Killed as the new version goes to the disk: the old file stays whole and
// the unfinished new one, never named, is gone with the process.
TEST_F(chip_session_test, ARunKilledWhileSavingLeavesNothingBehind)
{
    const std::string strace = program_on_path("strace");
    if (strace.empty())
        GTEST_SKIP() << "strace is not installed (tools/deps.sh --tests installs it)";
    if (!has_unnamed_files(dir))
        GTEST_SKIP() << "this file system has no unnamed files (O_TMPFILE)";
    ASSERT_EQ(run_sim({"--chip", chip, "rst"}, {}, dir).status, 0);
    const std::vector<uint8_t> before = read_bytes(chip);
    ASSERT_TRUE(write_bytes(scratch.file("data.bin"), {0x01}));
    const sim_run r = child_process_run({strace, "-f", "-qq", "-E", UNDER_STRACE, "-o",
                                         "/dev/null", "-e", "trace=fsync", "-e",
                                         "inject=fsync:signal=SIGKILL", LPT1200_SIM_PATH,
                                         "--chip", chip, "we", "data.bin"},
                                        {.cwd = scratch.path});
    EXPECT_EQ(r.status, 128 + SIGKILL) << r.err;
    EXPECT_EQ(read_bytes(chip), before);
    EXPECT_EQ(names(), std::vector<std::string>{"chip"});
}

}  // namespace
