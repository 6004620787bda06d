// The process-wide registration shared by the objects the application owns once per process
// (user record, parameters, platform events, …): the first object of a kind registers itself,
// later ones stay unregistered, and the registered one clears the registration when it goes.
#pragma once

#include <atomic>

namespace zenvo {

// Base for a process-wide object of type T: `class CGlobalUserInfo : public ProcessWide<CGlobalUserInfo>`.
template <typename T>
class ProcessWide {
 public:
  // The registered object, or null while none is registered.
  static T* Instance() {
    // The stored pointer is only read back once the registered object is fully constructed.
    return static_cast<T*>(s_instance.load(std::memory_order_acquire));
  }

  // True when this object is the registered one.
  bool IsInstance() const { return s_instance.load(std::memory_order_acquire) == this; }

  ProcessWide(const ProcessWide&) = delete;
  ProcessWide& operator=(const ProcessWide&) = delete;

 protected:
  ProcessWide() {
    ProcessWide* expected = nullptr;
    s_instance.compare_exchange_strong(expected, this, std::memory_order_acq_rel);
  }
  ~ProcessWide() {
    ProcessWide* expected = this;
    s_instance.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
  }

 private:
  static inline std::atomic<ProcessWide*> s_instance{nullptr};
};

}  // namespace zenvo
