// End to end with real components: nginx with the RTMP module records what it
// receives on 127.0.0.1:1935; the server plays a 3-second clip to it through
// Debian's ffmpeg, reached through the libx264 wrapper of quorlith/tools.
// Every tool must be installed (scripts/setup.sh): a missing one fails the test.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "quorlith/api/tests/child_process.h"

namespace quorlith::api {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::ReadFile;
using testing::SpawnOptions;
using testing::TempDir;

// The config loads the RTMP module from this absolute path, and the test asserts that the file is
// readable before anything starts.
constexpr const char* kRtmpModule = "/usr/lib/nginx/modules/ngx_rtmp_module.so";

// Looks on PATH first, then in /usr/sbin/ and /usr/bin/, where nginx often sits off a user's PATH.
// A miss is recorded as a non-fatal failure and yields "", so all four tools are reported before
// the emptiness check stops the test.
std::string Required(const std::string& name) {
  if (auto path = testing::FindOnPath(name)) return *path;
  for (const std::string dir : {"/usr/sbin/", "/usr/bin/"}) {
    if (access((dir + name).c_str(), X_OK) == 0) return dir + name;
  }
  ADD_FAILURE() << name << " is not installed (scripts/setup.sh installs it)";
  return "";
}

// daemon off keeps nginx in the foreground so the ChildProcess owns it. The pid and error log stay
// in the temp folder, and record_unique off gives the recording a name without a unique suffix,
// which lets the probe open record/stream.flv directly.
std::string NginxConfig(const TempDir& dir) {
  return "daemon off;\n"
         "master_process off;\n"  // one process: a kill leaves nothing behind
         "error_log " + (dir / "nginx-error.log") + " info;\n"
         "pid " + (dir / "nginx.pid") + ";\n"
         "load_module " + std::string(kRtmpModule) + ";\n"
         "events { worker_connections 64; }\n"
         "rtmp {\n"
         "  server {\n"
         "    listen 127.0.0.1:1935;\n"
         "    application live {\n"
         "      live on;\n"
         "      record all;\n"
         "      record_path " + (dir / "record") + ";\n"
         "      record_unique off;\n"
         "    }\n"
         "  }\n"
         "}\n";
}

TEST(StreamingEndToEndTest, ClipReachesTheRtmpIngestAsH264At720pWithAac) {
  const std::string nginx = Required("nginx");
  const std::string ffmpeg = Required("ffmpeg");
  const std::string ffprobe = Required("ffprobe");
  const std::string curl = Required("curl");
  ASSERT_EQ(access(kRtmpModule, R_OK), 0) << "libnginx-mod-rtmp is not installed";
  // This check comes after all four Required calls, so one run names every missing tool.
  ASSERT_FALSE(nginx.empty() || ffmpeg.empty() || ffprobe.empty() || curl.empty());
  // If another listener held port 1935, it would satisfy the readiness wait below and take the
  // stream in nginx's place.
  ASSERT_FALSE(testing::CanConnect(1935)) << "something else listens on 1935";

  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  // The config points record_path at this folder, so it is made before nginx starts.
  ASSERT_EQ(mkdir((dir / "record").c_str(), 0755), 0);
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before nginx reads it.
  std::ofstream(dir / "nginx.conf") << NginxConfig(dir);

  // A 3-second clip from ffmpeg's own test sources.
  const std::string clip = dir / "clip.mp4";
  SpawnOptions make_clip;
  // The clip is 320x240 at 25 fps, so a 1280x720 result in the probe can only come from the
  // server's own scaling. The -y flag overwrites without asking.
  make_clip.argv = {ffmpeg, "-hide_banner", "-loglevel", "error", "-y",
                    "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25",
                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100",
                    "-t", "3", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", clip};
  ASSERT_EQ(testing::Run(make_clip, 60s).status, 0);

  ChildProcess ingest;
  SpawnOptions nginx_options;
  // -p makes the temp folder nginx's prefix, and -e sends even early startup errors to the log
  // printed on timeout.
  nginx_options.argv = {nginx, "-p", dir.path(), "-c", dir / "nginx.conf",
                        "-e", dir / "nginx-error.log"};
  ASSERT_EQ(ingest.Start(nginx_options), "");
  // Polls until something accepts on 1935, for at most 10 s.
  ASSERT_TRUE(testing::WaitFor([] { return testing::CanConnect(1935); }, 10s))
      << ReadFile(dir / "nginx-error.log");

  ChildProcess server;
  SpawnOptions server_options;
  server_options.argv = {QUORLITH_BINARY};
  const char* path = getenv("PATH");
  // The tools folder goes first, so a plain "ffmpeg" lookup by the server finds the wrapper before
  // the system binary. An unset PATH falls back to /usr/bin:/bin.
  server_options.env = {std::string("PATH=") + QUORLITH_TOOLS_DIR + ":" +
                        (path ? path : "/usr/bin:/bin")};
  // Both streams go to one file, so the log search below finds the server's lines whichever stream
  // it uses.
  server_options.stderr_path = dir / "server.log";
  server_options.stdout_path = dir / "server.log";
  ASSERT_EQ(server.Start(server_options), "");
  ASSERT_TRUE(testing::WaitFor([] { return testing::CanConnect(8080); }, 10s))
      << ReadFile(dir / "server.log");

  const auto get = [&](const std::string& target) {
    SpawnOptions options;
    // curl's own 10 s limit ends it before Run's 15 s limit. Only stdout is returned, and -sS
    // keeps the progress output off it.
    options.argv = {curl, "-sS", "--max-time", "10", "http://localhost:8080" + target};
    return testing::Run(options, 15s).out;
  };
  // The clip's absolute path: "/enque/" then the path with its own "/".
  EXPECT_EQ(get("/enque/" + clip), R"({"enqueued":")" + clip + R"(","length":1})");
  EXPECT_EQ(get("/start"), R"({"status":"started"})");
  const std::string completed = "streaming completed: " + clip;
  // Stopping on "streaming error" as well ends a failed run early instead of after 60 s. The
  // assert that follows tells the two outcomes apart and prints the log.
  EXPECT_TRUE(testing::WaitFor(
      [&] {
        const std::string log = ReadFile(dir / "server.log");
        return log.find(completed) != std::string::npos ||
               log.find("streaming error") != std::string::npos;
      },
      60s));
  const std::string log = ReadFile(dir / "server.log");
  ASSERT_NE(log.find(completed), std::string::npos) << log;

  EXPECT_EQ(get("/stop"), R"({"status":"stopping"})");
  // The server must exit with status 0 on SIGTERM within 10 s.
  server.Signal(SIGTERM);
  EXPECT_EQ(server.Wait(10s), 0);
  ingest.Signal(SIGQUIT);  // graceful: closes the recording
  EXPECT_TRUE(ingest.Wait(10s));

  SpawnOptions probe;
  // csv=p=0 prints bare comma-separated fields per stream. An audio stream has no width or height,
  // which gives the "aac,audio" line matched below.
  probe.argv = {ffprobe, "-v", "error", "-show_entries", "stream=codec_name,codec_type,width,height",
                "-of", "csv=p=0", dir / "record/stream.flv"};
  const auto streams = testing::Run(probe, 30s);
  EXPECT_EQ(streams.status, 0);
  // H.264 at 1280x720 shows that the server's scaled encode reached the ingest.
  EXPECT_NE(streams.out.find("h264,video,1280,720\n"), std::string::npos) << streams.out;
  EXPECT_NE(streams.out.find("aac,audio\n"), std::string::npos) << streams.out;
}

}  // namespace
}  // namespace quorlith::api
