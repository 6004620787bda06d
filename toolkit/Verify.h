// CVerifyUI ("Verify"): the picture of a four-digit verification code. The first paint with
// no digits draws the outline and makes a new code from the process's pseudo-random numbers
// (each digit in a colour of its own, at a height of its own); later paints draw the same
// digits until a new code is asked for. The window compares the typed code with GetCode().
#pragma once

#include <string>
#include <vector>

#include "toolkit/Control.h"

namespace zenvo::toolkit {

class CVerifyUI : public CControlUI {
 public:
  static constexpr const char* kKind = "Verify";
  static constexpr int kDigits = 4;

  struct Digit {
    char digit = '0';
    Color color = 0;
    int left = 0;  // from the control's left edge
    int top = 0;   // from the control's top edge
  };

  std::string GetClass() const override { return kKind; }

  // The code drawn now; empty until the control has been painted.
  const std::string& GetCode() const { return m_code; }
  const std::vector<Digit>& GetDigits() const { return m_digits; }
  // Forgets the code; the next paint makes a new one.
  void NewCode();
  // Makes the code now (what a paint with no digits does).
  void MakeCode();

 protected:
  void DoPaint(QPainter& painter) override;

 private:
  std::string m_code;
  std::vector<Digit> m_digits;
};

// The process's pseudo-random numbers, 0-32767, seeded with the time when first used.
int ProcessRandom();

}  // namespace zenvo::toolkit
