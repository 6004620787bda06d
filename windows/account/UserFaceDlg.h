// CUserFaceDlg: the face choice ("UserFace3.xml", class "CUserFaceDlg", title "选择头像", run
// modally from the user centre). "FaceList" holds one "sFace.xml" tile per face picture of the
// skin's "face" folder; a click on a tile's "Btnface" asks the login server for that face (its
// tag). The result is the new face number, or -1.
//
// | Control     | Kind       | Required | Use                                         |
// |-------------|------------|----------|---------------------------------------------|
// | "FaceList"  | TileLayout | yes      | the face tiles, 64 x 64                     |
// | "LBL_TITLE" | Label      | no       | caption                                     |
// Clicked: Btnface (of a tile), BTN_CLOSE, BTN_MIN.
// "sFace.xml": a container whose first child shows the face and whose second child is the
// button that becomes "Btnface".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "services/CustomFaceProxy.h"
#include "windows/account/AccountWnd.h"

namespace zenvo::windows {

inline constexpr char kUserFaceDlgClass[] = "CUserFaceDlg";
inline constexpr char kUserFaceDlgSkin[] = "UserFace3.xml";
inline constexpr char kUserFaceItemSkin[] = "sFace.xml";
inline constexpr char kUserFaceDlgTitle[] = "选择头像";
inline constexpr int kFaceNumbersTried = 100;
inline constexpr int kNoFaceChosen = -1;

class CUserFaceDlg : public CAccountWnd, public IUserFaceProxySink {
 public:
  CUserFaceDlg();
  ~CUserFaceDlg() override;

  CCustomFaceProxy& GetProxy() { return m_proxy; }
  // The face numbers of the tiles, in order.
  std::vector<std::uint32_t> TileTags() const;

  std::string GetWindowClassName() const override { return kUserFaceDlgClass; }
  void InitWindow() override;
  void Notify(toolkit::TNotifyUI& msg) override;

  // IUserFaceProxySink
  void OnFaceLink(int errorCode) override;
  void OnFaceShut(std::uint8_t shutReason) override;
  void OnFaceChanged(const void* data, std::uint16_t size) override;

 protected:
  std::string SkinName() override { return kUserFaceDlgSkin; }

 private:
  void FillFaces();

  CCustomFaceProxy m_proxy;
  bool m_changed = false;
};

// Runs the face choice modally over `owner`: the new face number or -1.
int RunFaceChoice(platform::WindowHandle owner);

}  // namespace zenvo::windows
