// The security questions a player chooses from (the same list as the password recovery), and
// the check that three chosen questions differ.
#pragma once

#include <array>
#include <string_view>

namespace zenvo::toolkit {
class CComboUI;
}

namespace zenvo::windows {

inline constexpr std::array<std::u16string_view, 14> kSecurityQuestions = {u"您母亲的姓名是",
                                                                           u"您父亲的姓名是",
                                                                           u"您配偶的姓名是",
                                                                           u"您的出生地是",
                                                                           u"您高中班主任的姓名是",
                                                                           u"您初中班主任的姓名是",
                                                                           u"您小学班主任的姓名是",
                                                                           u"您的小学校名是",
                                                                           u"您的学号（或工号）是",
                                                                           u"您母亲的生日是",
                                                                           u"您父亲的生日是",
                                                                           u"您配偶的生日是",
                                                                           u"您最熟悉的童年好友的名字是",
                                                                           u"对您影响最大的人名是"};

// Fills a question combo with the list and selects the question `preselect`.
void FillQuestionCombo(toolkit::CComboUI* combo, int preselect);
// True when the three selected indexes differ pairwise.
bool QuestionsDiffer(int first, int second, int third);

}  // namespace zenvo::windows
