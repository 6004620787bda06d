// The skin's size box: which borders of a window a press grabs for resizing.
#include <gtest/gtest.h>

#include "toolkit/Attributes.h"
#include "toolkit/detail/HostWidget.h"

namespace zenvo::toolkit::detail {
namespace {

TEST(SizeBoxTest, PressesOnTheBordersGrabTheirEdges) {
  const QSize size(400, 300);
  struct Case {
    Rect sizeBox;
    QPoint at;
    Qt::Edges edges;
  } cases[] = {
      {{4, 4, 4, 4}, {200, 150}, {}},                                // inside
      {{4, 4, 4, 4}, {1, 150}, Qt::LeftEdge},                        // left border
      {{4, 4, 4, 4}, {398, 150}, Qt::RightEdge},                     // right border
      {{4, 4, 4, 4}, {200, 0}, Qt::TopEdge},                         // top border
      {{4, 4, 4, 4}, {399, 299}, Qt::RightEdge | Qt::BottomEdge},    // corner
      {{4, 4, 4, 4}, {3, 3}, Qt::LeftEdge | Qt::TopEdge},            // other corner
      {{4, 4, 4, 4}, {4, 150}, {}},                                  // just inside the left border
      {{0, 0, 0, 0}, {0, 0}, {}},                                    // no size box: never resizes
      {{0, 0, 6, 6}, {0, 0}, {}},                                    // only right and bottom resize
      {{0, 0, 6, 6}, {395, 295}, Qt::RightEdge | Qt::BottomEdge},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SizeBoxEdges(c.sizeBox, c.at, size), c.edges) << c.at.x() << "," << c.at.y();
  }
}

}  // namespace
}  // namespace zenvo::toolkit::detail
