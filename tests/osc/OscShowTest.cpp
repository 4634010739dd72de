// The show steered over OSC by liblo's own tools (oscsend, oscdump) and a liblo client of the
// test's: what each message does to the real show, what it refuses, and the port it opens.
#include <gtest/gtest.h>

#include <lo/lo.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ShowRun.h"

namespace morvek::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An upper limit for waiting on a state: a wait ends as soon as the state is reached.
constexpr auto kStateTimeout = 10s;
constexpr auto kStillFor = 400ms;

bool waitUntil(const std::function<bool()>& reached) { return test::waitUntil(reached, kStateTimeout); }

/// A UDP port of this machine that nobody listens on now.
int freePort() {
  // The port in `address` stays zero, which asks the kernel to pick an unused one. getsockname
  // then tells which it was, and closing the probe releases it for the show to bind.
  const int probe = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
}

bool udpPortOpen(int port) {
  // ss prints no header here and filters by the source port, so its output holds the port number
  // only when a UDP socket is bound to it.
  return runCommand("ss -Hunl 'sport = :" + std::to_string(port) + "'").output.find(':' + std::to_string(port)) !=
         std::string::npos;
}

class OscShowTest : public ShowRunTest {
 protected:
  /// oscsend to the show's port: `message` is its address, then its types and arguments.
  void send(const std::string& message) const {
    // Exit code 0 means only that the datagram was sent. UDP does not confirm that the show took
    // it, so the tests wait for an effect instead of checking at once.
    const CommandResult sent = runCommand("oscsend 127.0.0.1 " + std::to_string(port) + " " + message + " 2>&1");
    ASSERT_EQ(sent.exitCode, 0) << message << ": " << sent.output;
  }
  fs::path noise(const std::string& name, const std::string& soxSynth = "synth 30 whitenoise vol 0.8") {
    fs::copy_file(makeMp3(soxSynth), dir / name, fs::copy_options::overwrite_existing);
    return dir / name;
  }

  // GoogleTest builds a new fixture object for each test, so each test picks its own port.
  int port = freePort();
};

TEST_F(OscShowTest, PauseHoldsThePicturePlayMovesItNextStartsTheNextTrackAndStopEnds) {
  noise("1.mp3");
  noise("2.mp3");
  ShowProcess show(dir.path(), environment, showBinary(), {"--osc", std::to_string(port), "1.mp3", "2.mp3"});
  startShow(show);
  // The picture has to be seen moving first, otherwise a show that never drew anything new would
  // pass the pause step.
  ASSERT_TRUE(framesMove(kStateTimeout));
  struct Step {
    const char* message;
    std::function<bool()> holds;
    const char* what;
  };
  // The order matters, as each step starts from the state the one before left. The first toggle
  // finds the show playing and so pauses it, and the second finds it paused.
  const std::vector<Step> steps = {
      // The message takes a moment to arrive: the picture comes to hold still, and stays so.
      {"/morvek/pause", [] { return waitUntil([] { return screenHoldsStill(kStillFor); }); }, "pause holds the picture"},
      {"/morvek/play", [] { return framesMove(kStateTimeout); }, "play moves it again"},
      {"/morvek/toggle", [] { return waitUntil([] { return screenHoldsStill(kStillFor); }); }, "toggle pauses"},
      {"/morvek/toggle", [] { return framesMove(kStateTimeout); }, "toggle plays"},
      {"/morvek/next", [&] { return waitUntil([&] { return show.standardOutput().find("track 2 of 2") != std::string::npos; }); },
       "next starts the next track with its line"},
  };
  for (const Step& step : steps) {
    send(step.message);
    EXPECT_TRUE(step.holds()) << step.what;
  }
  // Comparing the whole output also shows that pausing and resuming print no track line of their
  // own.
  EXPECT_EQ(show.standardOutput(), "track 1 of 2: 1.mp3\ntrack 2 of 2: 2.mp3\n");
  send("/morvek/stop");
  EXPECT_EQ(show.waitForExit(kExitTimeout), 0) << show.standardError();
}

TEST_F(OscShowTest, GainBrightensTheBandAndTheDefaultShowTakesStop) {
  // Quiet noise, far below the band at the show's own scale.
  fs::copy_file(makeMp3("synth 30 whitenoise vol 0.02"), musicPath());
  ShowProcess show(dir.path(), environment, showBinary(), {"--osc", std::to_string(port)});
  startShow(show);
  // The band must be missing at the starting gain, or its appearance after the next message would
  // prove nothing about gain.
  EXPECT_FALSE(showsFrame(takeScreenshot(), Frame::kNoiseBand));
  send("/morvek/gain f 64");
  awaitFrame(Frame::kNoiseBand);
  // Going back down shows that a gain set over OSC replaces the earlier one and that the band does
  // not stay once reached.
  send("/morvek/gain f 0.25");
  awaitFrame(Frame::kBlack);
  send("/morvek/stop");
  EXPECT_EQ(show.waitForExit(kExitTimeout), 0) << show.standardError();
}

TEST_F(OscShowTest, StatusRepliesToTheSenderAndTheDeskHearsEveryChange) {
  noise("1.mp3");
  noise("2.mp3");
  const int deskPort = freePort();
  // The desk is started before the show so that it can hear the first status. With -L oscdump
  // flushes each line, which lets the test read its output while it still runs.
  ShowProcess desk(dir.path(), {}, "/usr/bin/oscdump", {"-L", std::to_string(deskPort)});
  ShowProcess show(dir.path(), environment, showBinary(),
                   {"--osc", std::to_string(port), "--osc-reply", "127.0.0.1:" + std::to_string(deskPort), "1.mp3", "2.mp3"});
  startShow(show);
  // The playing status has to be on record before pause is sent, since the check further down
  // looks for it in the output gathered so far.
  ASSERT_TRUE(waitUntil([&] { return desk.standardOutput().find("/morvek/status") != std::string::npos; }));
  send("/morvek/pause");
  send("/morvek/gain s auto");
  // This line can only come once both messages have taken effect: the state is paused and the gain
  // reads "auto".
  ASSERT_TRUE(waitUntil([&] { return desk.standardOutput().find("\"paused\" 1 2 \"1.mp3\" \"auto\"") != std::string::npos; }))
      << desk.standardOutput();
  // A numeric gain is sent as a float, giving the types siisf. With automatic gain the last
  // argument is the text "auto", so the client below expects siiss.
  EXPECT_NE(desk.standardOutput().find("/morvek/status siisf \"playing\" 1 2 \"1.mp3\" 1.0"), std::string::npos)
      << desk.standardOutput();

  // A sender of its own, which waits for the answer on its port.
  lo_server client = lo_server_new_with_proto(nullptr, LO_UDP, nullptr);
  ASSERT_NE(client, nullptr);
  std::string reply;
  lo_server_add_method(
      client, "/morvek/status", nullptr,
      [](const char*, const char* types, lo_arg** argv, int, lo_message, void* data) {
        *static_cast<std::string*>(data) = std::string(types) + " " + &argv[0]->s + " " + std::to_string(argv[1]->i) +
                                           " " + std::to_string(argv[2]->i) + " " + &argv[3]->s;
        // Zero tells liblo that the message is handled, so it tries no further methods.
        return 0;
      },
      &reply);
  lo_address showAddress = lo_address_new("127.0.0.1", std::to_string(port).c_str());
  // Sending from the client's own socket makes its port the sender's address, which is where the
  // answer is to go.
  lo_send_from(showAddress, client, LO_TT_IMMEDIATE, "/morvek/status", "");
  // Waits at most 50 * 100 ms = 5 s. The handler runs inside this call on the test's thread, so
  // `reply` needs no lock.
  for (int wait = 0; wait < 50 && reply.empty(); ++wait) lo_server_recv_noblock(client, 100);
  EXPECT_EQ(reply, "siiss paused 1 2 1.mp3");
  lo_address_free(showAddress);
  lo_server_free(client);

  send("/morvek/stop");
  EXPECT_EQ(show.waitForExit(kExitTimeout), 0) << show.standardError();
}

TEST_F(OscShowTest, JunkUnknownAddressesAndWrongTypesLeaveTheShowRunningEachSaidOnce) {
  noise("1.mp3");
  ShowProcess show(dir.path(), environment, showBinary(), {"--osc", std::to_string(port), "1.mp3"});
  startShow(show);
  // Three rounds send each bad message again, so a complaint made per message would appear more
  // than once below.
  for (int round = 0; round < 3; ++round) {
    // /dev/udp is a redirection of bash itself, not a real device, so bash is named explicitly.
    runCommand("bash -c \"printf 'not osc at all' > /dev/udp/127.0.0.1/" + std::to_string(port) + "\"");
    send("/morvek/dance");
    // These three are wrong in different ways but share one complaint, which names only the first
    // of them, the gain with its type s.
    send("/morvek/gain s loud");
    send("/morvek/flash-limit i 7");
    send("/morvek/next s now");
  }
  EXPECT_TRUE(framesMove(kStateTimeout)) << "the show goes on";
  send("/morvek/pause");
  EXPECT_TRUE(waitUntil([] { return screenHoldsStill(kStillFor); })) << "and still takes what it can read";
  // The errors are read after the pause has shown on screen, so the show has been working through
  // its messages by then.
  const std::string said = show.standardError();
  for (const char* line : {"morvek: OSC: ignoring what is not an OSC message",
                           "morvek: OSC: ignoring messages to addresses other than /morvek/'s (first /morvek/dance)",
                           "morvek: OSC: ignoring messages with the wrong arguments (first /morvek/gain with ,s)"}) {
    const std::size_t first = said.find(line);
    EXPECT_NE(first, std::string::npos) << line << "\n" << said;
    // The second search starts one character after the first match. If there was none, first + 1
    // wraps to 0 and the whole text is searched again, with the same result.
    EXPECT_EQ(said.find(line, first + 1), std::string::npos) << "said once: " << line;
  }
  send("/morvek/stop");
  EXPECT_EQ(show.waitForExit(kExitTimeout), 0) << show.standardError();
}

TEST_F(OscShowTest, ATakenPortOrAnAddressThatCannotBeBoundEndsBeforeAnyWindowWithTwo) {
  // This socket holds the port until the loop is over. For UDP a bind is enough to occupy it, with
  // no listen call.
  const int taken = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  struct Case {
    std::string osc;
    std::string line;
  };
  // 192.0.2.1 is kept for documentation (RFC 5737): no machine has it.
  const std::vector<Case> cases = {
      {std::to_string(port), "morvek: cannot listen for OSC on 127.0.0.1:" + std::to_string(port) + ": Address already in use\n"},
      {"192.0.2.1:" + std::to_string(port), "morvek: cannot listen for OSC on 192.0.2.1:" + std::to_string(port) +
                                                ": Cannot assign requested address\n"},
  };
  for (const Case& c : cases) {
    ShowProcess show(dir.path(), environment, showBinary(), {"--osc", c.osc});
    EXPECT_EQ(show.waitForExit(kExitTimeout), 2) << c.osc;
    // The exact comparison means the refusal is the only thing printed to standard error.
    EXPECT_EQ(show.standardError(), c.line);
    EXPECT_TRUE(windowsNamed(kSettingsCaption).empty());
  }
  close(taken);
}

TEST_F(OscShowTest, OnlyAShowAskedForOscOpensAPort) {
  noise("1.mp3");
  {
    // The inner block destroys this show before the second one is created.
    ShowProcess show(dir.path(), environment, showBinary(), {"1.mp3"});
    startShow(show);
    const std::string sockets = runCommand("ss -Hunlp").output;
    // The comma ends the number, so that pid 123 is not found in pid=1234.
    EXPECT_EQ(sockets.find("pid=" + std::to_string(show.pid()) + ","), std::string::npos) << sockets;
  }
  ShowProcess show(dir.path(), environment, showBinary(), {"--osc", std::to_string(port), "1.mp3"});
  startShow(show);
  EXPECT_TRUE(udpPortOpen(port));
  const std::string sockets = runCommand("ss -Hunlp").output;
  // The space after the port plays the same part: 4000 would otherwise match 40001. The address
  // before it shows that a bare port number binds to loopback.
  EXPECT_NE(sockets.find("127.0.0.1:" + std::to_string(port) + " "), std::string::npos) << "on this machine only: " << sockets;
}

}  // namespace
}  // namespace morvek::e2e
