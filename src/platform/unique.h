// The one owner template for handles and keys: move-only, it closes what it
// holds with Close when it ends or takes another. The seam's owners
// (owners.h, net.h's sockets) and the clients' (Win32 handles, registry
// keys, GDI objects) are all this template with their close function; no
// Windows header is needed here, so a client may include it beside its own.
#pragma once

#include <utility>

namespace tev::os {

// Empty is the value that holds nothing: null for most handles, another
// value where the system uses one (a socket's).
template <class H, auto Close, H Empty = H{}>
class UniqueOf {
 public:
  UniqueOf() = default;
  explicit UniqueOf(H h) : h_(h) {}
  UniqueOf(UniqueOf&& o) noexcept : h_(o.release()) {}
  UniqueOf& operator=(UniqueOf&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  UniqueOf(const UniqueOf&) = delete;
  UniqueOf& operator=(const UniqueOf&) = delete;
  ~UniqueOf() { reset(); }

  H get() const { return h_; }
  explicit operator bool() const { return h_ != Empty; }
  H release() { return std::exchange(h_, Empty); }
  void reset(H h = Empty) {
    if (h_ != Empty) Close(h_);
    h_ = h;
  }
  // For a call that hands the new handle back through a pointer; what was
  // held before is closed first.
  H* put() {
    reset();
    return &h_;
  }

 private:
  H h_ = Empty;
};

}  // namespace tev::os
