// The one export of libConduix.so.
#include "channel/include/Conduix.h"

#include "channel/IODlg.h"

extern "C" CONDUIX_API IConduix* CreateConduix(IConduixNotify* notify, int channelId, int mode) {
  // The channel lives until the process ends: the interface has no way to destroy it.
  return zenvo::channel::CreateChannel(notify, channelId, mode).release();
}
