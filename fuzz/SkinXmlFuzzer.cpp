// The skin files: building a control tree from skin text, laying it out and freeing it.
#include <cstdlib>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "toolkit/Control.h"
#include "toolkit/GuiApplication.h"
#include "toolkit/Manager.h"
#include "toolkit/SkinBuilder.h"

using namespace zenvo::toolkit;
using zenvo::fuzz::Require;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The program's own application object, never destroyed: tearing Qt down in the exit
  // handlers, after libFuzzer is done, is not what is being tested.
  InitGuiApplication(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Skin text starts with '<'; anything else would name a skin file, which is not outside input.
  std::string skin = "<";
  skin.append(reinterpret_cast<const char*>(data), size);
  CManagerUI manager;
  std::string error;
  CSkinBuilder::Options options;
  options.error = &error;
  CControlUI* root = CSkinBuilder::Build(skin, &manager, nullptr, &options);
  if (!root) {
    Require(!error.empty(), "a refused skin says why");
    return 0;
  }
  manager.AttachRoot(root);
  manager.SetInitSize(Size{640, 480});
  manager.UpdateLayout();
  return 0;
}
