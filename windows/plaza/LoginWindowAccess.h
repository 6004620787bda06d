// What the hall frame needs of the login window: whether the user has signed in, and showing
// or hiding it. The login window (or whoever creates both windows) implements it.
#pragma once

namespace zenvo::windows {

class ILoginWindowAccess {
 public:
  // The login window's "signed in" flag.
  virtual bool IsSignedIn() const = 0;
  virtual void ShowLoginWindow(bool show) = 0;

 protected:
  ~ILoginWindowAccess() = default;
};

}  // namespace zenvo::windows
