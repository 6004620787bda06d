/*
 * Draws a card table from the last TableRecord given to ShowTable and lets the player pick cards
 * of his own hand with the mouse. ShowTable stores the record, restarts the turn countdown and
 * drops picks that left the hand; paintEvent draws everything from that record alone. HandRects is
 * shared by painting and mousePressEvent, so the raised cards drawn are exactly the ones clicked.
 * Screen seat 0 is always the local chair, and ChairOfSeat maps the others. Every change of the
 * picks emits SelectionChanged.
 */
#include "games/landlord/CardTableView.h"

#include <QFont>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>

namespace zenvo::games::landlord {

namespace {

// The step is less than the width, so cards overlap and each shows only its left strip: 30 of 62
// pixels for big cards.
constexpr int kBigCardWidth = 62;
constexpr int kBigCardHeight = 88;
constexpr int kBigCardStep = 30;
constexpr int kSmallCardWidth = 44;
constexpr int kSmallCardHeight = 62;
constexpr int kSmallCardStep = 20;
// How far a picked card rises above the hand row, in pixels.
constexpr int kRaise = 22;

const QColor kGold(240, 201, 135);
const QColor kCream(255, 243, 220);
const QColor kRed(200, 32, 38);
const QColor kInk(28, 28, 32);

QString Text(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// count must not exceed the array behind cards.
Cards CardsOf(const std::uint8_t* cards, std::uint8_t count) {
  return Cards(cards, cards + count);
}

void DrawCardFace(QPainter& p, const QRect& r, Card card, bool big) {
  p.save();
  QPainterPath path;
  // The outline is inset half a pixel so the 1-pixel border falls on pixel centres.
  path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 60));
  p.drawRoundedRect(QRectF(r).translated(2, 3), 6, 6);
  QLinearGradient paper(r.topLeft(), r.bottomLeft());
  paper.setColorAt(0, QColor(255, 255, 252));
  paper.setColorAt(1, QColor(238, 234, 224));
  p.setBrush(paper);
  p.setPen(QPen(QColor(150, 140, 120), 1));
  p.drawPath(path);

  const int suit = SuitOf(card);
  // Suits 1 and 3 are the ones kSuits draws as ♥ and ♦; the small joker is drawn in ink.
  const bool red = card == kBigJoker || suit == 1 || suit == 3;
  p.setPen(red ? kRed : kInk);
  QFont font = p.font();
  font.setBold(true);
  // Every value from kSmallJoker up is drawn as a joker; everything else indexes kSuits, so SuitOf
  // must give 0 to 3 for those cards.
  if (card >= kSmallJoker) {
    // Jokers: the word running down the card, a crown-like star in the middle.
    font.setPixelSize(big ? 13 : 10);
    p.setFont(font);
    const QString word = card == kBigJoker ? QStringLiteral("大\n王") : QStringLiteral("小\n王");
    p.drawText(r.adjusted(4, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop, word);
    font.setPixelSize(big ? 30 : 20);
    p.setFont(font);
    p.drawText(r.adjusted(10, 8, 0, 0), Qt::AlignCenter, QStringLiteral("★"));
    p.restore();
    return;
  }
  static const char* const kSuits[4] = {"♠", "♥", "♣", "♦"};
  font.setPixelSize(big ? 18 : 13);
  p.setFont(font);
  const QString rank = Text(RankText(RankOf(card)));
  // The rank goes top left with the small suit under it. The big suit is centred in a rectangle
  // shifted right and down, so it sits clear of the corner, which is all that overlapped cards
  // show.
  const QRect corner = r.adjusted(4, 2, 0, 0);
  p.drawText(corner, Qt::AlignLeft | Qt::AlignTop, rank);
  font.setPixelSize(big ? 15 : 11);
  p.setFont(font);
  p.drawText(corner.adjusted(1, big ? 19 : 14, 0, 0), Qt::AlignLeft | Qt::AlignTop, Text(kSuits[suit]));
  font.setPixelSize(big ? 34 : 22);
  p.setFont(font);
  p.drawText(r.adjusted(big ? 14 : 8, big ? 18 : 12, 0, 0), Qt::AlignCenter, Text(kSuits[suit]));
  p.restore();
}

void DrawCardBack(QPainter& p, const QRect& r) {
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 60));
  p.drawRoundedRect(QRectF(r).translated(2, 2), 5, 5);
  QLinearGradient back(r.topLeft(), r.bottomRight());
  back.setColorAt(0, QColor(176, 52, 44));
  back.setColorAt(1, QColor(116, 26, 22));
  p.setBrush(back);
  p.setPen(QPen(QColor(255, 236, 200), 2));
  p.drawRoundedRect(QRectF(r).adjusted(1, 1, -1, -1), 5, 5);
  p.setPen(QPen(QColor(240, 201, 135, 150), 1));
  const QRect inner = r.adjusted(5, 5, -5, -5);
  p.drawRoundedRect(inner, 3, 3);
  // Hatching at 45°: lines start one inner height left of the box so the first ones enter through
  // its left edge. A clamped start moves down by the amount clamped and a clamped end moves up,
  // which keeps the slope. Example: x = left - 10 starts at (left, top + 10).
  for (int x = inner.left() - inner.height(); x < inner.right(); x += 7)
    p.drawLine(QPoint(std::max(x, inner.left()), inner.top() + std::max(0, inner.left() - x)),
               QPoint(std::min(x + inner.height(), inner.right()),
                      inner.bottom() - std::max(0, x + inner.height() - inner.right())));
  p.restore();
}

// Cards in a row centred on `centre`; returns their rectangles.
std::vector<QRect> RowRects(QPoint centre, int count, int width, int height, int step) {
  std::vector<QRect> rects;
  if (count <= 0) return rects;
  // Example: 3 small cards give 44 + 20 × 2 = 84, so the row starts 42 pixels left of centre.
  const int total = width + step * (count - 1);
  int left = centre.x() - total / 2;
  for (int i = 0; i < count; ++i, left += step)
    rects.emplace_back(left, centre.y() - height / 2, width, height);
  return rects;
}

void DrawRow(QPainter& p, QPoint centre, const Cards& cards, bool big) {
  const auto rects = RowRects(centre, static_cast<int>(cards.size()), big ? kBigCardWidth : kSmallCardWidth,
                              big ? kBigCardHeight : kSmallCardHeight, big ? kBigCardStep : kSmallCardStep);
  // Cards are drawn left to right, so each covers the right part of the one before.
  for (std::size_t i = 0; i < rects.size(); ++i) DrawCardFace(p, rects[i], cards[i], big);
}

// A label in a dark rounded box.
void DrawBadge(QPainter& p, const QRect& r, const QString& text, const QColor& colour, int pixels) {
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(20, 12, 6, 170));
  // A corner radius of half the height gives a pill shape.
  p.drawRoundedRect(r, r.height() / 2.0, r.height() / 2.0);
  QFont font = p.font();
  font.setBold(true);
  font.setPixelSize(pixels);
  p.setFont(font);
  p.setPen(colour);
  p.drawText(r, Qt::AlignCenter, text);
  p.restore();
}

}  // namespace

CardTableView::CardTableView(QWidget* parent) : QWidget(parent) {
  setMinimumSize(660, 620);
  // Painting does not clear first, so paintEvent fills the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CardTableView::ShowTable(const TableRecord& table) {
  m_table = table;
  // SecondsLeft counts down from this moment.
  m_shownAt.start();
  // Picked cards that left the hand are forgotten.
  const Cards hand = CardsOf(table.cbHand, table.cbHandCount);
  for (auto it = m_selected.begin(); it != m_selected.end();) {
    // A card is kept only while the new hand still holds it.
    it = std::find(hand.begin(), hand.end(), *it) == hand.end() ? m_selected.erase(it) : std::next(it);
  }
  update();
}

Cards CardTableView::Selected() const {
  return Cards(m_selected.begin(), m_selected.end());
}

void CardTableView::Select(const Cards& cards) {
  // Equal cards collapse into one pick, and the signal is emitted even when nothing changed.
  m_selected = std::set<Card>(cards.begin(), cards.end());
  update();
  emit SelectionChanged();
}

void CardTableView::ClearSelection() {
  Select({});
}

int CardTableView::SecondsLeft() const {
  if (!m_table || !m_shownAt.isValid()) return 0;
  // Whole seconds are subtracted: 15 left and 4.7 s elapsed give 11. The result never goes below
  // 0.
  const qint64 left = m_table->wSecondsLeft - m_shownAt.elapsed() / 1000;
  return static_cast<int>(std::max<qint64>(0, left));
}

int CardTableView::ChairOfSeat(int seat) const {
  const int me = m_table ? m_table->cbMyChair : 0;
  // Before any table arrives, chair 0 counts as the local chair.
  return (me + seat) % kPlayers;
}

std::vector<QRect> CardTableView::HandRects() const {
  if (!m_table) return {};
  // The hand sits 26 pixels above the bottom edge.
  auto rects = RowRects(QPoint(width() / 2, height() - kBigCardHeight / 2 - 26), m_table->cbHandCount,
                        kBigCardWidth, kBigCardHeight, kBigCardStep);
  for (int i = 0; i < static_cast<int>(rects.size()); ++i) {
    if (m_selected.count(m_table->cbHand[i]) != 0) rects[i].translate(0, -kRaise);
  }
  return rects;
}

void CardTableView::mousePressEvent(QMouseEvent* event) {
  if (!m_table || event->button() != Qt::LeftButton) return;
  const auto rects = HandRects();
  // The topmost card under the pointer is the rightmost one that contains it.
  for (int i = static_cast<int>(rects.size()) - 1; i >= 0; --i) {
    if (!rects[i].contains(event->position().toPoint())) continue;
    const Card card = m_table->cbHand[i];
    // erase returns 0 when the card was not picked, so one click toggles it.
    if (!m_selected.erase(card)) m_selected.insert(card);
    update();
    emit SelectionChanged();
    return;
  }
}

void CardTableView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  // The wooden frame and the felt.
  p.fillRect(rect(), QColor(46, 30, 19));
  const QRect frame = rect().adjusted(8, 8, -8, -8);
  QLinearGradient wood(frame.topLeft(), frame.bottomLeft());
  wood.setColorAt(0, QColor(150, 98, 52));
  wood.setColorAt(1, QColor(96, 60, 30));
  p.setPen(QPen(QColor(40, 24, 12), 2));
  p.setBrush(wood);
  p.drawRoundedRect(frame, 28, 28);
  const QRect felt = frame.adjusted(16, 16, -16, -16);
  // The cloth darkens from the centre outwards.
  QRadialGradient cloth(felt.center(), felt.width() * 0.7);
  cloth.setColorAt(0, QColor(36, 132, 84));
  cloth.setColorAt(0.7, QColor(22, 96, 60));
  cloth.setColorAt(1, QColor(12, 62, 38));
  p.setPen(QPen(QColor(240, 201, 135, 120), 2));
  p.setBrush(cloth);
  p.drawRoundedRect(felt, 20, 20);
  p.setPen(QPen(QColor(255, 255, 255, 22), 1));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(felt.center(), felt.width() / 4, felt.height() / 6);

  QFont font = p.font();
  // Without a table only the felt and a waiting line are drawn.
  if (!m_table) {
    font.setPixelSize(24);
    font.setBold(true);
    p.setFont(font);
    p.setPen(kCream);
    p.drawText(felt, Qt::AlignCenter, QStringLiteral("正在等待其他玩家入座…"));
    return;
  }
  const TableRecord& t = *m_table;
  const auto phase = static_cast<Phase>(t.cbPhase);

  // The bottom cards at the top: face down until the landlord takes them.
  const QPoint bottomCentre(felt.center().x(), felt.top() + 52);
  // The bottom cards are face up once all kBottomSize are known; while waiting, nothing is drawn.
  if (t.cbBottomCount == kBottomSize) {
    const auto rects = RowRects(bottomCentre, kBottomSize, kSmallCardWidth, kSmallCardHeight, 50);
    for (int i = 0; i < kBottomSize; ++i) DrawCardFace(p, rects[i], t.cbBottom[i], false);
  } else if (phase != Phase::kWaiting) {
    for (const QRect& r : RowRects(bottomCentre, kBottomSize, kSmallCardWidth, kSmallCardHeight, 50))
      DrawCardBack(p, r);
  }
  if (phase != Phase::kWaiting) {
    // A bid of 0 counts as 1, and each bomb doubles: bid 3 with 2 bombs gives 3 × 4 = 12. The
    // shift is capped at 14.
    const int multiple = std::max<int>(1, t.cbBid) * (1 << std::min<int>(t.cbBombs, 14));
    DrawBadge(p, QRect(bottomCentre.x() - 130, bottomCentre.y() + 40, 260, 26),
              QStringLiteral("底分 %1   叫分 %2   炸弹 %3   倍数 %4")
                  .arg(t.lBaseScore)
                  .arg(t.cbBid)
                  .arg(t.cbBombs)
                  .arg(multiple),
              kGold, 13);
  }

  // The seats: name, role, cards left; the turn's ring and clock.
  const QPoint seatCentres[kPlayers] = {QPoint(felt.left() + 64, felt.bottom() - 168),
                                        QPoint(felt.right() - 64, felt.top() + 190),
                                        QPoint(felt.left() + 64, felt.top() + 190)};
  for (int seat = 0; seat < kPlayers; ++seat) {
    const int chair = ChairOfSeat(seat);
    const QPoint c = seatCentres[seat];
    const bool turn = t.cbTurn == chair;
    const bool landlord = t.cbLandlord == chair;
    p.setPen(turn ? QPen(QColor(255, 214, 90), 4) : QPen(QColor(240, 201, 135, 160), 2));
    QRadialGradient avatar(c, 34);
    avatar.setColorAt(0, landlord ? QColor(255, 212, 120) : QColor(190, 214, 236));
    avatar.setColorAt(1, landlord ? QColor(196, 120, 36) : QColor(88, 120, 160));
    p.setBrush(avatar);
    p.drawEllipse(c, 32, 32);
    font.setBold(true);
    font.setPixelSize(22);
    p.setFont(font);
    p.setPen(landlord ? QColor(90, 30, 6) : QColor(20, 36, 60));
    // "?" shows until a landlord is chosen.
    p.drawText(QRect(c.x() - 32, c.y() - 32, 64, 64), Qt::AlignCenter,
               t.cbLandlord == kNoPlayer ? QStringLiteral("?")
               : landlord                ? QStringLiteral("地")
                                         : QStringLiteral("农"));
    QString name = QString::fromUtf8(t.szNames[chair]);
    // An empty name means the chair is empty.
    if (name.isEmpty()) name = QStringLiteral("空座");
    DrawBadge(p, QRect(c.x() - 56, c.y() + 38, 112, 24), name, kCream, 14);
    if (t.cbLandlord != kNoPlayer)
      DrawBadge(p, QRect(c.x() - 30, c.y() - 62, 60, 22),
                landlord ? QStringLiteral("地主") : QStringLiteral("农民"),
                landlord ? QColor(255, 206, 84) : QColor(170, 214, 255), 13);
    if (turn) {
      const QRect clock(c.x() + 30, c.y() - 54, 44, 44);
      p.setPen(QPen(QColor(120, 60, 10), 2));
      p.setBrush(QColor(255, 214, 90));
      p.drawEllipse(clock);
      font.setPixelSize(18);
      p.setFont(font);
      p.setPen(QColor(80, 30, 0));
      p.drawText(clock, Qt::AlignCenter, QString::number(SecondsLeft()));
    }
    if (seat != 0) {
      // The others' hands face down, with their counts.
      const int count = t.cbCounts[chair];
      // Other hands lie on the inner side of each seat: left of the right seat and right of the
      // left seat.
      const int x = seat == 1 ? c.x() - 70 - kSmallCardWidth : c.x() + 70;
      // At most 10 backs are drawn, but the badge shows the real count.
      for (int i = 0; i < std::min(count, 10); ++i)
        DrawCardBack(p, QRect(x, c.y() - 70 + i * 8, kSmallCardWidth, kSmallCardHeight));
      DrawBadge(p, QRect(x - 2, c.y() + 30, kSmallCardWidth + 4, 24), QString::number(count), kGold, 15);
    }

    // What the seat did last in this round.
    const QPoint shown = seat == 0   ? QPoint(felt.center().x(), felt.bottom() - kBigCardHeight - 100)
                         : seat == 1 ? QPoint(felt.right() - 260, felt.top() + 210)
                                     : QPoint(felt.left() + 260, felt.top() + 210);
    const auto action = static_cast<Action>(t.cbActions[chair]);
    if (action == Action::kPlayed) {
      DrawRow(p, shown, CardsOf(t.cbShown[chair], t.cbShownCounts[chair]), false);
    } else if (action == Action::kPass) {
      DrawBadge(p, QRect(shown.x() - 40, shown.y() - 16, 80, 32), QStringLiteral("不出"), kCream, 17);
    } else if (action == Action::kBid) {
      const QString bid =
          t.cbBids[chair] == 0 ? QStringLiteral("不叫") : QStringLiteral("%1分").arg(t.cbBids[chair]);
      DrawBadge(p, QRect(shown.x() - 40, shown.y() - 16, 80, 32), bid, QColor(255, 214, 90), 17);
    }
  }

  // The player's hand.
  const auto rects = HandRects();
  for (std::size_t i = 0; i < rects.size(); ++i) DrawCardFace(p, rects[i], t.cbHand[i], true);

  // The result.
  if (phase == Phase::kEnded && t.cbWinner != kNoPlayer && t.cbLandlord != kNoPlayer) {
    const QRect panel(felt.center().x() - 190, felt.center().y() - 120, 380, 220);
    p.setPen(QPen(kGold, 2));
    p.setBrush(QColor(36, 20, 10, 230));
    p.drawRoundedRect(panel, 16, 16);
    const bool landlordWon = t.cbWinner == t.cbLandlord;
    // The player wins when being the landlord and the landlord winning are both true or both
    // false; a farmer wins when the landlord loses.
    const bool iWon = (t.cbMyChair == t.cbLandlord) == landlordWon;
    font.setPixelSize(28);
    p.setFont(font);
    p.setPen(iWon ? QColor(255, 214, 90) : QColor(200, 200, 210));
    p.drawText(QRect(panel.left(), panel.top() + 14, panel.width(), 40), Qt::AlignCenter,
               landlordWon ? QStringLiteral("地主胜利") : QStringLiteral("农民胜利"));
    font.setPixelSize(16);
    for (int chair = 0; chair < kPlayers; ++chair) {
      const QRect row(panel.left() + 40, panel.top() + 70 + chair * 36, panel.width() - 80, 30);
      // The local player's row is set in bold.
      font.setBold(chair == t.cbMyChair);
      p.setFont(font);
      p.setPen(kCream);
      const QString role = chair == t.cbLandlord ? QStringLiteral("地主") : QStringLiteral("农民");
      p.drawText(row, Qt::AlignLeft | Qt::AlignVCenter,
                 QString::fromUtf8(t.szNames[chair]) + QStringLiteral("（") + role + QStringLiteral("）"));
      const qint64 change = t.lChanges[chair];
      p.setPen(change >= 0 ? QColor(255, 206, 84) : QColor(140, 200, 255));
      // Only gains get a plus sign; zero shows as 0 in the gain colour.
      p.drawText(row, Qt::AlignRight | Qt::AlignVCenter,
                 (change > 0 ? QStringLiteral("+") : QString()) + QString::number(change));
    }
  }
}

}  // namespace zenvo::games::landlord
