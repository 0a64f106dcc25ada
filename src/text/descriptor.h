// An open file descriptor with one owner, closed when its owner is done with
// it. -1 holds none. Moving it hands the descriptor over; it is never copied,
// so that no descriptor is closed twice.
#pragma once

#include <unistd.h>

#include <utility>

class Descriptor {
 public:
  Descriptor() = default;
  // Takes over `fd` (or none, for -1).
  explicit Descriptor(int fd) : fd(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd, -1));
    return *this;
  }
  ~Descriptor() { reset(); }

  // The descriptor, or -1.
  int get() const { return fd; }
  bool valid() const { return fd >= 0; }
  // Closes what it held and takes `other` instead.
  void reset(int other = -1) {
    if (fd >= 0) ::close(fd);
    fd = other;
  }
  // Hands the descriptor over without closing it.
  int release() { return std::exchange(fd, -1); }

 private:
  int fd = -1;
};
