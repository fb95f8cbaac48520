// A compositor that offers less than sway does: a proxy between Wayland
// clients and a compositor that passes every message through unchanged but
// hides the named globals from the clients' registries, so a program sees
// a desktop without, say, a virtual keyboard.
//
//   wlfilter LISTEN-SOCKET COMPOSITOR-SOCKET INTERFACE...
//
// Both sockets are paths. Prints READY once it listens; ends when the
// compositor's socket goes away or on a signal.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace {

int Listen(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  unlink(path.c_str());
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, 16) != 0) {
    return -1;
  }
  return fd;
}

int Connect(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

std::uint32_t Word(const std::vector<char>& bytes, std::size_t at) {
  std::uint32_t word = 0;
  std::memcpy(&word, bytes.data() + at, sizeof word);
  return word;
}

// One direction of one client's connection: the bytes read and not yet
// passed on (a message may arrive in parts) and the descriptors that came
// with them.
struct Stream {
  std::vector<char> bytes;
  std::deque<int> fds;
};

// A client and its connection to the compositor.
struct Pair {
  int client = -1;
  int compositor = -1;
  Stream up, down;
  std::set<std::uint32_t> registries;  // object ids of the client's wl_registry objects
};

// Reads what is there, with its descriptors. False at the end of the stream.
bool Read(int fd, Stream& stream) {
  char buffer[4096];
  char control[CMSG_SPACE(sizeof(int) * 28)];
  iovec io{buffer, sizeof buffer};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  const ssize_t n = recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
  if (n <= 0) return false;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int received = -1;
      std::memcpy(&received, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
      stream.fds.push_back(received);
    }
  }
  stream.bytes.insert(stream.bytes.end(), buffer, buffer + n);
  return true;
}

// Sends `bytes` and every descriptor waiting in the stream: a descriptor
// comes with the first part of its message, so it is never late.
bool Send(int fd, const std::vector<char>& bytes, Stream& stream) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    iovec io{const_cast<char*>(bytes.data() + sent), bytes.size() - sent};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    std::vector<int> fds(stream.fds.begin(), stream.fds.end());
    std::vector<char> control(CMSG_SPACE(sizeof(int) * fds.size()));
    if (!fds.empty()) {
      message.msg_control = control.data();
      message.msg_controllen = control.size();
      cmsghdr* c = CMSG_FIRSTHDR(&message);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
      std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
    }
    const ssize_t n = sendmsg(fd, &message, MSG_NOSIGNAL);
    if (n <= 0) return false;
    for (int passed : fds) close(passed);
    stream.fds.clear();
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Passes on the whole messages read so far. `toClient`: events, of which
// the registries' announcements of hidden globals are dropped; otherwise
// requests, whose wl_display.get_registry names the registries.
bool Pass(Pair& pair, bool toClient, const std::set<std::string>& hidden) {
  Stream& stream = toClient ? pair.down : pair.up;
  std::vector<char> out;
  std::size_t at = 0;
  while (stream.bytes.size() - at >= 8) {
    const std::uint32_t object = Word(stream.bytes, at);
    const std::uint32_t sizeAndOpcode = Word(stream.bytes, at + 4);
    const std::size_t size = sizeAndOpcode >> 16;
    const std::uint32_t opcode = sizeAndOpcode & 0xFFFF;
    if (size < 8) return false;
    if (stream.bytes.size() - at < size) break;
    bool keep = true;
    if (!toClient && object == 1 && opcode == 1 && size >= 12) {
      pair.registries.insert(Word(stream.bytes, at + 8));  // get_registry(new_id)
    } else if (toClient && opcode == 0 && pair.registries.count(object) && size >= 16) {
      // global(name, interface, version): the string's length, then its bytes.
      const std::uint32_t length = Word(stream.bytes, at + 12);
      if (length > 0 && 16 + length <= size) {
        const std::string interface(stream.bytes.data() + at + 16, length - 1);
        keep = hidden.count(interface) == 0;
      }
    }
    if (keep) out.insert(out.end(), stream.bytes.begin() + at, stream.bytes.begin() + at + size);
    at += size;
  }
  stream.bytes.erase(stream.bytes.begin(), stream.bytes.begin() + at);
  if (out.empty()) return true;
  return Send(toClient ? pair.client : pair.compositor, out, stream);
}

void Close(Pair& pair) {
  close(pair.client);
  close(pair.compositor);
  for (Stream* stream : {&pair.up, &pair.down}) {
    for (int fd : stream->fds) close(fd);
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: wlfilter LISTEN-SOCKET COMPOSITOR-SOCKET INTERFACE...\n");
    return 2;
  }
  const std::string compositor = argv[2];
  const std::set<std::string> hidden(argv + 3, argv + argc);
  const int listener = Listen(argv[1]);
  if (listener < 0) {
    std::fprintf(stderr, "wlfilter: cannot listen on %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  std::printf("READY\n");
  std::fflush(stdout);
  std::vector<Pair> pairs;
  while (access(compositor.c_str(), F_OK) == 0) {
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    for (const Pair& pair : pairs) {
      fds.push_back({pair.client, POLLIN, 0});
      fds.push_back({pair.compositor, POLLIN, 0});
    }
    if (poll(fds.data(), fds.size(), 1000) < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    if (fds[0].revents & POLLIN) {
      const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      const int upstream = client >= 0 ? Connect(compositor) : -1;
      if (upstream >= 0) {
        Pair pair;
        pair.client = client;
        pair.compositor = upstream;
        pairs.push_back(std::move(pair));
      } else if (client >= 0) {
        close(client);
      }
    }
    std::vector<Pair> open;
    for (std::size_t i = 0; i < pairs.size() && 1 + 2 * i + 1 < fds.size(); ++i) {
      Pair& pair = pairs[i];
      bool alive = true;
      if (fds[1 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) {
        alive = Read(pair.client, pair.up) && Pass(pair, false, hidden);
      }
      if (alive && (fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR))) {
        alive = Read(pair.compositor, pair.down) && Pass(pair, true, hidden);
      }
      if (alive) {
        open.push_back(std::move(pair));
      } else {
        Close(pair);
      }
    }
    // Pairs accepted in this round had no descriptors polled yet.
    for (std::size_t i = (fds.size() - 1) / 2; i < pairs.size(); ++i) {
      open.push_back(std::move(pairs[i]));
    }
    pairs = std::move(open);
  }
  return 0;
}
