/*
 * Fills the security-question combos from kSecurityQuestions and checks that three chosen indexes
 * are pairwise distinct.
 */
#include "windows/account/SecurityQuestions.h"

#include "platform/TextCodec.h"
#include "toolkit/Combo.h"

namespace zenvo::windows {

void FillQuestionCombo(toolkit::CComboUI* combo, int preselect) {
  if (combo == nullptr) return;
  combo->RemoveAll();
  for (const std::u16string_view question : kSecurityQuestions)
    combo->AddString(platform::Utf16ToUtf8(question));
  combo->SelectItem(preselect, false);
}

bool QuestionsDiffer(int first, int second, int third) {
  // For example, 0, 2, 0 fails because first equals third.
  return first != second && first != third && second != third;
}

}  // namespace zenvo::windows
