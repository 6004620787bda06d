// The demo world the stand-in login server runs without --world (devserver/worlds/demo.json,
// built into the program).
#pragma once

namespace zenvo::devserver {

const char* DemoWorldText();

}  // namespace zenvo::devserver
