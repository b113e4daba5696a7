// hold_connections PORT COUNT TARGET
// Opens COUNT connections to 127.0.0.1:PORT, sends one GET TARGET on each and
// reads its reply, so that every connection is an established keep-alive
// connection, then holds them all idle until standard input closes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: hold_connections PORT COUNT TARGET\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const int count = std::atoi(argv[2]);
  const std::string request =
      std::string("GET ") + argv[3] + " HTTP/1.1\r\nHost: localhost\r\n\r\n";

  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);

  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

  std::vector<int> fds;
  char buf[4096];
  for (int i = 0; i < count; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      std::perror("connect");
      return 1;
    }
    if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size()) ||
        read(fd, buf, sizeof buf) <= 0) {
      std::fprintf(stderr, "connection %d got no reply\n", i);
      return 1;
    }
    fds.push_back(fd);
  }
  std::printf("holding %d connections\n", count);
  std::fflush(stdout);
  while (read(STDIN_FILENO, buf, sizeof buf) > 0) {
  }
  for (const int fd : fds) close(fd);
  return 0;
}
