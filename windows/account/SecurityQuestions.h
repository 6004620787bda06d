// The security-question combos of the user centre: the questions of the password recovery
// (kSecurityQuestions), and the check that three chosen questions differ.
#pragma once

#include "windows/register/SecurityDialogs.h"

namespace zenvo::toolkit {
class CComboUI;
}

namespace zenvo::windows {

// Fills a question combo with the list and selects the question `preselect`.
void FillQuestionCombo(toolkit::CComboUI* combo, int preselect);
// True when the three selected indexes differ pairwise.
bool QuestionsDiffer(int first, int second, int third);

}  // namespace zenvo::windows
