// The one owner template for handles and keys: move-only, it closes what it
// holds with Close when it ends or takes another. The seam's owners
// (owners.h) and the clients' (Win32 handles, registry keys, GDI objects)
// are all this template with their close function; no Windows header is
// needed here, so a client may include it beside its own.
#pragma once

#include <utility>

namespace tev::os {

template <class H, auto Close>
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
  explicit operator bool() const { return h_ != H{}; }
  H release() { return std::exchange(h_, H{}); }
  void reset(H h = H{}) {
    if (h_ != H{}) Close(h_);
    h_ = h;
  }
  // For a call that hands the new handle back through a pointer; what was
  // held before is closed first.
  H* put() {
    reset();
    return &h_;
  }

 private:
  H h_{};
};

}  // namespace tev::os
