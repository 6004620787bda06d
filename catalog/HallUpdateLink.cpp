/*
 * Stores the update link process-wide; each set overwrites all three function pointers.
 */
#include "catalog/HallUpdateLink.h"

namespace zenvo {

namespace {
HallUpdateLink g_link;
}  // namespace

void SetHallUpdateLink(const HallUpdateLink& link) {
  g_link = link;
}

const HallUpdateLink& GetHallUpdateLink() {
  return g_link;
}

}  // namespace zenvo
