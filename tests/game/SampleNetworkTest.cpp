// The network game played by two programs on the sample disc, headless, on
// 127.0.0.1 and free ports, each with its own save storage and input script
// (SampleNetwork.h): a host ("/host") and a client ("/connect=127.0.0.1").
// The two run on the host's clock, not in step, so their frames depend on
// timing; every check decides from what the programs did instead: the
// lines they wrote, and what the client's frames show after its "Play"
// (the map drawn and moving, or nothing). The host runs until the test
// presses its power button (SIGTERM) once the client has ended at its frame
// limit, so the host is there for the whole of the client's run however
// slowly either runs.
#include "game/gcProgram.h"
#include "sdk/udp.h"
#include "tests/fixtures/PngReader.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/game/ProgramRun.h"
#include "tests/fixtures/game/RunHash.h"
#include "sample/SampleNetwork.h"
#include "sample/StartUpDisc.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr char kPassword[] = "sample7";
// The client presses "Play" at frame 90: its frames from here on are the
// join's (the front end closes a few frames after the press).
constexpr int kAfterPlay = 105;
// The client's runs: the join long enough to see the host's character walk
// several times (each of its walks takes 1.5 s; on 2 cores under the
// sanitizers a client of 900 frames drew the map in all but the first 19
// frames after its "Play", 711 of them distinct), a refusal, and the wait
// for no host, which ends after 10 s of the client's own clock (600 frames)
// without an answer.
constexpr int kJoinFrames = 450;
constexpr int kRefusedFrames = 300;
constexpr int kNoHostFrames = 900;
// The host's frame limit: far more than it runs before the test ends it.
constexpr int kHostFrames = 200000;

// A port of 127.0.0.1 that no socket held a moment ago.
unsigned short FreePort()
{
    int32_t const nSocket = UDPOpen(0);
    unsigned short const nPort = UDPGetPort(nSocket);
    UDPClose(nSocket);
    return nPort;
}

// A program's stderr as it comes through its pipe: a thread reads the pipe
// to its end (the program's exit closes it) and wakes whoever waits for a
// text.
struct ErrOutput {
    std::mutex mutex;
    std::condition_variable changed;
    std::string text;
    bool bEnded = false;
    std::thread reader;

    explicit ErrOutput(int nPipe) : reader([this, nPipe] { Read(nPipe); }) {}
    ~ErrOutput() { reader.join(); }

    void Read(int nPipe)
    {
        char buffer[4096];
        for (;;) {
            ssize_t const nRead = read(nPipe, buffer, sizeof buffer);
            if (nRead < 0 && errno == EINTR)
                continue;
            std::lock_guard const lock(mutex);
            if (nRead <= 0) {
                bEnded = true;
                changed.notify_all();
                break;
            }
            text.append(buffer, static_cast<size_t>(nRead));
            changed.notify_all();
        }
        close(nPipe);
    }
};

// A program started in the background. Only Wait reaps it, so that Wait
// reads its true exit status whatever was asked of it before.
struct Started {
    pid_t pid = -1;
    std::shared_ptr<ErrOutput> err;
};

Started Start(std::string const& password, std::vector<std::string> const& arguments)
{
    Started started;
    // Closed on exec: no other program started here holds the pipe open.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        std::abort();
    started.pid = fork();
    if (started.pid == 0) {
        setenv("ENGINE_NET_PASSWORD", password.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(ENGINE_GAME_PROGRAM)};
        for (std::string const& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        freopen("/dev/null", "w", stdout);
        dup2(fds[1], STDERR_FILENO);
        execv(ENGINE_GAME_PROGRAM, argv.data());
        _exit(127);
    }
    close(fds[1]);
    started.err = std::make_shared<ErrOutput>(fds[0]);
    return started;
}

// The exit status of the program, waited for; -1 when it did not exit.
int Wait(Started const& started)
{
    int nStatus = 0;
    if (waitpid(started.pid, &nStatus, 0) != started.pid)
        return -1;
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

// Waits until the program's stderr holds one of the texts (its index) or the
// program ended (-1): decided by what the program wrote, woken by each write.
int WaitForLine(Started const& started, std::vector<std::string> const& texts)
{
    ErrOutput& err = *started.err;
    int nSeen = -1;
    std::unique_lock lock(err.mutex);
    err.changed.wait(lock, [&] {
        for (size_t i = 0; i < texts.size(); ++i)
            if (err.text.find(texts[i]) != std::string::npos) {
                nSeen = static_cast<int>(i);
                return true;
            }
        return err.bEnded;
    });
    return nSeen;
}

// All the program wrote on stderr, once it has ended.
std::string ErrText(Started const& started)
{
    ErrOutput& err = *started.err;
    std::unique_lock lock(err.mutex);
    err.changed.wait(lock, [&] { return err.bEnded; });
    return err.text;
}

// A disc of the sample game whose network record names the port, with the
// two input scripts beside it.
struct NetworkDisc {
    explicit NetworkDisc(TempDir const& temp, unsigned short nPort) : disc(temp.Path() / "disc"), nPort(nPort)
    {
        bWritten = WriteStartUpDisc(disc, nPort) &&
            static_cast<bool>(std::ofstream(temp.Path() / "host-input.txt") << sample_game::HostInputScript()) &&
            static_cast<bool>(std::ofstream(temp.Path() / "client-input.txt") << sample_game::ClientInputScript());
    }
    fs::path disc;
    unsigned short nPort;
    bool bWritten = false;
};

std::vector<std::string> ProgramArguments(TempDir const& temp, NetworkDisc const& disc, std::string const& name,
                                          int nFrames, std::string const& key)
{
    std::vector<std::string> arguments{
        "--disc=" + disc.disc.string(), "--storage=" + (temp.Path() / (name + "-storage")).string(),
        "--input=" + (temp.Path() / (name + "-input.txt")).string(), "--vi-frames=" + std::to_string(nFrames), key};
    if (name == "client")
        arguments.insert(arguments.end() - 1, "--vi-save-frames=1-:" + (temp.Path() / "frames").string());
    return arguments;
}

// A host that hosts: started, and its "hosting" line seen. Another free port
// is tried when the one chosen was taken meanwhile (the host then plays
// alone and is ended); a host that ended before either line failed to start.
struct Host {
    Started program;
    bool bHosting = false;
    // The exit status of a host that does not host.
    int nStatus = -1;
};

Host StartHost(TempDir const& temp, NetworkDisc& disc)
{
    Host host;
    for (int nTry = 0; nTry < 5; ++nTry) {
        if (nTry > 0)
            disc = NetworkDisc(temp, FreePort());
        host.program = Start(kPassword, ProgramArguments(temp, disc, "host", kHostFrames, "/host"));
        int const nSeen = WaitForLine(host.program, {"net: hosting on port", "net: cannot host"});
        host.bHosting = nSeen == 0;
        if (host.bHosting)
            break;
        kill(host.program.pid, SIGTERM);
        host.nStatus = Wait(host.program);
        if (nSeen < 0)
            break;
    }
    return host;
}

// The host's power button, then its status.
int StopHost(Host const& host)
{
    kill(host.program.pid, SIGTERM);
    return Wait(host.program);
}

// What the client's frames after its "Play" show.
struct ClientFrames {
    // Frames with anything drawn (more than 1% of the pixels not black).
    int nDrawn = 0;
    // Frames that show a room: its floor across the view (more than a third
    // of the pixels not black).
    int nRoom = 0;
    // Distinct frames among them.
    int nDistinct = 0;
};

ClientFrames ReadClientFrames(fs::path const& folder, int nFrames)
{
    ClientFrames frames;
    std::set<std::vector<uint8_t>> distinct;
    for (int nFrame = kAfterPlay; nFrame <= nFrames; ++nFrame) {
        TestPng const png = ReadTestPng(SavedFramePath(folder, nFrame));
        size_t nLit = 0;
        for (size_t i = 0; i + 2 < png.rgb.size(); i += 3)
            nLit += (png.rgb[i] | png.rgb[i + 1] | png.rgb[i + 2]) > 16;
        if (png.rgb.empty() || nLit * 100 <= png.rgb.size() / 3)
            continue;
        ++frames.nDrawn;
        frames.nRoom += nLit * 3 > png.rgb.size() / 3;
        distinct.insert(png.rgb);
    }
    frames.nDistinct = static_cast<int>(distinct.size());
    return frames;
}

bool Holds(std::string const& text, std::string const& part) { return text.find(part) != std::string::npos; }

// A host and a client with its password and frame limit, run to the
// client's end: what both wrote and what the client's frames show.
struct PairRun {
    bool bHosting = false;
    unsigned short nPort = 0;
    int nClientStatus = -1, nHostStatus = -1;
    std::string clientErr, hostErr;
    ClientFrames frames;
};

PairRun RunPair(std::string const& clientPassword, int nClientFrames)
{
    TempDir const temp;
    NetworkDisc disc(temp, FreePort());
    PairRun run;
    Host const host = StartHost(temp, disc);
    run.bHosting = disc.bWritten && host.bHosting;
    run.nPort = disc.nPort;
    if (!run.bHosting) {
        run.hostErr = ErrText(host.program);
        return run;
    }
    Started const client =
        Start(clientPassword, ProgramArguments(temp, disc, "client", nClientFrames, "/connect=127.0.0.1"));
    run.nClientStatus = Wait(client);
    run.nHostStatus = StopHost(host);
    run.clientErr = ErrText(client);
    run.hostErr = ErrText(host.program);
    run.frames = ReadClientFrames(temp.Path() / "frames", nClientFrames);
    return run;
}

TEST(SampleNetwork, AClientJoinsTheHostsMapAndSeesItMove)
{
    PairRun const run = RunPair(kPassword, kJoinFrames);
    ASSERT_TRUE(run.bHosting) << run.hostErr;
    SCOPED_TRACE("host:\n" + run.hostErr + "client:\n" + run.clientErr);
    EXPECT_EQ(run.nClientStatus, 0);
    EXPECT_EQ(run.nHostStatus, 0);
    std::string const server = "127.0.0.1:" + std::to_string(run.nPort);
    EXPECT_TRUE(Holds(run.hostErr, "net: hosting on port " + std::to_string(run.nPort)));
    EXPECT_TRUE(Holds(run.hostErr, "net: peer 0: connected"));
    EXPECT_TRUE(Holds(run.clientErr, "net: connecting to " + server));
    EXPECT_TRUE(Holds(run.clientErr, "net: connected to " + server));
    EXPECT_FALSE(Holds(run.clientErr, "refused"));
    EXPECT_FALSE(Holds(run.hostErr + run.clientErr, kPassword)) << "the password is never printed";
    // The client draws the host's map, and what it shows moves: the host's
    // entities, whose states it receives, walk.
    EXPECT_GT(run.frames.nDrawn, (kJoinFrames - kAfterPlay) / 2);
    EXPECT_GT(run.frames.nRoom, (kJoinFrames - kAfterPlay) / 2);
    EXPECT_GT(run.frames.nDistinct, 20);
}

TEST(SampleNetwork, AClientWithTheWrongPasswordIsRefusedAndLoadsNoMap)
{
    PairRun const run = RunPair("wrong", kRefusedFrames);
    ASSERT_TRUE(run.bHosting) << run.hostErr;
    SCOPED_TRACE("host:\n" + run.hostErr + "client:\n" + run.clientErr);
    EXPECT_EQ(run.nClientStatus, 0);
    EXPECT_EQ(run.nHostStatus, 0);
    EXPECT_TRUE(Holds(run.clientErr, "refused: wrong password"));
    EXPECT_FALSE(Holds(run.clientErr, "net: connected"));
    EXPECT_FALSE(Holds(run.hostErr, "net: peer 0: connected"));
    EXPECT_FALSE(Holds(run.hostErr + run.clientErr, kPassword));
    EXPECT_EQ(run.frames.nDrawn, 0) << "no map";
}

TEST(SampleNetwork, AClientWithoutAHostTimesOut)
{
    TempDir const temp;
    // Nobody hosts on the port.
    NetworkDisc const disc(temp, FreePort());
    ASSERT_TRUE(disc.bWritten);
    Started const client =
        Start(kPassword, ProgramArguments(temp, disc, "client", kNoHostFrames, "/connect=127.0.0.1"));
    EXPECT_EQ(Wait(client), 0);
    std::string const clientErr = ErrText(client);
    SCOPED_TRACE(clientErr);
    EXPECT_TRUE(Holds(clientErr, "net: connecting to 127.0.0.1:" + std::to_string(disc.nPort)));
    EXPECT_TRUE(Holds(clientErr, "timed out"));
    EXPECT_FALSE(Holds(clientErr, "net: connected"));
    EXPECT_EQ(ReadClientFrames(temp.Path() / "frames", kNoHostFrames).nDrawn, 0) << "no map";
}

// A host that ends before it hosts (here: its disc's folder is empty) is not
// tried again, and reports the status it ended with.
TEST(SampleNetwork, AHostThatCannotStartReportsItsExitStatus)
{
    TempDir const temp;
    NetworkDisc disc(temp, FreePort());
    ASSERT_TRUE(disc.bWritten);
    fs::remove_all(disc.disc);
    fs::create_directories(disc.disc);
    Host const host = StartHost(temp, disc);
    EXPECT_FALSE(host.bHosting);
    EXPECT_EQ(host.nStatus, gcProgramStatus_StartUpFailed);
    EXPECT_TRUE(Holds(ErrText(host.program), "holds no disc")) << ErrText(host.program);
}

} // namespace
